// The program as a player or a tool starts it: the command line, headless runs and the
// inspector's view of them.
#include "app/game_app.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "app/screenshots.h"
#include "support/process.h"

namespace rr {
namespace {

using nlohmann::json;
using test::RunGameBinary;
using test::TempDir;

// Parses each output line as a JSON document of its own, so the size of the result is the number
// of snapshots the run printed; empty output gives an empty vector. A line that is not JSON makes
// json::parse throw, which fails the test, so callers check the exit status first where they want
// the program's own message shown.
std::vector<json> Lines(const std::string& out) {
  std::vector<json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

// Returns the first object whose path matches exactly, or null when there is none, so a caller
// checks the pointer before reading through it. The pointer leads into `snapshot` and is valid
// only while that snapshot lives unchanged.
const json* Object(const json& snapshot, const std::string& path) {
  for (const json& o : snapshot["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

TEST(CommandLine, BadArgumentsGiveOneLineAndStatusTwoAndWriteNothing) {
  // Many cases are near misses that a lenient parser would take: a number with a tail (60x), an
  // interval that ends before it begins (3-2), an option given last without its value, a flag
  // given a value it does not take.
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
                                                       {"--type", "NicknameIF@1"},
                                                       {"--type", "=Ann@1"},
                                                       {"--type", "NicknameIF=Ann"},
                                                       {"--autoplay=0"},
                                                       {"--hold", "up"},
                                                       {"--hold", "jump@1-2"},
                                                       {"--hold", "up@3-2"},
                                                       {"--hold", "up@1"},
                                                       {"--hold", "left@1-x"},
                                                       {"--seed", "-4"},
                                                       // clear text, even on loopback
                                                       {"--house-ads-host", "http://127.0.0.1:80"},
                                                       {"--house-ads-host=HTTP://127.0.0.1"},
                                                       {"--headless=yes"},
                                                       {"--data-dir="}};
  // Taken by value because the common options are inserted into it below.
  for (auto args : cases) {
    TempDir dir;
    // The temporary folder exists already, but this subfolder does not. Finding it after the run
    // would mean the program had begun to write before it had checked its arguments.
    const std::string data = dir / "data";
    // The valid options go in front, so the case's own words stay last: a bare --seconds then
    // really has no value after it, and args.back() still names the case in a failure message.
    args.insert(args.begin(), {"--headless", "--data-dir", data});
    auto run = RunGameBinary(args);
    EXPECT_EQ(run.status, 2) << args.back();
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // starts-with test.
    EXPECT_EQ(run.err.rfind("rigrally: ", 0), 0u) << run.err;
    EXPECT_FALSE(std::filesystem::exists(data)) << args.back();
  }
}

TEST(CommandLine, HelpListsTheOptions) {
  auto run = RunGameBinary({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* option :
       {"--headless", "--data-dir", "--inspect-at", "--click", "--type", "--hold", "--scene",
        "--screenshot FILE --at S", "--autoplay[=RACES]", "--version", "prefs"})
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  // Walks from newline to newline. `end - start` is the line's length without its newline, so 79
  // characters pass and 80 fail.
  for (std::size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos;
       start = end + 1)
    EXPECT_LE(end - start, 79u) << run.out.substr(start, end - start);
}

TEST(CommandLine, VersionIsOneNumberedLineAndTheLicence) {
  auto run = RunGameBinary({"--version"});
  EXPECT_EQ(run.status, 0);
  // The newline straight after the third number rules out any suffix: "rigrally 1.2.3" matches,
  // "rigrally 1.2.3-x" does not.
  EXPECT_TRUE(std::regex_search(run.out, std::regex("^rigrally [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << run.out;
  EXPECT_NE(run.out.find("MIT"), std::string::npos);
  EXPECT_EQ(run.err, "");
}

TEST(CommandLine, InspectionsPastTheEndOfTheRunGiveOneWarningLine) {
  // Each run lasts one second. An inspection at exactly 1 still prints, so the end of the run is
  // included. The warning lists late times in ascending order whatever the order of the arguments:
  // 4, 1.5, 2 becomes "1.5, 2 and 4".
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
    // Late inspections are a warning and not an error: the status stays 0, and the inspections
    // that do fit, such as 0.5 beside 3, are still printed.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).size(), c.printed) << c.times[0];
    // Compares the whole of the error output, so the empty warning of the first case also demands
    // that the run says nothing else.
    EXPECT_EQ(run.err, c.warning);
  }
}

TEST(HeadlessRun, BootScreenFillsItsBarThenShowsTheMenu) {
  TempDir dir;
  // The two times lie on either side of the scene change: at 2.05 s the bar is about half full in
  // scene 0, at 4.3 s the menu, scene 1, is running. A change to the loading time has to move
  // both.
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
  // nearbyint follows the current rounding mode, by default halves to even: 50.5 gives "50 %" and
  // 51.5 gives "52 %". std::round would give 51 for the first and disagree with the text.
  EXPECT_EQ((*text)["text"], std::to_string(static_cast<int>(std::nearbyint(percent))) + " %");

  EXPECT_EQ(lines[1]["scene"], 1);
  EXPECT_EQ(lines[1]["timeScale"], 1.0);
}

TEST(HeadlessRun, RaceSceneCountsDownAndReleasesEveryTruck) {
  TempDir dir;
  // The times bracket the steps of the start: the start camera at 6.0 s, the main camera with the
  // trucks still held at 7.5 s, control given by 7.7 s. With only 0.2 s between the last two, a
  // small change to the count-down's length breaks this test.
  auto run = RunGameBinary({"--headless", "--data-dir", dir.str(), "--scene", "2", "--inspect-at",
                            "6.0", "--inspect-at", "7.5", "--inspect-at", "7.7"});
  ASSERT_EQ(run.status, 0) << run.err;
  auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 3u);
  // An object absent from the snapshot counts as inactive. Each path expected to be inactive below
  // is also expected to be active in another snapshot, so a renamed object still fails the test.
  auto active = [&](int line, const std::string& path) {
    const json* o = Object(lines[line], path);
    return o && (*o)["active"].get<bool>();
  };
  // Collects the control flag of every active object that has one, whatever its path, so opponents
  // are covered along with the player.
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
  // Without this minimum the loop below would pass on an empty list.
  ASSERT_GE(trucks(1).size(), 2u);
  for (bool c : trucks(1)) EXPECT_FALSE(c);

  EXPECT_TRUE(active(2, "Canvas/GamePlayPanel"));
  EXPECT_FALSE(active(2, "Canvas/StartPointAnimPanel"));
  for (bool c : trucks(2)) EXPECT_TRUE(c);

  const json* truck = Object(lines[2], "Player0");
  ASSERT_TRUE(truck);
  EXPECT_EQ((*truck)["tag"], "Player");
}

// The race displays as the inspector reads them, the truck driven with the keys held from the
// command line: the leader's place, its speed, and the way to the finish growing.
TEST(HeadlessRun, TheInspectorReadsPlaceSpeedAndProgressOfARaceDrivenWithHeldKeys) {
  TempDir dir;
  // The throttle is held from 7.6 s, about when control is given, until 20 s, so it is down at
  // both inspections.
  auto run = RunGameBinary({"--headless", "--data-dir", dir.str(), "--scene", "2", "--hold",
                            "up@7.6-20", "--inspect-at", "12", "--inspect-at", "18"});
  ASSERT_EQ(run.status, 0) << run.err;
  auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u);
  double progress[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const json* place = Object(lines[i], "Canvas/GamePlayPanel/PositionText");
    const json* speed = Object(lines[i], "Canvas/GamePlayPanel/SpeedText");
    const json* bar = Object(lines[i], "Canvas/GamePlayPanel/ProgressBar");
    const json* truck = Object(lines[i], "Player0");
    ASSERT_TRUE(place && speed && bar && truck);
    // Off the line the held throttle is ahead; by the first bend the opponent, which brakes
    // for it and does not scrape the barrier, may be by.
    if (i == 0) {
      EXPECT_EQ((*place)["text"], "1/2") << "the held throttle is off the line first";
    } else {
      EXPECT_TRUE((*place)["text"] == "1/2" || (*place)["text"] == "2/2") << (*place)["text"];
    }
    const std::string kmh = (*speed)["text"];
    // stod reads the leading number and stops at the unit. The truck's own speed is in metres a
    // second, so 10 in the snapshot should show as 36 km/h, give or take 3.
    EXPECT_NEAR(std::stod(kmh), (*truck)["speed"].get<double>() * 3.6, 3) << kmh;
    EXPECT_NE(kmh.find(" km/h"), std::string::npos);
    progress[i] = (*bar)["fill"];
  }
  EXPECT_GT(progress[0], 0.05);
  // The fill has to grow by more than a tenth in the six seconds between the snapshots: from 0.2,
  // say, to above 0.3. The check below it makes sure the race is still going on at the second one.
  EXPECT_GT(progress[1], progress[0] + 0.1);
  EXPECT_LT(progress[1], 1);
}

TEST(HeadlessRun, AMissingButtonOrFieldIsReportedOnOneEscapedLineAndTheRunGoesOn) {
  // The names hold a newline, a carriage return, a bell and a terminal's clear-screen sequence.
  // Each has to come out as visible escapes, so that one report stays on one line.
  const struct {
    std::string option, value, line;
  } cases[] = {
      {"--click", "NoSuchButton@0.5", "rigrally: no active button named 'NoSuchButton' at 0.500 s"},
      {"--click", "Two\nLines\x1b[2J@0.5",
       "rigrally: no active button named 'Two\\nLines\\x1b[2J' at 0.500 s"},
      {"--type", "Field\r\x07=Ann@0.5",
       "rigrally: no active input field named 'Field\\r\\x07' at 0.500 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TempDir dir;
    auto run =
        RunGameBinary({"--headless", "--data-dir", dir.str(), c.option, c.value, "--seconds", "1"});
    EXPECT_EQ(run.status, 0);
    // The newline put in front lets the first line of the output match like any other; with a
    // newline on both sides, only a complete line counts. A name printed with its raw newline
    // would split the line and fail here.
    EXPECT_NE(("\n" + run.err).find("\n" + c.line + "\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find_first_of("\r\x07\x1b"), std::string::npos) << "raw control bytes";
  }
}

TEST(HeadlessRun, APlayerTypesANicknameAndPlaysTheFurthestLevelOfAMap) {
  TempDir dir;
  // The save opens theme 3 up to level index 2. CurLevel starts at 0, so the 2 read back at the
  // end can only come from the run.
  for (std::vector<std::string> set :
       {std::vector<std::string>{"FinalTheme", "3"}, {"Theme3FLevel", "2"}, {"CurLevel", "0"}}) {
    ASSERT_EQ(
        RunGameBinary({"prefs", "set", set[0], "int", set[1], "--data-dir", dir.str()}).status, 0);
  }
  // The times decide when things happen, not the order of the arguments: the inspection at 3.8 s
  // stands after the Level3 click but takes place before it, while the level buttons are still on
  // show.
  auto run = RunGameBinary({"--headless", "--data-dir", dir.str(), "--scene", "1", "--type",
                            "NicknameIF=Ann \xF0\x9F\x9A\x9A of the hills@1.6", "--click",
                            "ConfirmProfileButton@1.7", "--click", "PlayButton@2.5", "--click",
                            "Theme3Button@3.0", "--click", "Level3@4.0", "--inspect-at", "3.8",
                            // the interstitial over the level's load holds it until closed
                            "--click", "AdCloseButton@4.2", "--inspect-at", "8.8"});
  ASSERT_EQ(run.status, 0) << run.err;
  auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u);
  const json* level3 = Object(lines[0], "Canvas/LevelSelectionPanel/Theme3Levels/Level3");
  const json* level4 = Object(lines[0], "Canvas/LevelSelectionPanel/Theme3Levels/Level4");
  ASSERT_TRUE(level3 && level4);
  // Buttons count from 1 and saved levels from 0: a furthest level of 2 leaves Level3 open and
  // Level4 closed, and pressing Level3 saves CurLevel as 2.
  EXPECT_EQ((*level3)["interactable"], true);
  EXPECT_EQ((*level4)["interactable"], false);
  // Theme 0 is raced in scene 2 and each further theme one scene higher, so theme 3 is scene 5.
  EXPECT_EQ(lines[1]["scene"], 5);
  auto nickname = RunGameBinary({"prefs", "get", "nickname", "--data-dir", dir.str()});
  // The limit counts characters and not bytes: "Ann " is 4, the four-byte symbol 1 and " of the
  // hil" 11, which makes 16 characters in 19 bytes.
  EXPECT_EQ(nickname.out, "Ann \xF0\x9F\x9A\x9A of the hil\n");  // 16 characters
  auto level = RunGameBinary({"prefs", "get", "CurLevel", "--data-dir", dir.str()});
  EXPECT_EQ(level.out, "2\n");
}

TEST(HeadlessRun, TheDriverMakesAProfileAndGoesFromTheMenuIntoRaceAfterRace) {
  TempDir dir;
  auto run = RunGameBinary({"--headless", "--data-dir", dir.str(), "--autoplay=2"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::size_t at = 0;
  for (const char* step :
       {"autoplay: typed the nickname Driver", "pressed ConfirmProfileButton", "pressed PlayButton",
        "pressed Theme0Button", "pressed Level1", "autoplay: took control in scene 2", "(1 of 2)",
        "autoplay: pressed NextLevelButton in scene 2", "autoplay: took control in scene 2",
        "(2 of 2)"}) {
    // Each search starts where the previous step was found, so the steps must appear in this
    // order. It starts at that match and not after it, so two equal steps next to each other in
    // the list would both match the same text.
    at = run.err.find(step, at);
    ASSERT_NE(at, std::string::npos) << step << "\n" << run.err;
  }
  EXPECT_EQ(run.err.find("typed the nickname", run.err.find("(1 of 2)")),
            std::string::npos);  // the profile is made once
  EXPECT_EQ(RunGameBinary({"prefs", "get", "nickname", "--data-dir", dir.str()}).out, "Driver\n");
  EXPECT_EQ(RunGameBinary({"prefs", "get", "MissionCount", "--data-dir", dir.str()}).out, "2\n");
}

TEST(HeadlessRun, AfterTheLastLevelOfAThemeTheDriverGoesOnInTheNextTheme) {
  TempDir dir;
  for (std::vector<std::string> set : {std::vector<std::string>{"nickname", "string", "Driver"},
                                       {"Theme0FLevel", "int", "9"},
                                       {"CurLevel", "int", "9"}}) {
    ASSERT_EQ(
        RunGameBinary({"prefs", "set", set[0], set[1], set[2], "--data-dir", dir.str()}).status, 0);
  }
  auto run = RunGameBinary({"--headless", "--data-dir", dir.str(), "--autoplay=2"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The search position of everything below: the log before it already holds the button presses
  // that led to the first race, and those must not count.
  const auto first = run.err.find("(1 of 2): theme 0 level 9");
  ASSERT_NE(first, std::string::npos) << run.err;
  // The seed does not fix who wins, so both outcomes are accepted. The four characters before "(1
  // of 2)" tell them apart.
  if (run.err.compare(first - 4, 4, "won ") == 0) {
    // A won last level opens theme 1: map selection, then its first level in scene 3.
    EXPECT_NE(run.err.find("pressed Theme1Button", first), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("finished the race in scene 3", first), std::string::npos) << run.err;
  } else {
    EXPECT_NE(run.err.find("pressed PlayButton", first), std::string::npos) << run.err;
  }
}

TEST(HeadlessRun, TheSameSeededRunRepeatsExactly) {
  // Each run gets a fresh folder, since a save left by the first would change what the second
  // starts from.
  auto once = [] {
    TempDir dir;
    return RunGameBinary({"--headless", "--data-dir", dir.str(), "--seed", "7", "--scene", "2",
                          "--autoplay", "--seconds", "10", "--inspect-at", "9.5"});
  };
  auto first = once(), second = once();
  ASSERT_EQ(first.status, 0) << first.err;
  auto lines = Lines(first.out);
  ASSERT_EQ(lines.size(), 1u);
  const json* truck = Object(lines[0], "Player0");
  ASSERT_TRUE(truck);
  // Two runs in which the truck stood still would also be equal, so it must first be shown to have
  // left this spot.
  EXPECT_NE((*truck)["position"], json::array({0.0, 0.6, -120.0}));  // the driver drove
  EXPECT_EQ(first.out, second.out);
}

// The wallet after the first race of a fresh save: the race pays a random bonus of 100 to 149.
std::string FirstRaceWallet(const std::vector<std::string>& seed) {
  TempDir dir;
  std::vector<std::string> args{"--headless", "--data-dir",   dir.str(),  "--scene",
                                "2",          "--autoplay=1", "--ads=off"};
  // An empty `seed` adds nothing, which leaves the run without --seed.
  args.insert(args.end(), seed.begin(), seed.end());
  auto run = RunGameBinary(args);
  EXPECT_EQ(run.status, 0) << run.err;
  // Cuts out the text from ", wallet " up to the next comma or line end. The search for that end
  // starts two characters on, past the leading comma, which would otherwise end the cut at once
  // and leave it empty.
  const auto at = run.err.find(", wallet ");
  return at == std::string::npos ? "none"
                                 : run.err.substr(at, run.err.find_first_of(",\n", at + 2) - at);
}

TEST(HeadlessRun, WithoutASeedEveryLaunchPlaysDifferentlyWithOneItRepeats) {
  EXPECT_EQ(FirstRaceWallet({"--seed", "3"}), FirstRaceWallet({"--seed", "3"}));
  // Four launches with the same bonus by chance: one in 125 000.
  std::set<std::string> wallets;
  // The bonus has 50 possible values, and the three later launches would each have to repeat the
  // first one's: 1 in 50 x 50 x 50. The set merges equal wallets, so two different ones among the
  // four are enough.
  for (int i = 0; i < 4; ++i) wallets.insert(FirstRaceWallet({}));
  // A run without a wallet line would otherwise pass as a second, different wallet.
  EXPECT_FALSE(wallets.count("none"));
  EXPECT_GT(wallets.size(), 1u) << *wallets.begin();
}

TEST(HeadlessRun, ADamagedStoreIsSetAsideAndTheGameStarts) {
  TempDir dir;
  {
    // The inner block closes the stream, so the bytes are in the file before the game opens it.
    std::ofstream garbage(dir / "prefs.db", std::ios::binary);
    garbage << std::string(4096, '\x5a');
  }
  auto run = RunGameBinary({"--headless", "--data-dir", dir.str(), "--inspect-at", "0.5"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.out).at(0)["scene"], 0);
  bool setAside = false;
  // Only the start of the name is compared; what follows "damaged-" is left open.
  for (auto& entry : std::filesystem::directory_iterator(dir.str()))
    setAside |= entry.path().filename().string().rfind("prefs.db.damaged-", 0) == 0;
  EXPECT_TRUE(setAside);
  // A separate process then writes to the same folder, which shows that a usable store has taken
  // the damaged one's place.
  auto get = RunGameBinary({"prefs", "set", "totalCoins", "int", "5", "--data-dir", dir.str()});
  EXPECT_EQ(get.status, 0) << get.err;
}

TEST(FrameTimesTest, TheSummaryGivesTheMedianTheNinetyNinthPercentileAndTheLongestFrame) {
  FrameTimes times;
  EXPECT_EQ(times.Summary(), "");
  double at = 0;
  // The frames end at 0.25, 0.5, 0.75, 1.0 and 1.25 s, so the 48.5 ms one is reported at 0.750 s.
  // Sorted they are 16, 16, 16.5, 17 and 48.5: the median is 16.5, and with so few frames the 99th
  // percentile is the longest.
  for (double ms : {16.0, 17.0, 48.5, 16.5, 16.0}) times.Add(ms, at += 0.25);
  EXPECT_EQ(times.Summary(),
            "frame times: 5 frames, median 16.50 ms, 99th percentile 48.50 ms, "
            "longest 48.50 ms (at 0.750 s)");
  // The argument limits the summary to the latest frames, here 16.5 and 16.0 ms. For an even count
  // the median is the upper of the middle two, 16.50, and not their mean, 16.25.
  EXPECT_EQ(times.Summary(2),
            "frame times: 2 frames, median 16.50 ms, 99th percentile 16.50 ms, "
            "longest 16.50 ms (at 1.000 s)");
}

}  // namespace
}  // namespace rr
