// The program as a player or a tool starts it: the command line, headless runs and the
// inspector's view of them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/process.h"

namespace rr {
namespace {

using nlohmann::json;
using test::RunGameBinary;
using test::TempDir;

std::vector<json> Lines(const std::string& out) {
  std::vector<json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

const json* Object(const json& snapshot, const std::string& path) {
  for (const json& o : snapshot["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

TEST(CommandLine, BadArgumentsGiveOneLineAndStatusTwoAndWriteNothing) {
  const std::vector<std::vector<std::string>> cases = {{"--bogus"},
                                                       {"--seconds", "-1"},
                                                       {"--seconds"},
                                                       {"--fps", "0"},
                                                       {"--fps", "60x"},
                                                       {"--scene", "7"},
                                                       {"--inspect-at", "soon"},
                                                       {"--click", "Play"},
                                                       {"--click", "@3"},
                                                       {"--key", "enter@1"},
                                                       {"--autoplay=0"},
                                                       {"--seed", "-4"}};
  for (auto args : cases) {
    TempDir dir;
    const std::string data = dir / "data";
    args.insert(args.begin(), {"--headless", "--data-dir", data});
    auto run = RunGameBinary(args);
    EXPECT_EQ(run.status, 2) << args.back();
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("rigrally: ", 0), 0u) << run.err;
    EXPECT_FALSE(std::filesystem::exists(data)) << args.back();
  }
}

TEST(CommandLine, HelpListsTheOptions) {
  auto run = RunGameBinary({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* option :
       {"--headless", "--data-dir", "--inspect-at", "--click", "--scene", "prefs"})
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

TEST(CommandLine, InspectionsPastTheEndOfTheRunGiveOneWarningLine) {
  const struct {
    std::vector<std::string> times;
    std::size_t printed;
    std::string warning;
  } cases[] = {
      {{"0.5", "1"}, 2, ""},
      {{"3", "0.5"},
       1,
       "rigrally: warning: --inspect-at 3 is past the end of the run (--seconds 1) and will not "
       "print\n"},
      {{"4", "1.5", "2"},
       0,
       "rigrally: warning: --inspect-at 1.5, 2 and 4 are past the end of the run (--seconds 1) "
       "and will not print\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::vector<std::string> args = {"--headless", "--data-dir", dir.str(), "--seconds", "1"};
    for (const auto& t : c.times) args.insert(args.end(), {"--inspect-at", t});
    auto run = RunGameBinary(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).size(), c.printed) << c.times[0];
    EXPECT_EQ(run.err, c.warning);
  }
}

TEST(HeadlessRun, BootScreenFillsItsBarThenShowsTheMenu) {
  TempDir dir;
  auto run = RunGameBinary(
      {"--headless", "--data-dir", dir.str(), "--inspect-at", "2.05", "--inspect-at", "4.3"});
  ASSERT_EQ(run.status, 0) << run.err;
  auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u);

  EXPECT_EQ(lines[0]["scene"], 0);
  EXPECT_NEAR(lines[0]["t"].get<double>(), 2.05, 1e-6);
  const json* bar = Object(lines[0], "Canvas/LoadingBar");
  const json* text = Object(lines[0], "Canvas/LoadingText");
  ASSERT_TRUE(bar && text);
  EXPECT_NEAR((*bar)["fill"].get<double>(), 0.5, 0.03);
  // The text shows the fill in whole percent, halves rounded to the even neighbour.
  const float percent = static_cast<float>((*bar)["fill"].get<double>()) * 100.0f;
  EXPECT_EQ((*text)["text"], std::to_string(static_cast<int>(std::nearbyint(percent))) + " %");

  EXPECT_EQ(lines[1]["scene"], 1);
  EXPECT_EQ(lines[1]["timeScale"], 1.0);
}

TEST(HeadlessRun, RaceSceneCountsDownAndReleasesEveryTruck) {
  TempDir dir;
  auto run = RunGameBinary({"--headless", "--data-dir", dir.str(), "--scene", "2", "--inspect-at",
                            "6.0", "--inspect-at", "7.5", "--inspect-at", "7.7"});
  ASSERT_EQ(run.status, 0) << run.err;
  auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 3u);
  auto active = [&](int line, const std::string& path) {
    const json* o = Object(lines[line], path);
    return o && (*o)["active"].get<bool>();
  };
  auto trucks = [&](int line) {
    std::vector<bool> control;
    for (const json& o : lines[line]["objects"])
      if (o.contains("control") && o["active"].get<bool>()) control.push_back(o["control"]);
    return control;
  };

  EXPECT_TRUE(active(0, "Cameras/StartPointCamera"));
  EXPECT_FALSE(active(0, "Cameras/MainCamera"));
  EXPECT_TRUE(active(0, "Canvas/StartPointAnimPanel"));

  EXPECT_TRUE(active(1, "Cameras/MainCamera"));
  EXPECT_TRUE(active(1, "Canvas/StartPointAnimPanel"));
  EXPECT_FALSE(active(1, "Canvas/GamePlayPanel"));
  ASSERT_GE(trucks(1).size(), 2u);
  for (bool c : trucks(1)) EXPECT_FALSE(c);

  EXPECT_TRUE(active(2, "Canvas/GamePlayPanel"));
  EXPECT_FALSE(active(2, "Canvas/StartPointAnimPanel"));
  for (bool c : trucks(2)) EXPECT_TRUE(c);

  const json* truck = Object(lines[2], "Player0(Clone)");
  ASSERT_TRUE(truck);
  EXPECT_EQ((*truck)["tag"], "Player");
}

TEST(HeadlessRun, ClickOnAMissingButtonIsReportedAndTheRunGoesOn) {
  TempDir dir;
  auto run = RunGameBinary(
      {"--headless", "--data-dir", dir.str(), "--click", "NoSuchButton@0.5", "--seconds", "1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("no active button named 'NoSuchButton'"), std::string::npos) << run.err;
}

TEST(HeadlessRun, MenuPlayButtonLeadsIntoTheRaceOfTheSavedTheme) {
  TempDir dir;
  ASSERT_EQ(RunGameBinary({"prefs", "set", "CurTheme", "int", "3", "--data-dir", dir.str()}).status,
            0);
  auto run = RunGameBinary({"--headless", "--data-dir", dir.str(), "--scene", "1", "--click",
                            "PlayButton@0.5", "--inspect-at", "1.0"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.out).at(0)["scene"], 5);
}

TEST(HeadlessRun, TheSameSeededRunRepeatsExactly) {
  auto once = [] {
    TempDir dir;
    return RunGameBinary({"--headless", "--data-dir", dir.str(), "--seed", "7", "--scene", "2",
                          "--autoplay", "--seconds", "10", "--inspect-at", "9.5"});
  };
  auto first = once(), second = once();
  ASSERT_EQ(first.status, 0) << first.err;
  auto lines = Lines(first.out);
  ASSERT_EQ(lines.size(), 1u);
  const json* truck = Object(lines[0], "Player0(Clone)");
  ASSERT_TRUE(truck);
  EXPECT_NE((*truck)["position"], json::array({0.0, 0.6, -120.0}));  // the driver drove
  EXPECT_EQ(first.out, second.out);
}

TEST(HeadlessRun, ADamagedStoreIsSetAsideAndTheGameStarts) {
  TempDir dir;
  {
    std::ofstream garbage(dir / "prefs.db", std::ios::binary);
    garbage << std::string(4096, '\x5a');
  }
  auto run = RunGameBinary({"--headless", "--data-dir", dir.str(), "--inspect-at", "0.5"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.out).at(0)["scene"], 0);
  bool setAside = false;
  for (auto& entry : std::filesystem::directory_iterator(dir.str()))
    setAside |= entry.path().filename().string().rfind("prefs.db.damaged-", 0) == 0;
  EXPECT_TRUE(setAside);
  auto get = RunGameBinary({"prefs", "set", "totalCoins", "int", "5", "--data-dir", dir.str()});
  EXPECT_EQ(get.status, 0) << get.err;
}

}  // namespace
}  // namespace rr
