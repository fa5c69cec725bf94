// What the player sees of a race besides the road: the countdown's cameras and numbers, the
// in-race place, speed, progress and wrong-way displays, the finish camera, the results' place
// and time, and a truck on its roof put back on its line.
#include <gtest/gtest.h>

#include <cmath>

#include "core/prefs_keys.h"
#include "platform/engine.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/services/input.h"
#include "platform/services/key_bindings.h"
#include "platform/services/time.h"
#include "platform/vehicle/driving_line.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_math.h"
#include "race/game_manager.h"
#include "race/key_hints.h"
#include "race/race_hud.h"
#include "scenes/game_content.h"
#include "support/harness.h"

namespace rr {
namespace {

// Times after the start are written as offsets from this.
constexpr double kGo = 7.6;  // the countdown hands over control

class RaceDisplaysTest : public ::testing::Test {
 protected:
  // Each test begins one frame into the first theme's race. The `race` pointer belongs to that
  // scene, so a test that starts the scene again must look it up again.
  void SetUp() override {
    RegisterGameContent();
    h.engine().StartScene(kFirstThemeScene);
    h.Frame();
    race = FindFirst<GameManager>();
  }
  SceneObject& Player() { return *FindTagged("Player"); }
  VehicleController& PlayerTruck() { return *Player().Get<VehicleController>(); }
  SceneObject& Opponent() { return *FindTagged("AITruck"); }
  // Returns the line marked for the player among all driving lines. It returns a reference, so a
  // scene without one is reported by throwing.
  DrivingLine& Line() {
    for (DrivingLine* line : FindAll<DrivingLine>())
      if (line->forPlayer) return *line;
    throw std::runtime_error("no player line");
  }
  // Puts a truck upright on the player's line `distance` metres from its start, at rest.
  void PlaceOnLine(SceneObject& truck, float distance, float turn = 0) {
    // The heading follows the line at that distance, and `turn` is added in degrees, so 180 makes
    // the truck face back along the track.
    DrivingLine& line = Line();
    truck.Get<VehicleController>()->PlaceAt(line.PointAt(distance),
                                            vehicle::HeadingOf(line.DirectionAt(distance)) + turn);
  }
  // Whether a point is inside a camera's view (the 16:9 picture).
  static bool InView(const SceneObject& camera, Vector3 point) {
    // Half the vertical angle, in radians. A point that lies `ahead` metres along the view is
    // visible up to ahead x tan(half angle) above or below the centre, and 16 / 9 of that to
    // either side. With a 60 degree view and a point 10 m ahead, the limits are about 5.8 m and
    // 10.3 m.
    const float fov = camera.Get<Camera>()->verticalFov * 0.5f * 3.14159f / 180;
    const Transform& t = camera.transform();
    const Vector3 d = point - t.position();
    const float ahead = Dot(d, t.forward());
    const Vector3 right = t.rotation() * Vector3{1, 0, 0}, up = t.rotation() * Vector3::Up();
    // Points behind the camera are ruled out first, since both limits have a meaning only in front
    // of it.
    return ahead > 0 && std::fabs(Dot(d, up)) < ahead * std::tan(fov) &&
           std::fabs(Dot(d, right)) < ahead * std::tan(fov) * 16 / 9;
  }
  // Prefix of the paths to the in-race displays.
  const std::string panel = "Canvas/GamePlayPanel/";
  test::Harness h;
  GameManager* race = nullptr;
};

TEST_F(RaceDisplaysTest, TheStartCameraFramesEveryTruckAndCirclesThemWhileTheCountdownRuns) {
  SceneObject& camera = *race->startPointCamera;
  h.AdvanceTo(0.5);
  ASSERT_TRUE(camera.IsActive());
  const Vector3 first = camera.transform().position();
  // The first time repeats the moment `first` was taken, so the framing is checked there too. The
  // movement measured after the loop covers 0.5 s to 6.0 s.
  for (double t : {0.5, 3.0, 6.0}) {
    h.AdvanceTo(t);
    SCOPED_TRACE(t);
    for (VehicleController* truck : FindAll<VehicleController>())
      EXPECT_TRUE(InView(camera, truck->transform().position())) << truck->sceneObject().name();
    EXPECT_LT(Distance(camera.transform().position(), Player().transform().position()), 40)
        << "near the grid, wherever the level starts";
  }
  const float moved = Distance(camera.transform().position(), first);
  // This is the straight distance between two points of the circle, not the length of the path.
  EXPECT_GT(moved, 2) << "it circles";
  EXPECT_LT(moved, 20) << "slowly";
}

TEST_F(RaceDisplaysTest, TheCountdownShowsThreeTwoOneAndGoAtTheHandOver) {
  const std::string count = "Canvas/StartPointAnimPanel/CountText";
  // The numbers are sampled a second apart, and 7.5 s is added to show that the last one stays up
  // until just before control is handed over at 7.6 s.
  const std::tuple<double, const char*> moments[] = {{1.0, ""},  {4.0, ""},  {4.9, "3"},
                                                     {5.9, "2"}, {6.9, "1"}, {7.5, "1"}};
  for (auto [t, shown] : moments) {
    h.AdvanceTo(t);
    SCOPED_TRACE(t);
    // The count and the ready text take turns: at each sampled moment exactly one of them is
    // active.
    EXPECT_EQ(h.Active(count), *shown != 0);
    EXPECT_EQ(h.Active("Canvas/StartPointAnimPanel/ReadyText"), *shown == 0);
    if (*shown) {
      EXPECT_EQ(h.TextOf(count), shown);
    }
    EXPECT_FALSE(h.Active(panel + "GoNotice"));
  }
  // Just after the hand-over, so the notice has to come with control. It must be gone again by 1.2
  // s after it.
  h.AdvanceTo(kGo + 0.05);
  EXPECT_TRUE(PlayerTruck().canControl);
  EXPECT_TRUE(h.Active(panel + "GoNotice")) << "GO with the hand-over";
  h.AdvanceTo(kGo + 1.2);
  EXPECT_FALSE(h.Active(panel + "GoNotice"));
}

TEST_F(RaceDisplaysTest, PlaceSpeedAndProgressFollowTheTrucksAlongTheTrack) {
  h.AdvanceTo(kGo + 0.1);
  EXPECT_EQ(h.TextOf(panel + "PositionText"), "1/2") << "side by side: the player leads the grid";

  // The player starts 100 m behind the opponent, then is put 100 m ahead of it, so the place must
  // flip. The short run after each move gives the displays frames to update.
  PlaceOnLine(Player(), 300);
  PlaceOnLine(Opponent(), 400);
  h.Advance(0.3);
  EXPECT_EQ(h.TextOf(panel + "PositionText"), "2/2");
  const float behind = h.Get(panel + "ProgressBar").Get<Image>()->fillAmount();
  PlaceOnLine(Player(), 500);
  h.Advance(0.3);
  EXPECT_EQ(h.TextOf(panel + "PositionText"), "1/2");
  const float ahead = h.Get(panel + "ProgressBar").Get<Image>()->fillAmount();
  EXPECT_GT(ahead, behind);
  // 500 m of about 780 m is roughly 0.64, which lies between the two bounds.
  EXPECT_GT(ahead, 0.5f);
  EXPECT_LT(ahead, 0.8f) << "500 m of a finish some 780 m along";

  Input::SetKey(Key::Accelerate, true);
  h.Advance(3);
  Input::SetKey(Key::Accelerate, false);
  // Reading the number stops at the space before the unit. The next check builds the text again
  // from that number, which proves the format.
  const int shown = std::stoi(h.TextOf(panel + "SpeedText"));
  EXPECT_EQ(h.TextOf(panel + "SpeedText"), std::to_string(shown) + " km/h");
  // The truck's speed is in metres per second, so 3.6 turns it into km/h. The tolerance allows for
  // a display that lags the truck slightly.
  EXPECT_NEAR(shown, PlayerTruck().speed() * 3.6f, 3);
  EXPECT_GT(shown, 20);
}

TEST_F(RaceDisplaysTest, TheChaseCameraKeepsItsDistanceAtSpeedAndComesInBeforeABarrier) {
  h.AdvanceTo(kGo + 0.1);
  const SceneObject& camera = *race->mainCamera;
  auto distance = [&] {
    return Distance(camera.transform().position(), Player().transform().position());
  };
  h.Advance(0.5);
  // The distance at rest is the yardstick for both checks below: unchanged at speed, clearly
  // shorter at the barrier.
  const float standing = distance();
  Input::SetKey(Key::Accelerate, true);
  h.Advance(4);
  Input::SetKey(Key::Accelerate, false);
  // Asserted because an unchanged distance would prove nothing if the truck had hardly moved. 18
  // m/s is about 65 km/h.
  ASSERT_GT(PlayerTruck().speed(), 18) << "at speed on the start straight";
  EXPECT_NEAR(distance(), standing, 0.5f) << "the truck keeps its size on screen";

  // Backed up to the barrier, facing across the road: the camera's place is beyond it.
  DrivingLine& line = Line();
  // The cross product of up and the track's direction points sideways. The truck is set 4.5 m to
  // the opposite side and faces along `across`, so its tail is towards the barrier and a camera at
  // full distance would be past it.
  const Vector3 across = Cross(Vector3::Up(), line.DirectionAt(300));
  PlayerTruck().PlaceAt(line.PointAt(300) - across * 4.5f, vehicle::HeadingOf(across));
  h.Advance(1);
  EXPECT_LT(distance(), standing - 2) << "pulled in";
  EXPECT_LT(line.Locate(camera.transform().position()).offset, 8.5f) << "this side of the barrier";
}

TEST_F(RaceDisplaysTest, TheWrongWayNoticeShowsAfterASecondOfDrivingAgainstTheTrack) {
  h.AdvanceTo(kGo + 0.1);
  // Turned by 180 degrees, so accelerating drives it against the track.
  PlaceOnLine(Player(), 400, 180);
  Input::SetKey(Key::Accelerate, true);
  h.Advance(1.2);  // under way by then
  EXPECT_FALSE(h.Active(panel + "WrongWayNotice")) << "not at the first moment";
  // Now 2.4 s in all, enough for the truck to get under way and then drive the wrong way for a
  // second.
  h.Advance(1.2);
  EXPECT_TRUE(h.Active(panel + "WrongWayNotice"));
  Input::SetKey(Key::Accelerate, false);
  PlaceOnLine(Player(), 400);
  Input::SetKey(Key::Accelerate, true);
  h.Advance(1);
  Input::SetKey(Key::Accelerate, false);
  EXPECT_FALSE(h.Active(panel + "WrongWayNotice")) << "gone once driving the right way";
}

TEST_F(RaceDisplaysTest,
       ATruckOnItsRoofOrOffTheTrackIsBackOnItsLineFacingAlongItWithinThreeSeconds) {
  h.AdvanceTo(kGo + 0.5);
  DrivingLine& line = Line();
  VehicleController& truck = PlayerTruck();
  enum class How { OnItsRoof, OffTheTrack };
  for (How how : {How::OnItsRoof, How::OffTheTrack}) {
    const bool roof = how == How::OnItsRoof;
    SCOPED_TRACE(roof ? "on its roof" : "off the track");
    // The two cases use different places, so the second does not begin where the first one left
    // the truck. The nearest-point check below uses the same distance.
    const float at = roof ? 200 : 400;
    if (roof) {
      // Rolled half a turn and dropped from 2.5 m. This sets the transform directly because
      // PlaceAt takes only a heading and could not turn the truck over.
      truck.transform().SetPosition(line.PointAt(at) + Vector3{0, 2.5f, 0});
      truck.transform().SetRotation(Quaternion::FromEuler(0, 75, 180));
    } else {  // on the grass beyond the barrier, upright and at rest
      const Vector3 across = Cross(Vector3::Up(), line.DirectionAt(at));
      truck.PlaceAt(line.PointAt(at) + across * 25 + Vector3{0, -0.5f, 0}, 20);
    }
    // The truck is given half a second, then asserted to be in trouble. Without that the recovery
    // checks could pass on a truck that was never upside down or off the track.
    h.Advance(0.5);
    if (roof) {
      ASSERT_LT(Dot(truck.transform().rotation() * Vector3::Up(), Vector3::Up()), -0.5f);
    } else {
      ASSERT_GT(line.Locate(truck.transform().position()).offset, 20);
    }
    bool faded = false;
    // The fade lasts only part of the time, so it is looked for on each frame and remembered.
    // Together with the half second before, the 150 frames make the three seconds.
    for (int i = 0; i < 150; ++i) {  // 2.5 s more
      h.Frame();
      faded = faded || h.Get(panel + "ResetFade").Get<Image>()->enabled();
    }
    const DrivingLine::Place place = line.Locate(truck.transform().position());
    EXPECT_LT(place.offset, 0.5f) << "on its line";
    EXPECT_NEAR(place.distance, at, 30) << "at the nearest point";
    // 0.95 allows a tilt of about 18 degrees, so a truck on a slope still counts as upright.
    EXPECT_GT(Dot(truck.transform().rotation() * Vector3::Up(), Vector3::Up()), 0.95f);
    // Comparing the cosine avoids the jump at a full turn: headings of 359 and 1 degrees are
    // close, though their numbers are not. A tolerance of 0.02 allows about 11 degrees.
    EXPECT_NEAR(
        std::cos((truck.transform().rotation().Heading() - vehicle::HeadingOf(place.direction)) *
                 3.14159f / 180),
        1, 0.02f)
        << "facing along it";
    EXPECT_EQ(truck.groundedWheels(), 4);
    EXPECT_TRUE(faded) << "the view fades over the jump";
  }
}

TEST_F(RaceDisplaysTest, TheFinishCameraLooksAtTheWinnerAndTheResultsSayPlaceAndTime) {
  h.AdvanceTo(kGo + 0.5);
  // Turns the position of the finish object into a distance along the player's line, so the truck
  // can be put a known way short of it.
  const float finish =
      Line()
          .Locate(FindFirst<GameManager>()->levelsArr[0]->Find("Finish")->transform().position())
          .distance;
  PlaceOnLine(Player(), finish - 30);
  // At 20 m/s the 30 m take about a second and a half. The loop below allows 300 frames, or five
  // seconds, and stops as soon as the finish camera is on.
  Player().Get<RigidBody>()->SetVelocity(Line().DirectionAt(finish - 30) * 20);
  Input::SetKey(Key::Accelerate, true);
  for (int i = 0; i < 300 && !race->completeCamera->IsActive(); ++i) h.Frame();
  Input::SetKey(Key::Accelerate, false);
  ASSERT_TRUE(race->completeCamera->IsActive());
  // The race time in seconds, read as the finish camera comes on. The results must show this time
  // and not a clock that ran on behind them.
  const float clock = static_cast<float>(race->minuteCount) * 60 + race->secondsCount;
  // Sampled three times over 1.5 s, because the truck can still be rolling and the camera has to
  // keep it in view.
  for (int i = 0; i < 3; ++i) {
    h.Advance(0.5);
    EXPECT_TRUE(InView(*race->completeCamera, Player().transform().position()));
    EXPECT_LT(
        Distance(race->completeCamera->transform().position(), Player().transform().position()),
        60);
  }
  h.Advance(9);
  ASSERT_TRUE(h.Active("Canvas/CompletePanel"));
  EXPECT_EQ(h.TextOf("Canvas/CompletePanel/PlaceText"), "1ST OF 2");
  EXPECT_EQ(h.TextOf("Canvas/CompletePanel/RaceTimeText"), "RACE TIME " + RaceTimeText(clock));
  EXPECT_EQ(h.TextOf("Canvas/CompletePanel/TIME BONUSCaption"), "TIME BONUS");
}

TEST_F(RaceDisplaysTest, AWinIsSavedAsTheLevelsBestOnlyWhenFasterAndShowsItsMedal) {
  // Copied, since `race` is pointed at another scene's manager in later rounds.
  const ParTimes par = race->parTimes.at(0);
  ASSERT_GT(par.gold, 0) << "level 0 has par times in its data";
  const struct {
    int savedMs;  // 0: none yet
    bool newBest;
  } cases[] = {{0, true}, {100, false}, {999000, true}};
  // With nothing saved, the win is a best. 100 ms cannot be beaten, so it must stay. 999000 ms is
  // 16 minutes 39 seconds, which this win beats.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.savedMs);
    if (c.savedMs) Prefs::WriteInt("Theme0Level0BestMs", c.savedMs);
    // True for all but the first case, which uses the race that SetUp started.
    if (&c != cases) {  // a fresh race of the same level (the win moved "CurLevel" on)
      Prefs::WriteInt(prefs::kCurrentLevel, 0);
      h.engine().StartScene(kFirstThemeScene);
      h.Frame();
      race = FindFirst<GameManager>();
    }
    // AdvanceTo counts from launch and the clock runs on through the rounds, so the countdown is
    // added to the present time.
    h.AdvanceTo(Time::SecondsSinceLaunch() + kGo + 0.5);
    const float finish =
        Line().Locate(race->levelsArr[0]->Find("Finish")->transform().position()).distance;
    PlaceOnLine(Player(), finish - 10);
    Player().Get<RigidBody>()->SetVelocity(Line().DirectionAt(finish - 10) * 20);
    for (int i = 0; i < 300 && !race->completeCamera->IsActive(); ++i) h.Frame();
    ASSERT_TRUE(race->completeCamera->IsActive());
    const float clock = race->finishSeconds;
    h.Advance(9.5);
    ASSERT_TRUE(h.Active("Canvas/CompletePanel"));
    const std::string shown = h.TextOf("Canvas/CompletePanel/BestTimeWinText");
    if (c.newBest) {
      EXPECT_EQ(shown, "NEW BEST " + RaceTimeText(clock));
      // The saved time is rounded up to whole milliseconds. Taking off 0.001 first keeps float
      // noise from adding one: 12345.0004 is stored as 12345, while 12345.2 becomes 12346.
      EXPECT_EQ(Prefs::ReadInt("Theme0Level0BestMs"),
                static_cast<int>(std::ceil(clock * 1000 - 1e-3)));
    } else {
      // The saved 100 ms read as a tenth of a second.
      EXPECT_EQ(shown, "BEST 0:00.1");
      EXPECT_EQ(Prefs::ReadInt("Theme0Level0BestMs"), c.savedMs);
    }
    // The medal is the race's own, from the level's par times.
    EXPECT_EQ(h.TextOf("Canvas/CompletePanel/MedalWinText"),
              std::string(MedalName(MedalFor(clock, par))) + " MEDAL");
  }
}

TEST_F(RaceDisplaysTest, TheKeysShowOnTheFirstCountdownOnlyAndAlwaysWhenPaused) {
  const std::string card = "Canvas/StartPointAnimPanel/KeyHints";
  h.AdvanceTo(1);
  ASSERT_TRUE(h.Active(card));
  EXPECT_EQ(h.TextOf(card + "/KeysLeft"), KeyHints::LeftText(false));
  EXPECT_NE(h.TextOf(card + "/KeysLeft").find("Up / W"), std::string::npos);
  EXPECT_NE(h.TextOf(card + "/KeysRight").find("Esc  pause"), std::string::npos);
  // The keys chosen in the settings are the ones shown.
  ASSERT_EQ(KeyBindings::Choose(Key::Nitro, KeyBindings::kW), KeyBindings::Choice::Done);
  // Giving W to nitro takes it away from accelerate, so "Up / W" becomes "Up" alone.
  EXPECT_NE(KeyHints::LeftText(false).find("Up  accelerate"), std::string::npos);
  EXPECT_NE(KeyHints::LeftText(false).find("W / Right Shift  nitro"), std::string::npos);
  // The bindings are static, so the choice would otherwise carry over into the checks below and
  // into other tests.
  KeyBindings::ResetToDefaults();
  // The card counts as seen while the first countdown is still running, not once the race is over.
  EXPECT_EQ(Prefs::ReadInt(prefs::kKeyHintsSeen), 1);

  // A controller in use: its buttons, at once.
  Input::SetControllerInUse(true);
  h.Frame();
  EXPECT_EQ(h.TextOf(card + "/KeysLeft"), KeyHints::LeftText(true));
  Input::SetControllerInUse(false);

  h.AdvanceTo(kGo + 0.5);
  race->PauseGame();
  h.Frame();
  ASSERT_TRUE(h.Active("Canvas/PausePanel/KeyHints"));
  EXPECT_EQ(h.TextOf("Canvas/PausePanel/KeyHints/KeysRight"), KeyHints::RightText(false));
  race->ResumeGame();

  // The next race of the profile counts down without the card, and still pauses with it.
  h.engine().StartScene(kFirstThemeScene);
  h.Frame();
  // The old pointer belongs to the scene that was just replaced.
  race = FindFirst<GameManager>();
  h.Advance(1);
  EXPECT_FALSE(h.Active(card));
  // One second has already passed, so this ends after the hand-over, when the race can be paused.
  h.Advance(kGo);
  race->PauseGame();
  h.Frame();
  EXPECT_TRUE(h.Active("Canvas/PausePanel/KeyHints"));
}

TEST(RaceTextsTest, PlacesAndRaceTimesReadAsTheResultsShowThem) {
  // 11 and 12 take TH although they end in 1 and 2, while 21 goes back to ST.
  const std::tuple<int, const char*> places[] = {
      {1, "1ST"}, {2, "2ND"}, {3, "3RD"}, {4, "4TH"}, {11, "11TH"}, {12, "12TH"}, {21, "21ST"}};
  for (auto [place, text] : places) EXPECT_EQ(PlaceName(place), text);
  // Tenths are cut off, not rounded, so 34.16 reads 34.1. Seconds are padded to two digits and a
  // negative time reads as zero.
  const std::tuple<float, const char*> times[] = {
      {0, "0:00.0"}, {34.16f, "0:34.1"}, {65.3f, "1:05.3"}, {600, "10:00.0"}, {-1, "0:00.0"}};
  for (auto [seconds, text] : times) EXPECT_EQ(RaceTimeText(seconds), text);
}

}  // namespace
}  // namespace rr
