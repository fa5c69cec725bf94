// The stunt arena: its pieces throw a truck driven at them into the air, the trick readout
// scores each jump, and the time-up panel keeps the best score under "StuntBest".
#include "race/stunt_tricks.h"

#include <gtest/gtest.h>

#include "core/build_indices.h"
#include "core/prefs_keys.h"
#include "platform/services/input.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/game_manager.h"
#include "scenes/game_content.h"
#include "support/harness.h"

namespace rr {
namespace {

TEST(StuntScore, AJumpScoresItsAirTimeFlipsAndHalfSpinsWhenItLands) {
  const struct {
    StuntJump jump;
    int points;
    const char* text;
  } cases[] = {
      {{1.2f, 0, 0, true, 0}, 120, "AIR 1.2 s   +120"},
      {{2.0f, 1, 0, true, 0}, 700, "AIR 2.0 s   FLIP x1   +700"},
      {{1.5f, 0, 360, true, 0}, 450, "AIR 1.5 s   SPIN 360   +450"},
      {{2.5f, 2, 540, true, 0}, 1700, "AIR 2.5 s   FLIP x2   SPIN 540   +1700"},
      {{2.0f, 1, 180, false, 0}, 100, "AIR 2.0 s   FLIP x1   SPIN 180   CRASH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    StuntJump jump = c.jump;
    jump.points = StuntTricks::Points(jump);
    EXPECT_EQ(jump.points, c.points);
    EXPECT_EQ(StuntTricks::Describe(jump), c.text);
  }
}

class StuntArenaTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterGameContent(); }
  void TearDown() override { Input::SetKey(Key::Accelerate, false); }

  // The arena from one of its start points, past the countdown.
  StuntTricks& Enter(int startPoint) {
    Prefs::WriteInt(prefs::kCurrentLevel, startPoint);
    h.engine().StartScene(kStuntScene);
    h.Advance(8);
    race = FindFirst<GameManager>();
    return *FindFirst<StuntTricks>();
  }
  void TimeUp() {
    race->secondsCountStunt = 0.05f;
    h.Advance(0.2);
    ASSERT_TRUE(race->StuntTimeOutPanel->ActiveFlag());
  }

  test::Harness h;
  GameManager* race = nullptr;
};

// Full throttle from each start point that faces a jump: the truck leaves the ground for a
// real jump, lands it on its wheels, and the readout shows it.
TEST_F(StuntArenaTest, DrivenFlatOutAtItsPiecesATruckFliesAndScores) {
  for (int start : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
    SCOPED_TRACE(start);
    StuntTricks& tricks = Enter(start);
    ASSERT_TRUE(FindTagged("Player")->Get<VehicleController>()->canControl);
    Input::SetKey(Key::Accelerate, true);
    float longest = 0;
    bool landed = false;
    for (int frame = 0; frame < 60 * 9; ++frame) {
      h.Frame();
      if (tricks.lastJump().airTime > longest) {
        longest = tricks.lastJump().airTime;
        landed = tricks.lastJump().landed;
      }
    }
    Input::SetKey(Key::Accelerate, false);
    EXPECT_GT(longest, 0.5f);
    EXPECT_TRUE(landed);
    EXPECT_GT(tricks.score(), 50);
    EXPECT_EQ(tricks.trickText->text().rfind("AIR ", 0), 0u) << tricks.trickText->text();
    EXPECT_EQ(tricks.scoreText->text(), "STUNTS " + std::to_string(tricks.score()));
  }
}

// In the air the controls turn the truck: steering spins it, the handbrake tips it over
// forwards. A big piece's air is enough for a half spin or a whole flip.
TEST_F(StuntArenaTest, TheControlsTurnTheTruckInTheAir) {
  const struct {
    int start;
    Key key;
    int spinDegrees, flips;
  } cases[] = {{8, Key::SteerLeft, 180, 0}, {8, Key::Handbrake, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    StuntTricks& tricks = Enter(c.start);
    Input::SetKey(Key::Accelerate, true);
    for (int frame = 0; frame < 60 * 12 && tricks.lastJump().airTime < 1.0f; ++frame) {
      Input::SetKey(c.key, tricks.inAir());
      h.Frame();
    }
    Input::SetKey(c.key, false);
    EXPECT_GE(tricks.lastJump().spinDegrees, c.spinDegrees);
    EXPECT_GE(tricks.lastJump().flips, c.flips);
  }
}

// The reset button lifts a parked truck 3 m and the automatic reset drops it back on the
// road: neither fall is a jump, however often it is done. A real jump afterwards still scores.
TEST_F(StuntArenaTest, ATruckPutDownByTheGameScoresNoAirTime) {
  StuntTricks& tricks = Enter(0);
  auto* truck = FindTagged("Player")->Get<VehicleController>();
  h.Advance(1);  // settled, parked
  for (int reset = 0; reset < 4; ++reset) {
    race->ResetTheTruck();
    h.Advance(2.5);
    EXPECT_FALSE(tricks.inAir());
  }
  truck->PlaceAt(truck->transform().position() + Vector3{0, 2, 0}, 30);
  h.Advance(2.5);
  EXPECT_EQ(tricks.score(), 0);
  EXPECT_EQ(tricks.lastJump().airTime, 0) << tricks.trickText->text();
  EXPECT_EQ(race->StuntTimeOutPanel->ActiveFlag(), false);
}

TEST_F(StuntArenaTest, TheTimeUpPanelKeepsTheBestScoreAndAFirstRunWritesEvenZero) {
  Enter(0);
  ASSERT_FALSE(Prefs::Contains(prefs::kStuntBest));
  TimeUp();
  EXPECT_TRUE(Prefs::Contains(prefs::kStuntBest));
  EXPECT_EQ(Prefs::ReadInt(prefs::kStuntBest, -1), 0);
  EXPECT_EQ(FindObject("Canvas/StuntTimeOutPanel/StuntBestText")->Get<Text>()->text(), "BEST 0");

  // A run that jumps: its score beats the 0 and is kept.
  StuntTricks& tricks = Enter(1);
  Input::SetKey(Key::Accelerate, true);
  h.Advance(9);
  Input::SetKey(Key::Accelerate, false);
  const int run = tricks.score();
  ASSERT_GT(run, 0);
  TimeUp();
  EXPECT_EQ(Prefs::ReadInt(prefs::kStuntBest, -1), run);
  auto text = [](const char* name) {
    return FindObject(std::string("Canvas/StuntTimeOutPanel/") + name)->Get<Text>()->text();
  };
  EXPECT_EQ(text("StuntRunScoreText"), "SCORE " + std::to_string(run));
  EXPECT_EQ(text("StuntBestText"), "NEW BEST " + std::to_string(run));

  // A weaker run leaves it.
  Prefs::WriteInt(prefs::kStuntBest, run + 1000);
  Enter(0);
  TimeUp();
  EXPECT_EQ(Prefs::ReadInt(prefs::kStuntBest, -1), run + 1000);
  EXPECT_EQ(text("StuntBestText"), "BEST " + std::to_string(run + 1000));
}

}  // namespace
}  // namespace rr
