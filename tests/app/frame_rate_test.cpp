// The race clock keeps step with the trucks whatever the frame rate: a slow machine plays the
// same race more slowly, with the same time on the clock and the same reward. (The clock counts
// whole frames, so a finish can still read up to one frame's game time, 0.16 s at most, later
// at a low rate: the first level's finish is clear of a second's edge.)
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace rr {
namespace {

// The driver's lines about the races it finished: outcome, race, race time, coins, wallet.
std::vector<std::string> FinishedRaces(const std::string& err) {
  std::vector<std::string> races;
  std::istringstream in(err);
  const std::string mark = "autoplay: finished the race";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(mark, 0) == 0) races.push_back(line);
  return races;
}

TEST(FrameRate, TheSameSeededRacesShowTheSameTimeAndPayTheSameAtAnyFrameRate) {
  std::vector<std::string> atSixty;
  std::ostringstream table;
  table << "fps | race (outcome, race time, coins, wallet)\n";
  for (int fps : {60, 30, 5, 2}) {
    SCOPED_TRACE(testing::Message() << fps << " fps");
    test::TempDir dir;
    auto run = test::RunGameBinary({"--headless", "--data-dir", dir.str(), "--seed", "5", "--fps",
                                    std::to_string(fps), "--autoplay"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> races = FinishedRaces(run.err);
    ASSERT_EQ(races.size(), 1u) << run.err;
    table << fps;
    for (const std::string& race : races) table << " | " << race.substr(race.find(": ") + 2);
    table << "\n";
    if (fps == 60)
      atSixty = races;
    else
      EXPECT_EQ(races, atSixty);
  }
  std::cout << table.str();
}

}  // namespace
}  // namespace rr
