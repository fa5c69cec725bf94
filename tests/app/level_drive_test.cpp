// Levels can be raced to the end: the built-in driver and every opponent reach the finish
// trigger within the level's time limit, and on an early level the driver wins. The
// level tool (level_drive) runs the same drive over every level.
#include "app/level_drive.h"

#include <gtest/gtest.h>

namespace rr {
namespace {

TEST(LevelDriveTest, EveryTruckReachesTheFinishOfAnEarlyJumpLevelAndTheDriverWins) {
  const std::pair<int, int> levels[] = {{2, 1}};  // three ramps, one a big jump
  for (auto [theme, level] : levels) {
    SCOPED_TRACE(testing::Message() << "theme " << theme << " level " << level);
    // The truck a player who won the levels before has bought by then (the campaign's).
    const LevelDrive d = DriveLevel(theme, level, 4);
    EXPECT_GT(d.length, 500);
    ASSERT_GE(d.playerTime, 0) << "the driver did not finish within " << d.limit << " s";
    ASSERT_FALSE(d.opponentTimes.empty());
    for (float t : d.opponentTimes) EXPECT_GE(t, 0) << "an opponent did not finish";
    EXPECT_GT(d.playerTime, 20) << "the finish is a race away, not at the start";
    for (float t : d.opponentTimes) EXPECT_LT(d.playerTime, t) << "early levels are won";
  }
}

}  // namespace
}  // namespace rr
