// The race from "GO" to the next scene: the clocks, the nitro gauge, the in-race buttons, the
// finish line, the results and the progression they write.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "ads/ads_controller.h"
#include "core/prefs_keys.h"
#include "platform/adsdk/ad_network.h"
#include "platform/engine.h"
#include "platform/physics/colliders.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/log.h"
#include "platform/services/platform.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/endpoint.h"
#include "race/game_manager.h"
#include "scenes/game_content.h"
#include "support/harness.h"

namespace rr {
namespace {

// The extra tenth of a second puts the tests clearly after the hand-over, with the race clock
// already running.
constexpr double kGo = 7.7;  // the countdown hands over control at 7.6 s

class RaceRulesTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterGameContent(); }

  // Starts a race scene and runs one frame, so the manager is set up but the countdown has only
  // begun. The reference ends with the scene.
  GameManager& Race(int scene = kFirstThemeScene) {
    h.engine().StartScene(scene);
    h.Frame();
    return *FindFirst<GameManager>();
  }
  // Goes on to just after the hand-over. The time is counted from launch, so it covers the
  // countdown of the first scene a test starts.
  GameManager& Racing(int scene = kFirstThemeScene) {
    GameManager& race = Race(scene);
    h.AdvanceTo(kGo);
    return race;
  }
  // Puts a truck on the finish line of the race's active level.
  void Cross(SceneObject& truck) {
    // Finds the finish under the active level, since each level has its own. It only moves the
    // object there; the crossing is noticed in the frames that follow, so callers advance the time
    // next.
    GameManager& race = *FindFirst<GameManager>();
    SceneObject* finish = nullptr;
    for (auto& level : race.levelsArr)
      if (level && level->ActiveFlag()) finish = level->Find("Finish");
    ASSERT_NE(finish, nullptr);
    truck.transform().SetPosition(finish->transform().position());
    truck.transform().SetRotation(finish->transform().rotation());
  }
  SceneObject& Player() { return *FindTagged("Player"); }
  SceneObject& Opponent() { return *FindTagged("AITruck"); }
  int Coins() { return Prefs::ReadInt(prefs::kTotalCoins, 0); }
  int Get(const std::string& key) { return Prefs::ReadInt(key, 0); }

  test::Harness h;
};

TEST(RaceClockTextTest, MinutesAndSecondsAreNeverPadded) {
  // Minutes get one zero in front whatever their size, so 10 reads 010. Seconds lose their
  // fraction and are not wrapped here, so 59.99 reads 59 and 60 reads 60.
  const std::tuple<int, float, const char*> cases[] = {{0, 0.01f, "00 :0"},
                                                       {1, 5.5f, "01 :5"},
                                                       {10, 30.0f, "010 :30"},
                                                       {0, 59.99f, "00 :59"},
                                                       {0, 60.0f, "00 :60"}};
  for (auto [minutes, seconds, text] : cases) EXPECT_EQ(RaceClockText(minutes, seconds), text);
}

TEST(CountUpStepTest, StepsAreWholeAtLeastOneAndSoundForAnyFrameTime) {
  const float inf = INFINITY, nan = NAN;
  // The step is the target divided by the number of frames in the duration, cut to a whole number:
  // 1000 over 60 frames is 16.67, so 16. Values that give no usable step, such as a target that is
  // negative or not a number, fall back to one, so a count always moves on.
  const std::tuple<float, float, float, int> cases[] = {
      {100, 0.5f, 1 / 60.0f, 3},     // 100 / 30 frames
      {10, 0.5f, 1 / 60.0f, 1},      // below one counts by one
      {1000, 1.0f, 1 / 60.0f, 16},   // the step depends on the target alone
      {100, 0, 1 / 60.0f, INT_MAX},  // no duration: to the end at once
      {100, 0.5f, 0, 1},             // time stands still: one per frame
      {100, 0, 0, 1},                // 0 / 0
      {100, inf, 1 / 60.0f, 1},
      {nan, 1, 1 / 60.0f, 1},
      {-5, 1, 1 / 60.0f, 1}};
  for (auto [target, duration, frame, step] : cases)
    EXPECT_EQ(CountUpStep(target, duration, frame), step)
        << target << " " << duration << " " << frame;
}

TEST_F(RaceRulesTest, CountUpReachesItsTargetWhateverTheDurationOrFrameTime) {
  GameManager& race = Race();
  struct Case {
    const char* what;
    float duration, scale, target;
    int maxFrames;
  };
  // At 250 over 30 frames the step is 8, so 32 frames are needed and 40 allowed. With time frozen
  // the count moves by one per frame and takes about 30 frames to reach 30.
  for (Case c : {Case{"half a second", 0.5f, 1, 250, 40}, Case{"zero duration", 0, 1, 250, 3},
                 Case{"frozen time", 0.5f, 0, 30, 35}}) {
    SCOPED_TRACE(c.what);
    // Two cases share the target 250. Without this the text left by the first would end the second
    // one's loop before it had counted.
    race.RaceTimeWinText->SetText("unchanged");
    Time::SetScale(c.scale);
    race.StartRoutine(race.ShowCounterNumbers(0, 0, c.target, c.duration, race.RaceTimeWinText));
    int frames = 0;
    // The limit of 200 frames ends the loop if the count never arrives, and the check after it
    // then fails.
    while (race.RaceTimeWinText->text() != std::to_string(static_cast<int>(c.target)) &&
           frames < 200) {
      h.Frame();
      ++frames;
    }
    EXPECT_EQ(race.RaceTimeWinText->text(), std::to_string(static_cast<int>(c.target)));
    EXPECT_LE(frames, c.maxFrames);
  }
  // The last case leaves time frozen, and the scale is static, so it is put back before going on.
  Time::SetScale(1);
  // A target not above the start leaves the text alone.
  race.RaceTimeWinText->SetText("kept");
  race.StartRoutine(race.ShowCounterNumbers(0, 0, 0, 0.5f, race.RaceTimeWinText));
  h.Advance(0.2);
  EXPECT_EQ(race.RaceTimeWinText->text(), "kept");
}

TEST_F(RaceRulesTest, RaceClockRunsOnlyWhileRacingAndRollsOverAtSixty) {
  GameManager& race = Race();
  h.AdvanceTo(7.0);
  EXPECT_EQ(race.secondsCount, 0.0f);
  h.AdvanceTo(kGo);
  EXPECT_TRUE(race.isRacing);
  const float before = race.secondsCount;
  h.Advance(1.0);
  EXPECT_NEAR(race.secondsCount - before, 1.0f, 0.02f);
  EXPECT_EQ(race.timerText->text(), RaceClockText(0, race.secondsCount - 1 / 60.0f));

  // The next frame adds 1 / 60 s and reaches 60.007. That is shown as 60, then the seconds restart
  // at exactly zero, dropping the small remainder, and a minute is added.
  race.secondsCount = 59.99f;
  h.Frame();
  EXPECT_EQ(race.timerText->text(), "00 :60");  // written before the roll-over
  EXPECT_EQ(race.secondsCount, 0.0f);
  EXPECT_EQ(race.minuteCount, 1);

  // The minutes wrap in the same way: 60 is shown for one frame and then set to zero.
  race.minuteCount = 60;
  h.Frame();
  EXPECT_EQ(race.timerText->text(), "060 :0");
  EXPECT_EQ(race.minuteCount, 0);
}

TEST_F(RaceRulesTest, StuntClockCountsDownFromNinetyAndTimesOutWithTheTruckStopped) {
  GameManager& race = Racing(kStuntScene);
  // A tenth of a second has passed since the hand-over, so 89.9 is left, and the fraction is cut
  // off.
  EXPECT_EQ(race.timerText->text(), "89");
  // After 0.25 s the text already reads 0 with a quarter of a second left, and the race must go
  // on. It ends when the time itself runs out, not when the display first shows zero.
  race.secondsCountStunt = 0.5f;
  h.Advance(0.25);
  EXPECT_EQ(race.timerText->text(), "0");
  EXPECT_TRUE(race.isRacing);
  h.Advance(0.3);
  EXPECT_FALSE(race.isRacing);
  EXPECT_TRUE(race.StuntTimeOutPanel->ActiveFlag());
  EXPECT_FALSE(race.gamePlayPanel->ActiveFlag());
  EXPECT_FALSE(Player().Get<VehicleController>()->canControl);
  // The text is kept and compared a second later to show that the clock no longer runs behind the
  // panel.
  const std::string shown = race.timerText->text();
  h.Advance(1);
  EXPECT_EQ(race.timerText->text(), shown);  // the clock stopped

  race.GrantMoreStuntTime();  // what a watched ad on the time-out panel grants
  EXPECT_FALSE(race.StuntTimeOutPanel->ActiveFlag());
  EXPECT_TRUE(race.gamePlayPanel->ActiveFlag());
  EXPECT_TRUE(race.isRacing);
  EXPECT_TRUE(Player().Get<VehicleController>()->canControl);
  // The grant sets the clock to the full 90 s.
  EXPECT_EQ(race.secondsCountStunt, 90.0f);
}

TEST_F(RaceRulesTest, NitroDrainsInFiveSecondsLocksAndRechargesOverTwenty) {
  GameManager& race = Racing();
  Image& gauge = *race.nosButton;
  // The gauge holds five seconds. The checks at 4.9 s and 5.1 s put the lock between them.
  Input::SetKey(Key::Nitro, true);
  h.Advance(4.9);
  EXPECT_TRUE(gauge.acceptsTouches);
  h.Advance(0.2);
  EXPECT_FALSE(gauge.acceptsTouches);
  EXPECT_NEAR(gauge.fillAmount(), 0.0f, 0.01f);
  Input::SetKey(Key::Nitro, false);
  h.Advance(15.1);
  EXPECT_NEAR(gauge.fillAmount(), 1.0f, 0.01f);  // the picture is full after 15 s ...
  EXPECT_FALSE(gauge.acceptsTouches);            // ... the button unlocks at 20 s
  // That makes 19.8 s since the key was let go, so the button must still be locked. The next 0.3 s
  // take it past 20.
  h.Advance(4.7);
  EXPECT_FALSE(gauge.acceptsTouches);
  h.Advance(0.3);
  EXPECT_TRUE(gauge.acceptsTouches);
}

TEST_F(RaceRulesTest, NitroUsedInPartDoesNotRecharge) {
  GameManager& race = Racing();
  Input::SetKey(Key::Nitro, true);
  h.Advance(2.0);
  Input::SetKey(Key::Nitro, false);
  h.Advance(10);
  // Two of the five seconds are used, leaving 3, and 3 / 5 gives the 0.6 on the picture. Ten idle
  // seconds change neither, because recharging starts only from an empty gauge.
  EXPECT_NEAR(race.nosPressCount, 3.0f, 0.02f);
  EXPECT_NEAR(race.nosButton->fillAmount(), 0.6f, 0.01f);
}

TEST_F(RaceRulesTest, PauseFreezesTheRaceAndResumeCarriesOn) {
  GameManager& race = Racing();
  ASSERT_TRUE(h.Click("PauseButton"));
  EXPECT_EQ(Time::Scale(), 0.0f);
  EXPECT_TRUE(race.pausePanel->ActiveFlag());
  const float clock = race.secondsCount;
  // Nitro is held during the pause to show that it drains by game time: the count stays at its
  // full 5 while two seconds pass outside the race.
  Input::SetKey(Key::Nitro, true);
  h.Advance(2);
  EXPECT_EQ(race.secondsCount, clock);
  EXPECT_EQ(race.nosPressCount, 5.0f);
  Input::SetKey(Key::Nitro, false);
  ASSERT_TRUE(h.Click("ResumeButton"));
  EXPECT_EQ(Time::Scale(), 1.0f);
  EXPECT_FALSE(race.pausePanel->ActiveFlag());
  h.Advance(1);
  EXPECT_GT(race.secondsCount, clock + 0.9f);
}

// The window losing the focus pauses as the button does, but with a rewarded ad ready it shows
// none (the player pressed nothing); the pause panel waits for the player's return.
TEST_F(RaceRulesTest, LosingTheWindowsFocusPausesWithoutAnAd) {
  // These settings have to be in place before the services are created. They make an ad load
  // quickly, so one is ready by the hand-over. The assertion below matters because with no ad
  // ready, not showing one would prove nothing.
  adsdk::AdNetworkSettings quick;
  quick.fill = 1;
  quick.fail = 0;
  quick.latency = 0.5;
  adsdk::AdNetwork::Instance().Configure(quick);
  SetHouseAdsHost("https://127.0.0.1:1");
  CreatePersistentServices();
  GameManager& race = Racing();
  ASSERT_TRUE(AdsController::Instance && AdsController::Instance->IsRewardedAdLoaded());
  const float clock = race.secondsCount;
  Platform::SetHasFocus(false);
  h.Advance(1);
  EXPECT_EQ(Time::Scale(), 0.0f);
  EXPECT_TRUE(race.pausePanel->ActiveFlag());
  EXPECT_FALSE(race.isRacing);
  EXPECT_EQ(race.secondsCount, clock);
  EXPECT_FALSE(adsdk::AdNetwork::Instance().showing()) << "an ad the player did not ask for";
  // Coming back must not resume the race by itself; the player does that with the button.
  Platform::SetHasFocus(true);
  h.Advance(1);
  EXPECT_TRUE(race.pausePanel->ActiveFlag()) << "the race stays paused until resumed";
  ASSERT_TRUE(h.Click("ResumeButton"));
  EXPECT_EQ(Time::Scale(), 1.0f);
  // The pause button itself still shows the ready ad.
  ASSERT_TRUE(h.Click("PauseButton"));
  EXPECT_TRUE(adsdk::AdNetwork::Instance().showing());
  SetHouseAdsHost("");
}

TEST_F(RaceRulesTest, TheBackKeyPausesAndResumesLikeTheButtons) {
  GameManager& race = Racing();
  // One press lasts a single frame, so each press in this test is followed by a frame that handles
  // it.
  Input::PressKeyOnce(Key::Back);
  h.Frame();
  EXPECT_EQ(Time::Scale(), 0.0f);
  EXPECT_TRUE(race.pausePanel->ActiveFlag());
  // A card over the pause panel (an ad, say) keeps the key from reaching the button under it.
  SceneObject& card = h.scene().CreateObject("Card");
  // The card is drawn above the pause panel and covers the whole canvas, so the resume button
  // beneath cannot be reached, by touch or by this key.
  card.Add<Canvas>().drawOrder = 100;
  card.Add<UiBox>().size = {UiBox::kCanvasWidth, UiBox::kCanvasHeight, 0};
  card.Add<Image>();
  h.Frame();
  Input::PressKeyOnce(Key::Back);
  h.Frame();
  EXPECT_EQ(Time::Scale(), 0.0f) << "the covered resume button was pressed";
  card.SetActive(false);
  h.Frame();  // the key is up again
  Input::PressKeyOnce(Key::Back);
  h.Frame();
  EXPECT_EQ(Time::Scale(), 1.0f) << "the same key resumes, it does not pause again";
  EXPECT_FALSE(race.pausePanel->ActiveFlag());
  // On the results the key does nothing: neither button can be pressed there.
  race.gamePlayPanel->SetActive(false);
  h.Frame();
  Input::PressKeyOnce(Key::Back);
  h.Frame();
  EXPECT_EQ(Time::Scale(), 1.0f);
  EXPECT_FALSE(race.pausePanel->ActiveFlag());
}

TEST_F(RaceRulesTest, ResetPutsThePlayersTruckBackOnItsWheelsThreeUnitsUp) {
  Racing();
  SceneObject& truck = Player();
  // The pitch and roll are both far from level, so the reset has to clear each of them.
  truck.transform().SetRotation(Quaternion::FromEuler(20, 75, 170));  // on its roof
  const Vector3 at = truck.transform().position();
  LogCapture log;
  ASSERT_TRUE(h.Click("ResetButton"));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"outt", "out", "in"}));
  const Vector3 angles = truck.transform().rotation().EulerAngles();
  // Maps any angle from -360 to 360 into -180 to 180, so a small negative tilt reads as small:
  // 359.995 + 540 leaves 179.995 after fmod, which ends as -0.005.
  EXPECT_NEAR(std::fmod(angles.x + 540, 360) - 180, 0, 1e-2);
  EXPECT_NEAR(std::fmod(angles.z + 540, 360) - 180, 0, 1e-2);
  EXPECT_NEAR(truck.transform().position().y, at.y + 3, 1e-3);
  EXPECT_EQ(truck.Get<VehicleController>()->resetTimer, 0.0f);
}

// Counted from the crossing, the finish camera comes at once, the victory panel at about 5 s and
// the complete panel by 9.1 s. The coins arrive by 9.35 s. Each stage is checked close to its
// time, so a shifted delay fails.
TEST_F(RaceRulesTest, PlayerFirstWinsWithTheSequenceTimingsAndPaysOnce) {
  Prefs::WriteInt(prefs::kTotalCoins, 1000);
  GameManager& race = Racing();
  race.coinsCounter = 3;
  LogCapture log;
  Cross(Player());
  h.Advance(0.1);
  EXPECT_TRUE(log.Contains("Player Won"));
  EXPECT_TRUE(race.completeCamera->ActiveFlag());
  EXPECT_FALSE(race.mainCamera->ActiveFlag());
  EXPECT_FALSE(race.gamePlayPanel->ActiveFlag());
  EXPECT_TRUE(race.isRacing);  // the clock runs on until the victory panel
  EXPECT_FALSE(Player().Get<VehicleController>()->canControl);
  EXPECT_TRUE(Opponent().Get<VehicleController>()->canControl)
      << "the opponents drive on to the line";
  const double crossed = Time::GameSeconds();

  // Advances to a moment counted from the crossing. It takes the difference from the present game
  // time, so small overshoots of earlier steps do not add up.
  auto at = [&](double t) { h.Advance(crossed + t - Time::GameSeconds()); };
  at(4.9);
  EXPECT_FALSE(race.victoryPanel->ActiveFlag());
  at(5.1);
  EXPECT_TRUE(race.victoryPanel->ActiveFlag());
  EXPECT_FALSE(race.isRacing);
  at(9.1);
  EXPECT_TRUE(race.completePanel->ActiveFlag());
  EXPECT_FALSE(race.victoryPanel->ActiveFlag());
  // The panel is up but the wallet is not yet paid, so the payment is a separate, later step.
  EXPECT_EQ(Coins(), 1000);
  at(9.35);
  // Half the whole seconds, cut down, plus 60 for each minute. A win at 0 min 13.8 s gives 13 / 2
  // = 6.
  const int reward = static_cast<int>(race.secondsCount) / 2 + race.minuteCount * 60;
  const int paid = Coins() - 1000;
  // The payment is the time reward, the 3 coins picked up and a varying bonus of 100 to 149, so it
  // can only be checked as a range. The later checks use the amount actually paid.
  EXPECT_GE(paid, reward + 3 + 100);
  EXPECT_LE(paid, reward + 3 + 149);
  EXPECT_TRUE(GameManager::IsNextLevelRequested);
  EXPECT_EQ(Get(prefs::kCurrentLevel), 1);
  EXPECT_EQ(Get(prefs::ThemeFLevelKey(0)), 1);
  EXPECT_TRUE(log.Contains("Current Level: 1"));

  at(15);  // every line has counted up; the wallet was written once
  EXPECT_EQ(race.RaceTimeWinText->text(), std::to_string(reward));
  EXPECT_EQ(race.ColCoinWinText->text(), "3");
  // The lines on the panel must agree with the wallet: the subtotal is what was paid and the total
  // is the 1000 from before plus that.
  EXPECT_EQ(race.SubTotalWinText->text(), std::to_string(paid));
  EXPECT_EQ(race.TotalWinText->text(), std::to_string(1000 + paid));
  EXPECT_EQ(Coins(), 1000 + paid);

  // The result is already decided, so this crossing must not log a winner or pay again, but it
  // still takes control from the truck.
  Cross(Opponent());  // a later arrival only stops the trucks
  h.Advance(0.2);
  EXPECT_FALSE(log.Contains("AI WOn " + Opponent().name()));
  EXPECT_FALSE(Opponent().Get<VehicleController>()->canControl);
}

TEST_F(RaceRulesTest, OpponentFirstLosesChangesNoProgressAndPaysTheSmallerReward) {
  Prefs::WriteInt(prefs::kTotalCoins, 50);
  Prefs::WriteInt(prefs::kCurrentLevel, 2);
  Prefs::WriteInt(prefs::ThemeFLevelKey(0), 2);
  GameManager& race = Racing();
  // Fixing the clock makes the reward exact. Whole-number division of 7 by 4 gives 1, and two
  // minutes add 120, which makes 121.
  race.secondsCount = 7.9f;
  race.minuteCount = 2;
  LogCapture log;
  Cross(Opponent());
  h.Advance(0.1);
  EXPECT_TRUE(log.Contains("AI WOn " + Opponent().name()));
  EXPECT_TRUE(race.defeatPanel->ActiveFlag());
  EXPECT_FALSE(race.gamePlayPanel->ActiveFlag());
  for (auto* truck : FindAll<VehicleController>()) EXPECT_FALSE(truck->canControl);
  // The defeat panel comes with the crossing and the fail panel within 3.6 s of it, with the
  // payment shortly after. A loss moves faster than a win.
  h.Advance(3.5);
  EXPECT_TRUE(race.failPanel->ActiveFlag());
  h.Advance(0.3);
  EXPECT_EQ(Coins(), 50 + 121);  // 7 / 4 + 2 x 60, no coins
  h.Advance(5);
  // The 50 coins saved before plus the 121 paid.
  EXPECT_EQ(race.TotalLoseText->text(), "171");
  EXPECT_EQ(race.ColCoinLoseText->text(), "0");  // never written: the scene's own text
  EXPECT_EQ(Get(prefs::kCurrentLevel), 2);
  EXPECT_EQ(Get(prefs::ThemeFLevelKey(0)), 2);
  EXPECT_FALSE(GameManager::IsNextLevelRequested);

  Cross(Player());
  h.Advance(0.2);
  EXPECT_FALSE(log.Contains("Player Won"));
}

TEST_F(RaceRulesTest, FinishIgnoresBodiesThatAreNoTruck) {
  GameManager& race = Racing();
  // The crate has a shape and a body, so it can meet the finish line as a truck does, but it is no
  // vehicle. The finish must stay open for the trucks still to come.
  SceneObject& crate = h.scene().CreateObject("Crate");
  crate.Add<BoxShape>();
  crate.Add<RigidBody>().followsTransform = true;
  Cross(crate);
  h.Advance(0.2);
  SceneObject* finish = race.levelsArr[0]->Find("Finish");
  EXPECT_FALSE(finish->Get<endpoint>()->isLevelComplete);
  EXPECT_TRUE(race.gamePlayPanel->ActiveFlag());
}

// The saved progress: the current theme and level, the furthest level reached in that theme, and
// the furthest theme opened.
struct Progress {
  int theme, level, furthest, finalTheme;
};
struct ProgressCase {
  const char* what;
  Progress before;
  Progress after;
  int nextFurthest;  // the following theme's furthest level afterwards (-1: not checked)
  bool nextMap;
};

TEST_F(RaceRulesTest, WinningAdvancesLevelsAndThemesAndNeverLowersProgress) {
  // A win moves the current level on only when it was the furthest one, so racing level 2 again
  // with 5 reached leaves both numbers alone. Winning a theme's last level for the first time
  // moves to level 0 of the next theme, while the finished theme keeps its furthest level.
  const ProgressCase cases[] = {
      {"furthest level 3 of theme 0", {0, 3, 3, 0}, {0, 4, 4, 0}, -1, false},
      {"an earlier level raced again", {0, 2, 5, 0}, {0, 2, 5, 0}, -1, false},
      {"first win of theme 1's last level", {1, 9, 9, 1}, {2, 0, 9, 2}, 0, true},
      {"first win of theme 2's last level", {2, 4, 4, 2}, {3, 0, 4, 3}, 0, true},
      {"a stored level past the last counts as the last", {2, 6, 4, 2}, {3, 0, 4, 3}, 0, true},
      {"the last level of the last theme", {3, 4, 4, 3}, {3, 0, 4, 3}, -1, true},
      {"a completed theme's last level again", {0, 9, 9, 2}, {0, 9, 9, 2}, 6, false},
  };
  GameManager& race = Race();
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(c.what);
    Prefs::WriteInt(prefs::kCurrentTheme, c.before.theme);
    Prefs::WriteInt(prefs::kCurrentLevel, c.before.level);
    Prefs::WriteInt(prefs::ThemeFLevelKey(c.before.theme), c.before.furthest);
    Prefs::WriteInt(prefs::kFinalTheme, c.before.finalTheme);
    // Plants a 6 in the next theme so that a write can be seen. Opening that theme for the first
    // time must set it to 0, and replaying a finished theme must leave the 6. Theme 3 has no theme
    // after it.
    if (c.before.theme < 3) Prefs::WriteInt(prefs::ThemeFLevelKey(c.before.theme + 1), 6);
    // The flag is static and stays set after a case that raised it, so it is cleared for each one.
    GameManager::IsNextMapRequested = false;
    // Called directly on one race for all cases, since it works from the saved values just written
    // and not from the scene's level.
    race.EnableNextLevel();
    EXPECT_EQ(Get(prefs::kCurrentTheme), c.after.theme);
    EXPECT_EQ(Get(prefs::kCurrentLevel), c.after.level);
    EXPECT_EQ(Get(prefs::ThemeFLevelKey(c.before.theme)), c.after.furthest);
    EXPECT_EQ(Get(prefs::kFinalTheme), c.after.finalTheme);
    if (c.nextFurthest >= 0) {
      EXPECT_EQ(Get(prefs::ThemeFLevelKey(c.before.theme + 1)), c.nextFurthest);
    }
    EXPECT_EQ(GameManager::IsNextMapRequested, c.nextMap);
  }
}

// Restart undoes what the race's win raised, and nothing when the win raised nothing. Each case
// plays a sequence in the race scene: W a win's results, L a loss's, R restart (the scene
// reloads).
TEST_F(RaceRulesTest, RestartStepsBackOnlyWhatTheWinRaised) {
  // In the first row the win raises 3 to 4 and the restart brings it back to 3. For theme 0
  // completed, the first win opens theme 1, which stays open after the restart. The second win
  // raises nothing, so the second restart has nothing more to take back.
  const struct {
    const char* what;
    Progress before;
    const char* steps;
    Progress after;
  } cases[] = {
      {"after winning the furthest level 3", {0, 3, 3, 0}, "WR", {0, 3, 3, 0}},
      {"won, restarted, won and restarted again", {0, 3, 3, 0}, "WRWR", {0, 3, 3, 0}},
      {"after winning level 0", {0, 0, 0, 0}, "WR", {0, 0, 0, 0}},
      {"after winning an earlier level", {0, 2, 5, 0}, "WR", {0, 2, 5, 0}},
      {"after a loss", {0, 4, 4, 0}, "LR", {0, 4, 4, 0}},
      {"during the race", {1, 4, 4, 1}, "R", {1, 4, 4, 1}},
      {"a completed theme's last level won again", {0, 9, 9, 1}, "WR", {0, 9, 9, 1}},
      {"theme 0 completed, restarted, won again, restarted", {0, 9, 9, 0}, "WRWR", {0, 9, 9, 1}},
      {"the last theme's last level", {3, 4, 4, 3}, "WRWR", {3, 4, 4, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case from empty progress, so a furthest level saved for some theme by an earlier
    // case cannot affect this one.
    Prefs::EraseAll();
    Prefs::WriteInt(prefs::kCurrentTheme, c.before.theme);
    Prefs::WriteInt(prefs::kCurrentLevel, c.before.level);
    Prefs::WriteInt(prefs::ThemeFLevelKey(c.before.theme), c.before.furthest);
    Prefs::WriteInt(prefs::kFinalTheme, c.before.finalTheme);
    Race(kFirstThemeScene + c.before.theme);
    LogCapture log;
    for (const char* step = c.steps; *step; ++step) {
      // Looked up again for each step, because a restart reloads the scene and replaces the
      // manager.
      GameManager& race = *FindFirst<GameManager>();
      if (*step == 'W') race.ShowGameCompElements();
      if (*step == 'L') race.ShowGameFailElements();
      if (*step == 'R') {
        // A restart can come from the pause panel, where time is stopped. The scale has to be
        // normal again straight after the call, before the scene reloads.
        Time::SetScale(0);
        race.RestartRace();
        EXPECT_EQ(Time::Scale(), 1.0f);
        // Gives the reload time to finish. The scene must be that of the theme just raced, even
        // when the win had moved the saved theme on to the next one.
        h.Advance(5);
        EXPECT_EQ(h.scene().buildIndex(), kFirstThemeScene + c.before.theme);
      }
    }
    EXPECT_EQ(Get(prefs::kCurrentTheme), c.after.theme);
    EXPECT_EQ(Get(prefs::kCurrentLevel), c.after.level);
    EXPECT_EQ(Get(prefs::ThemeFLevelKey(c.before.theme)), c.after.furthest);
    EXPECT_EQ(Get(prefs::kFinalTheme), c.after.finalTheme);
    EXPECT_TRUE(log.Contains("Current Level Replay: " + std::to_string(c.after.level)));
  }
}

// The restart puts back the theme and level that were raced, but theme 2 stays open with its first
// level reached. The values are checked straight after the call, without waiting for the reload.
TEST_F(RaceRulesTest, RestartAfterCompletingAThemeRacesTheSameLevelAgainAndKeepsTheUnlock) {
  Prefs::WriteInt(prefs::kCurrentTheme, 1);
  Prefs::WriteInt(prefs::kCurrentLevel, 9);
  Prefs::WriteInt(prefs::ThemeFLevelKey(1), 9);
  Prefs::WriteInt(prefs::kFinalTheme, 1);
  GameManager& race = Race(kFirstThemeScene + 1);
  race.ShowGameCompElements();  // the win of theme 1's last level
  ASSERT_EQ(Get(prefs::kCurrentTheme), 2);
  race.RestartRace();
  EXPECT_EQ(Get(prefs::kCurrentTheme), 1);
  EXPECT_EQ(Get(prefs::kCurrentLevel), 9);
  EXPECT_EQ(Get(prefs::kFinalTheme), 2);
  EXPECT_EQ(Get(prefs::ThemeFLevelKey(1)), 9);
  EXPECT_EQ(Get(prefs::ThemeFLevelKey(2)), 0);
}

TEST_F(RaceRulesTest, HomeAndNextLevelLoadTheMenuWithTheFlagsTheMenuReads) {
  struct Case {
    const char* button;
    bool levelFlag, mapFlag;
  };
  for (Case c : {Case{"HomeButton", false, false}, Case{"NextLevelButton", true, true}}) {
    SCOPED_TRACE(c.button);
    GameManager& race = Racing();
    Cross(Player());
    // Written between the crossing and the results. The win reads the saved level only when the
    // results come, so this makes it count as the last level of the theme.
    Prefs::WriteInt(prefs::kCurrentLevel, 9);  // so the win completes theme 0
    Prefs::WriteInt(prefs::ThemeFLevelKey(0), 9);
    // Long enough for the complete panel, which is up about 9 s after the crossing, and for the
    // progress to be written.
    h.Advance(10);
    ASSERT_TRUE(race.completePanel->ActiveFlag());
    // Asserted so that the flag is known to be set before the click. A cleared flag after going
    // home then shows that the button cleared it.
    ASSERT_TRUE(GameManager::IsNextMapRequested);
    const bool home = std::string(c.button) == "HomeButton";
    if (home) Time::SetScale(0.4f);  // home puts the clock back to normal speed
    ASSERT_TRUE(h.Click(c.button));
    h.Advance(5);
    EXPECT_EQ(h.scene().buildIndex(), kMenuScene);
    EXPECT_EQ(Time::Scale(), 1.0f);
    // Going home clears both flags, so the menu opens plainly. The next-level button leaves them
    // set for the menu to act on.
    EXPECT_EQ(GameManager::IsNextLevelRequested, c.levelFlag);
    EXPECT_EQ(GameManager::IsNextMapRequested, c.mapFlag);
  }
}

TEST_F(RaceRulesTest, DoubleRewardAddsTwoHundredFiftyAndShowsTheNewTotal) {
  GameManager& race = Race();
  Prefs::WriteInt(prefs::kTotalCoins, 1000);
  race.GrantDoubleReward();
  // The wallet is paid at once, before the texts on the panel begin to count up.
  EXPECT_EQ(Coins(), 1250);
  // The bonus line counts up first and the total follows, so they are checked about a second
  // apart.
  h.Advance(2.1);
  EXPECT_EQ(race.RaceBonusWinText->text(), "250");
  h.Advance(1.1);
  EXPECT_EQ(race.TotalWinText->text(), "1250");
}

TEST_F(RaceRulesTest, WithoutALoadedRewardedAdTheDoubleRewardButtonIsHidden) {
  // This test creates no services and sets up no ad network, so no rewarded ad can be ready when
  // the race starts.
  GameManager& race = Race();
  EXPECT_FALSE(race.doubleRewardBtn->sceneObject().ActiveFlag());
}

}  // namespace
}  // namespace rr
