// The race clock keeps step with the trucks whatever the frame rate: a slow machine plays the
// same race more slowly, with the same time on the clock and the same reward. The truck is
// driven with the throttle held from the command line, so every frame rate gets the same input.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/process.h"

namespace rr {
namespace {

struct Result {
  double raceSeconds = -1;  // the results panel's race time
  std::string total;        // the reward the results counted up to
  std::string wallet;       // saved after the race
};

Result RaceAt(int fps) {
  test::TempDir dir;
  // At 2 fps the game runs at 0.32 of real time (8 steps of 0.02 s in each 0.5 s frame): the
  // race, its count-down and its results' count-up are over well within 200 s.
  auto run = test::RunGameBinary({"--headless", "--data-dir", dir.str(), "--seed", "5", "--scene",
                                  "2", "--fps", std::to_string(fps), "--hold", "up@0-1000",
                                  "--seconds", "200", "--inspect-at", "199"});
  EXPECT_EQ(run.status, 0) << run.err;
  Result r;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json snapshot = nlohmann::json::parse(line);
    for (const auto& o : snapshot["objects"]) {
      const std::string path = o["path"];
      // The results of a win or of a loss, whichever shows.
      if (!o.value("active", false)) continue;
      if (path == "Canvas/CompletePanel/RaceTimeText" ||
          path == "Canvas/FailPanel/RaceTimeText") {  // "RACE TIME M:SS.T"
        const std::string text = o["text"];
        const auto colon = text.rfind(':');
        r.raceSeconds =
            std::stoi(text.substr(text.rfind(' ') + 1)) * 60 + std::stod(text.substr(colon + 1));
      } else if (path == "Canvas/CompletePanel/TotalWinText" ||
                 path == "Canvas/FailPanel/TotalLoseText") {
        r.total = o["text"];
      }
    }
  }
  std::istringstream dump(
      test::RunGameBinary({"prefs", "get", "totalCoins", "--data-dir", dir.str()}).out);
  std::getline(dump, r.wallet);
  return r;
}

TEST(FrameRate, TheSameRaceShowsTheSameTimeAndPaysTheSameAtAnyFrameRate) {
  std::ostringstream table;
  table << "fps | race time | reward | wallet\n";
  const Result atSixty = RaceAt(60);
  ASSERT_GT(atSixty.raceSeconds, 20) << "the race was driven to its end";
  for (int fps : {60, 30, 5, 2}) {
    SCOPED_TRACE(testing::Message() << fps << " fps");
    const Result r = fps == 60 ? atSixty : RaceAt(fps);
    table << fps << " | " << r.raceSeconds << " s | " << r.total << " | " << r.wallet << "\n";
    EXPECT_EQ(r.total, atSixty.total);
    EXPECT_EQ(r.wallet, atSixty.wallet);
    // The clock adds whole frames, so the start and the end of the race can each fall up to one
    // frame's game time (at most 8 steps) apart, and the panel shows tenths.
    const double frame = std::min(1.0 / fps, 8 * 0.02);
    EXPECT_NEAR(r.raceSeconds, atSixty.raceSeconds, 2 * frame + 0.1);
  }
  std::cout << table.str();
}

}  // namespace
}  // namespace rr
