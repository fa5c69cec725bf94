// Best race times per level and the medals they earn against the level's par times.
#include "core/best_times.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/prefs_keys.h"
#include "platform/prefs/prefs.h"
#include "support/harness.h"

namespace rr {
namespace {

TEST(MedalTest, ATimeEarnsTheBestMedalWhoseParItEqualsOrBeats) {
  const ParTimes par{30, 36, 45};
  const struct {
    float seconds;
    Medal medal;
  } cases[] = {{12, Medal::Gold},    {30, Medal::Gold},      {30.01f, Medal::Silver},
               {36, Medal::Silver},  {44.9f, Medal::Bronze}, {45, Medal::Bronze},
               {45.1f, Medal::None}, {0, Medal::None},       {-3, Medal::None},
               {NAN, Medal::None}};
  for (const auto& c : cases) EXPECT_EQ(MedalFor(c.seconds, par), c.medal) << c.seconds;
  EXPECT_EQ(MedalFor(10, ParTimes{}), Medal::None) << "a level without par times";
  EXPECT_STREQ(MedalName(Medal::Silver), "SILVER");
  EXPECT_STREQ(MedalName(Medal::None), "");
}

TEST(BestTimeTest, IsNeverLoweredByASlowerRunAndKeptPerLevel) {
  test::Harness h;
  EXPECT_EQ(BestTime(0, 3), 0.0f);
  EXPECT_TRUE(RecordBestTime(0, 3, 41.25f));
  EXPECT_EQ(Prefs::ReadInt("Theme0Level3BestMs"), 41250);
  EXPECT_FALSE(RecordBestTime(0, 3, 50));      // slower: kept
  EXPECT_FALSE(RecordBestTime(0, 3, 41.25f));  // equal: kept
  EXPECT_NEAR(BestTime(0, 3), 41.25f, 1e-4);
  EXPECT_TRUE(RecordBestTime(0, 3, 39.0004f));  // faster: saved, rounded up to the millisecond
  EXPECT_EQ(Prefs::ReadInt("Theme0Level3BestMs"), 39001);
  EXPECT_EQ(BestTime(0, 4), 0.0f) << "another level is untouched";
  EXPECT_EQ(BestTime(1, 3), 0.0f) << "the same level of another theme is untouched";

  // Nothing that is not a race time of a level the game has is written.
  for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), NAN})
    EXPECT_FALSE(RecordBestTime(0, 5, bad)) << bad;
  EXPECT_FALSE(RecordBestTime(2, 5, 30));  // theme 2 has five levels
  EXPECT_FALSE(RecordBestTime(4, 0, 30));
  EXPECT_FALSE(Prefs::Contains("Theme0Level5BestMs"));
  EXPECT_FALSE(Prefs::Contains("Theme2Level5BestMs"));

  // A best time saved by hand (the prefs command) counts like one raced.
  Prefs::WriteInt(prefs::BestTimeKey(1, 0), 20000);
  EXPECT_FALSE(RecordBestTime(1, 0, 25));
  EXPECT_EQ(BestTime(1, 0), 20.0f);
}

}  // namespace
}  // namespace rr
