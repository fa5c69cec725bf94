// The menu scene as a player meets it, driven through the real scene builder.
#include <gtest/gtest.h>

#include <cmath>

#include "content/truck_model.h"
#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "menus/level_selection.h"
#include "menus/map_selection.h"
#include "menus/menu_manager.h"
#include "menus/player_choose.h"
#include "platform/audio/audio_mixer.h"
#include "platform/camera_rig/orbit_camera.h"
#include "platform/daily_reward/daily_reward_calendar.h"
#include "platform/render/mesh.h"
#include "platform/review/store_review.h"
#include "platform/services/log.h"
#include "platform/services/platform.h"
#include "platform/ui/widget_input.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/game_manager.h"
#include "scenes/game_content.h"
#include "scenes/garage_data.h"
#include "scenes/track_builder.h"
#include "scenes/truck_assembly.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

// Runs the real menu scene inside a test harness and checks it the way a player would see it:
// which panels are active, which animation state they are in, what the texts say and what has been
// saved. A test first writes the preferences and request flags that describe the player, then
// calls Open, then moves the clock and presses controls. That order matters because the scene
// reads this state as it starts up. Moments in a sequence are usually pinned by one check just
// before and one just after the expected time. The garage and settings fixtures further down build
// on this one and add the clicks that reach their panel.
class MenuSceneTest : public ::testing::Test {
 protected:
  // The request flags are statics and outlive a scene, so they are cleared on both sides of a
  // test. A flag left set would open the next menu on level or map selection instead of the main
  // menu.
  void SetUp() override {
    RegisterGameContent();
    GameManager::IsNextLevelRequested = false;
    GameManager::IsNextMapRequested = false;
  }
  void TearDown() override {
    GameManager::IsNextLevelRequested = false;
    GameManager::IsNextMapRequested = false;
    // Forced review errors are static too. Without this reset, the network error forced by one
    // test would silence the review request in a later one.
    StoreReview::ForceRequestError(ReviewErrorCode::NoError);
    StoreReview::ForceLaunchError(ReviewErrorCode::NoError);
  }
  // A saved nickname is what makes the menu treat the player as returning. Without one it opens
  // the profile panel instead of the main menu.
  void ReturningPlayer() { Prefs::WriteString(prefs::kNickname, "Ann"); }
  // May be called again within a test to start a new visit. AdvanceTo takes a time on the launch
  // clock, which goes on running across visits, so tests that reopen the menu use the relative
  // Advance after the first visit.
  void Open() { h.engine().StartScene(kMenuScene); }
  bool Shown(const std::string& panel) { return h.Active("Canvas/" + panel); }
  std::string State(const std::string& path) {
    // A missing animator becomes a readable string, so the comparison fails with a clear message
    // instead of dereferencing null.
    auto* animator = h.Get(path).Get<Animator>();
    return animator ? animator->currentState() : "<no animator>";
  }
  // Dereferences the lookup without a check, so the menu scene must be open.
  MenuManager& Menu() { return *FindMenuManager(); }
  // Screen panels and pop-ups that may be in front.
  std::vector<std::string> ShownPanels() {
    // Names come out in the order of the list below, not in drawing order, so an expected value
    // must follow the same order. NotSavingPanel is not in the list and has to be asked for with
    // Shown.
    std::vector<std::string> shown;
    for (const char* panel :
         {"MainMenuPanel", "MapSelectionPanel", "LevelSelectionPanel", "TruckSelectionPanel",
          "SettingsPanel", "UserProfilePanel", "DailyRewardPanel", "ExitPanel", "LoadingPanel",
          "TrucksUnlockNotifyPanel", "RewardPopup"})
      if (Shown(panel)) shown.push_back(panel);
    return shown;
  }
  using Panels = std::vector<std::string>;

  // Members are built in declaration order and destroyed in reverse, so the log capture starts
  // after the harness exists and ends before it goes away.
  test::Harness h;
  LogCapture log;
};

// The profile is due at 1.5 s, so 1.45 and 1.55 bracket it. Back is pressed once while the screen
// is still empty and five more times over the panel, because a player without a nickname must not
// get past it that way.
TEST_F(MenuSceneTest, FreshInstallShowsOnlyTheProfileAfterOneAndAHalfSecondsAndIgnoresBack) {
  Open();
  h.AdvanceTo(1.45);
  EXPECT_EQ(ShownPanels(), Panels{});
  Input::PressKeyOnce(Key::Back);
  h.AdvanceTo(1.55);
  EXPECT_EQ(ShownPanels(), Panels{"UserProfilePanel"});
  EXPECT_EQ(State("Canvas/UserProfilePanel"), "UserProfileIn");
  for (int i = 0; i < 5; ++i) {
    Input::PressKeyOnce(Key::Back);
    h.Frame();
  }
  // Three seconds is well past the 2 s at which a returning player gets the calendar.
  h.AdvanceTo(3);  // no calendar either
  EXPECT_EQ(ShownPanels(), Panels{"UserProfilePanel"});
  EXPECT_TRUE(log.Contains("in first time"));
  EXPECT_FALSE(log.Contains("in after time"));
  // The stage under the camera shows the selected truck (truck 0 on a fresh install).
  EXPECT_TRUE(h.Active("Stage/Player0"));
  // Checking a second truck as well shows that the stage picks one truck and doesn't simply leave
  // them standing together.
  EXPECT_FALSE(h.Active("Stage/Player1"));
  EXPECT_TRUE(h.Get("Stage/StageFloor").Get<MeshDrawer>()->mesh->Valid());
}

TEST_F(MenuSceneTest, AGameThatCannotSaveSaysSoOverTheMainMenuInsteadOfAskingForAProfile) {
  // The folder is declared before the store that uses it, so the store is closed first when the
  // test ends.
  test::TempDir dir;
  PrefStore other = PrefStore::Open(dir.str());  // another game holds the store
  ASSERT_TRUE(other.WriteString(prefs::kNickname, "Ann"));
  Prefs::Open(dir.str());
  // Guards the premise: if this store could save after all, the checks below would say nothing
  // about the notice.
  ASSERT_NE(Prefs::SaveProblem(), "");
  Open();
  h.AdvanceTo(0.6);
  EXPECT_EQ(ShownPanels(), Panels{"MainMenuPanel"});
  EXPECT_TRUE(Shown("NotSavingPanel"));
  // Only a part of the text is searched for, so the rest of the wording can change without
  // breaking the test.
  EXPECT_NE(h.TextOf("Canvas/NotSavingPanel/NotSavingText").find("Another Rig Rally"),
            std::string::npos);
  ASSERT_TRUE(h.Click("NotSavingCloseButton"));
  EXPECT_FALSE(Shown("NotSavingPanel"));

  // A store that saves shows no such notice.
  Prefs::UseInMemory();
  // The second visit starts with the clock already past 0.6 s, hence the relative Advance below.
  Open();
  h.Advance(0.6);
  EXPECT_FALSE(Shown("NotSavingPanel"));
}

TEST_F(MenuSceneTest, AnEmptyNicknameIsRefusedAndAConfirmedOneLeadsToTheMainMenu) {
  Open();
  h.AdvanceTo(1.6);
  ASSERT_TRUE(h.Click("ConfirmProfileButton"));
  // The refusal shows only as an animation on the field. Nothing is written, and the panel is
  // still there a second later.
  EXPECT_EQ(State("Canvas/UserProfilePanel/NicknameIF"), "EmptyNameAnim");
  EXPECT_FALSE(Prefs::Contains(prefs::kNickname));
  h.Advance(1);
  EXPECT_EQ(ShownPanels(), Panels{"UserProfilePanel"});

  // Blanks and any characters are kept exactly as typed, up to the field's 16 characters.
  const std::string typed = " Zoë 🚚 driver of the long road";
  ASSERT_TRUE(TypeIntoTextFieldNamed("NicknameIF", typed));
  // The limit counts characters, not bytes. The kept text is 16 characters long but takes 20
  // bytes, since the ë needs two and the truck four. A cut by bytes would come out shorter and
  // could split a character.
  const std::string kept = " Zoë 🚚 driver of";
  ASSERT_TRUE(h.Click("ConfirmProfileButton"));
  // Read straight after the click, before another frame runs, so the times below count from the
  // press itself.
  const double pressed = Time::SecondsSinceLaunch();
  // The name is saved at the press, before the panel has finished leaving.
  EXPECT_EQ(Prefs::ReadString(prefs::kNickname), kept);
  EXPECT_EQ(State("Canvas/UserProfilePanel"), "UserProfileOut");
  // The profile goes about 0.4 s after the press and the main menu comes about 0.5 s after it. The
  // three checks at 0.38, 0.42 and 0.52 fall before, between and after these two moments.
  h.AdvanceTo(pressed + 0.38);
  EXPECT_TRUE(Shown("UserProfilePanel"));
  h.AdvanceTo(pressed + 0.42);
  EXPECT_EQ(ShownPanels(), Panels{});  // the gap between the two panels
  h.AdvanceTo(pressed + 0.52);
  EXPECT_EQ(ShownPanels(), Panels{"MainMenuPanel"});
  EXPECT_EQ(State("Canvas/MainMenuPanel"), "MenuIn");
  EXPECT_EQ(h.TextOf("Canvas/MainMenuPanel/ProfileButton/NicknameTextMenu"), kept);
}

// The window's keyboard reaches the profile's nickname field through the field focus the menu
// gives it when the panel shows: no click needed, and the field's own limit holds.
TEST_F(MenuSceneTest, KeyboardTypingFillsTheNicknameFieldThatTheProfileFocuses) {
  Open();
  h.AdvanceTo(1.6);
  auto* field = h.Get("Canvas/UserProfilePanel/NicknameIF").Get<TextField>();
  // Everything below relies on this focus, because TypeText is given no target and goes to
  // whichever field holds it.
  ASSERT_EQ(WidgetInput::focused(), field);
  WidgetInput::TypeText("Zo\xc3\xab\t\x7f\x01");  // control characters are dropped
  WidgetInput::TypeText("\xff");                  // a broken byte arrives as U+FFFD
  // Four characters remain: Z, o, ë and the replacement character, whose three bytes stand in for
  // the one broken byte.
  EXPECT_EQ(field->text(), "Zo\xc3\xab\xef\xbf\xbd");
  // One backspace removes the whole replacement character, not just its last byte, which leaves
  // three characters.
  WidgetInput::Backspace();
  WidgetInput::TypeText(" the long road driver");
  // Three characters plus the first 13 of the typed text make 16, so the text stops inside the
  // word "road".
  EXPECT_EQ(field->text(), "Zo\xc3\xab the long roa") << "cut at 16 characters";
  WidgetInput::Backspace();
  ASSERT_TRUE(h.Click("ConfirmProfileButton"));
  // The backspace above took the count from 16 to 15, and the confirmed name is exactly what the
  // field then held.
  EXPECT_EQ(Prefs::ReadString(prefs::kNickname), "Zo\xc3\xab the long ro");
  h.Advance(1);
  EXPECT_EQ(WidgetInput::focused(), nullptr) << "the hidden field gives the keyboard back";
  // With no field focused, a typed letter must go nowhere. If the hidden field still listened, it
  // would change a name that is already confirmed.
  WidgetInput::TypeText("x");
  EXPECT_EQ(field->text(), "Zo\xc3\xab the long ro");
}

// The calendar's 2 s run from the opening of the scene and don't depend on the panel in front. The
// player moves on to map selection at 1 s, and the calendar still comes up over it on time.
TEST_F(MenuSceneTest, ReturningPlayerGetsTheMainMenuAtHalfASecondAndTheCalendarAtTwo) {
  ReturningPlayer();
  Open();
  h.AdvanceTo(0.45);
  EXPECT_EQ(ShownPanels(), Panels{});
  h.AdvanceTo(0.55);
  EXPECT_EQ(ShownPanels(), Panels{"MainMenuPanel"});
  EXPECT_TRUE(log.Contains("in after time"));

  h.AdvanceTo(1.0);
  ASSERT_TRUE(h.Click("PlayButton"));
  EXPECT_TRUE(log.Contains("Play Clicked"));
  EXPECT_EQ(State("Canvas/MainMenuPanel"), "MenuOut");
  // 0.42 s after the press the main menu has already given way to map selection.
  h.AdvanceTo(1.42);
  EXPECT_EQ(ShownPanels(), Panels{"MapSelectionPanel"});
  EXPECT_EQ(State("Canvas/MapSelectionPanel"), "MapSelectIn");
  h.AdvanceTo(1.95);
  EXPECT_FALSE(Shown("DailyRewardPanel"));
  h.AdvanceTo(2.05);
  // The extra parentheses keep the comma inside the braces from being read as a separator of macro
  // arguments.
  EXPECT_EQ(ShownPanels(), (Panels{"MapSelectionPanel", "DailyRewardPanel"}));
}

// A tap where the player sees a button reaches that button: nothing shown lies over it.
TEST_F(MenuSceneTest, TapsOnTheShownButtonsReachThem) {
  ReturningPlayer();
  Open();
  // Unlike h.Click, which is given a button's name, this supplies only a position, so whatever
  // lies on top there receives the press. That is how a panel covering a button would be caught.
  auto tap = [&](const std::string& path) {
    const auto area = h.Get(path).Get<UiBox>()->CanvasRect();
    // Aims at the centre of the box: one starting at x 100 with width 40 is tapped at x 120.
    const Vector3 at{area.x + area.width / 2, area.y + area.height / 2, 0};
    // Press and release each get a frame of their own, so the input code sees the pointer go down
    // and then up.
    Input::SetPointer(at, true);
    h.Frame();
    Input::SetPointer(at, false);
    h.Frame();
  };
  h.AdvanceTo(0.6);
  tap("Canvas/MainMenuPanel/PlayButton");
  h.Advance(0.5);
  ASSERT_EQ(ShownPanels(), Panels{"MapSelectionPanel"});
  tap("Canvas/MapSelectionPanel/Theme0Button");
  h.AdvanceTo(2.2);  // level selection, and the calendar over it
  ASSERT_EQ(ShownPanels(), (Panels{"LevelSelectionPanel", "DailyRewardPanel"}));
  tap("Canvas/DailyRewardPanel/CalendarCloseX");
  // The tap on the close cross must end at the calendar. Had it gone through to the panel below, a
  // level might have started loading.
  EXPECT_EQ(ShownPanels(), Panels{"LevelSelectionPanel"});
  tap("Canvas/LevelSelectionPanel/Theme0Levels/Level1");
  EXPECT_TRUE(Shown("LoadingPanel"));
}

// The second case sets both flags and expects map selection, so the map request wins over the
// level request.
TEST_F(MenuSceneTest, AWonRaceOpensLevelOrMapSelectionWithoutTheCalendar) {
  struct Case {
    bool nextLevel, nextMap;
    const char* panel;
    const char* state;
  };
  for (Case c : {Case{true, false, "LevelSelectionPanel", "LevelSelectIn"},
                 Case{true, true, "MapSelectionPanel", "MapSelectIn"}}) {
    SCOPED_TRACE(c.panel);
    ReturningPlayer();
    GameManager::IsNextLevelRequested = c.nextLevel;
    GameManager::IsNextMapRequested = c.nextMap;
    Open();
    h.Advance(0.45);
    EXPECT_EQ(ShownPanels(), Panels{});
    // Brings the visit to 2.95 s, past the 2 s at which the calendar would show on an ordinary
    // visit, so its absence means something.
    h.Advance(2.5);
    EXPECT_EQ(ShownPanels(), Panels{c.panel});
    EXPECT_EQ(State("Canvas/" + std::string(c.panel)), c.state);
  }
}

// Both answers are tried in turn: "no" closes the question and leaves the quit request unset, and
// the next back press can ask again.
TEST_F(MenuSceneTest, BackKeyOnTheMainMenuAsksBeforeQuitting) {
  ReturningPlayer();
  Open();
  h.AdvanceTo(0.6);
  Input::PressKeyOnce(Key::Back);
  h.Frame();
  EXPECT_TRUE(Shown("ExitPanel"));
  ASSERT_TRUE(h.Click("NoExitButton"));
  EXPECT_FALSE(Shown("ExitPanel"));
  EXPECT_FALSE(Platform::quitRequested());
  Input::PressKeyOnce(Key::Back);
  h.Frame();
  ASSERT_TRUE(h.Click("YesExitButton"));
  EXPECT_TRUE(Platform::quitRequested());
}

// The platform's own popups take the back key first, the one on top first: the reward pop-up,
// then the calendar behind it, the rate-us note; only then does the menu ask about quitting.
TEST_F(MenuSceneTest, TheBackKeyClosesThePlatformPopupsBeforeTheMenuSeesIt) {
  // The second frame follows the one that handled the press, so a press passed on to the menu a
  // frame late would also show up in the checks.
  auto back = [&] {
    Input::PressKeyOnce(Key::Back);
    h.Frame();
    h.Frame();
  };
  ReturningPlayer();
  Open();
  // Past the calendar's 2 s, and claiming then stacks the reward pop-up on top of it, which gives
  // two layers to close.
  h.AdvanceTo(2.5);  // the calendar comes up over the main menu
  ASSERT_TRUE(Shown("DailyRewardPanel"));
  ASSERT_TRUE(h.Click("ClaimButton"));
  h.Frame();
  ASSERT_TRUE(Shown("RewardPopup"));

  back();
  EXPECT_FALSE(Shown("RewardPopup"));
  EXPECT_TRUE(Shown("DailyRewardPanel"));
  back();
  EXPECT_FALSE(Shown("DailyRewardPanel"));
  // Two presses have closed two pop-ups. The exit question staying away shows that neither press
  // also reached the menu.
  EXPECT_FALSE(Shown("ExitPanel"));

  StoreReview review;
  // The request is answered over time, so a frame runs before its result is read and handed to
  // ShowReview.
  auto request = review.RequestReview();
  h.Frame();
  review.ShowReview(request->GetResult());
  h.Frame();
  ASSERT_TRUE(h.Active("RateUsNote"));
  // Held down over several frames, one press closes one popup.
  Input::SetKey(Key::Back, true);
  // The key stays down for 0.2 s, several frames. If each of those frames counted as a press, the
  // note would close and the exit question would open right behind it.
  h.Advance(0.2);
  Input::SetKey(Key::Back, false);
  h.Frame();
  EXPECT_FALSE(h.Active("RateUsNote"));
  EXPECT_FALSE(Shown("ExitPanel"));

  back();
  EXPECT_TRUE(Shown("ExitPanel")) << "no popup left: the menu's own back handling";
}

// The saved number is the index of the last open theme, so one more than that are open: 1 opens
// themes 0 and 1, and 3 opens four. A missing key counts as 0 and opens only the first.
TEST_F(MenuSceneTest, ThemesOpenUpToTheFinalThemeAndTheFrontierPulses) {
  struct Case {
    int finalTheme;  // -1: key absent
    int open;
  };
  for (Case c : {Case{-1, 1}, Case{1, 2}, Case{3, 4}}) {
    SCOPED_TRACE(c.finalTheme);
    ReturningPlayer();
    if (c.finalTheme >= 0) Prefs::WriteInt(prefs::kFinalTheme, c.finalTheme);
    // With both flags set the menu opens straight on map selection, so no clicks are needed to get
    // there.
    GameManager::IsNextLevelRequested = GameManager::IsNextMapRequested = true;
    Open();
    h.Advance(0.6);
    ASSERT_TRUE(Shown("MapSelectionPanel"));
    for (int t = 0; t < 4; ++t) {
      const std::string button = "Canvas/MapSelectionPanel/Theme" + std::to_string(t) + "Button";
      // The button and its lock picture must agree: a theme below the open count can be pressed
      // and shows no lock, and the others are the reverse.
      EXPECT_EQ(h.Get(button).Get<Button>()->interactable, t < c.open) << t;
      EXPECT_EQ(h.Active(button + "/Theme" + std::to_string(t) + "Lock"), t >= c.open) << t;
    }
    // White toward gray by the ping-pong of game time with length 0.5.
    const std::string frontier =
        "Canvas/MapSelectionPanel/Theme" + std::to_string(c.open - 1) + "Button";
    // The expected colour is worked out from the clock as it stands after the last frame. No time
    // may pass between that frame and this reading, or the two would drift apart.
    const float p = PingPong(static_cast<float>(Time::GameSeconds()), 0.5f);
    const Color shown = h.Get(frontier).Get<Image>()->color;
    // With p running between 0 and 0.5, the channel moves between 1 and 0.75. Alpha stays at 1, so
    // the button darkens but doesn't fade.
    EXPECT_NEAR(shown.r, 1 - 0.5f * p, 1e-5);
    EXPECT_FLOAT_EQ(shown.a, 1);
    // Clears the saved theme so the next case starts from nothing. ReturningPlayer puts the
    // nickname back at the top of the loop.
    Prefs::EraseAll();
  }
  // Fixed points of the wave: 0.25 is still on the way up, while 0.75 is 0.25 past the turn at 0.5
  // and so is back at 0.25. At the top of a wave of length 0.5 the colour is 1 - 0.5 * 0.5 = 0.75,
  // and with length 1 it falls to 0.5.
  EXPECT_FLOAT_EQ(PingPong(0.25f, 0.5f), 0.25f);
  EXPECT_FLOAT_EQ(PingPong(0.75f, 0.5f), 0.25f);
  EXPECT_FLOAT_EQ(PulseColor(PingPong(0.5f, 0.5f)).g, 0.75f);
  EXPECT_FLOAT_EQ(PulseColor(PingPong(1.0f, 1.0f)).b, 0.5f);
}

TEST_F(MenuSceneTest, PickingAThemeShowsItsLevelsLockedFromSavedProgress) {
  ReturningPlayer();
  Prefs::WriteInt(prefs::kFinalTheme, 1);
  // Levels are saved counting from 0, while the buttons count from 1. A saved 3 therefore opens
  // buttons 1 to 4.
  Prefs::WriteInt(prefs::ThemeFLevelKey(1), 3);
  GameManager::IsNextLevelRequested = GameManager::IsNextMapRequested = true;
  Open();
  h.AdvanceTo(0.6);
  ASSERT_TRUE(h.Click("Theme1Button"));
  // The choice is saved at the press, while the map panel is still on screen. The -1 default would
  // reveal a key that was not written.
  EXPECT_EQ(Prefs::ReadInt(prefs::kCurrentTheme, -1), 1);
  // The change of panels falls between 0.48 s and 0.72 s after the press.
  h.AdvanceTo(0.6 + 0.48);
  EXPECT_TRUE(Shown("MapSelectionPanel"));
  h.AdvanceTo(0.6 + 0.72);
  EXPECT_EQ(ShownPanels(), Panels{"LevelSelectionPanel"});
  // Theme 1 is the castle: the name must match the race scene it loads.
  EXPECT_EQ(h.TextOf("Canvas/LevelSelectionPanel/ThemeNameText"), "CASTLE");
  EXPECT_TRUE(log.Contains("Selected Theme 1"));
  EXPECT_FALSE(h.Active("Canvas/LevelSelectionPanel/Theme0Levels"));
  for (int level = 1; level <= 10; ++level) {
    const std::string path =
        "Canvas/LevelSelectionPanel/Theme1Levels/Level" + std::to_string(level);
    const bool open = level <= 4;
    EXPECT_EQ(h.Get(path).Get<Button>()->interactable, open) << level;
    // A locked level hides its number, so the text is compared only for open levels.
    EXPECT_EQ(h.Active(path + "/Text"), open) << level;
    if (open) {
      EXPECT_EQ(h.TextOf(path + "/Text"), std::to_string(level));
    }
  }
  h.Frame();
  const float p = PingPong(static_cast<float>(Time::GameSeconds()), 1.0f);
  // The newest open level pulses with length 1, twice that of the themes, so its channel goes down
  // to 0.5. The locked level after it stays plain white.
  EXPECT_NEAR(h.Get("Canvas/LevelSelectionPanel/Theme1Levels/Level4").Get<Image>()->color.g,
              1 - 0.5f * p, 1e-5);
  EXPECT_FLOAT_EQ(h.Get("Canvas/LevelSelectionPanel/Theme1Levels/Level5").Get<Image>()->color.g, 1);
}

TEST_F(MenuSceneTest, OpenLevelsShowTheirBestTimeAndTheMedalFromTheLevelsParTimes) {
  ReturningPlayer();
  // A saved 3 opens levels 1 to 4. No current theme is saved, and the levels shown are then those
  // of theme 0.
  Prefs::WriteInt(prefs::ThemeFLevelKey(0), 3);
  const ParTimes par = LevelParTimes(0, 0);
  ASSERT_GT(par.gold, 0);
  // Level 1 on gold, level 2 just over silver (bronze), level 3 not won, level 5 locked with
  // a time saved by hand.
  Prefs::WriteInt(prefs::BestTimeKey(0, 0), static_cast<int>(par.gold * 1000));
  const ParTimes second = LevelParTimes(0, 1);
  // One millisecond over silver is the closest miss that can be stored, which puts the edge
  // between silver and bronze under test.
  Prefs::WriteInt(prefs::BestTimeKey(0, 1), static_cast<int>(second.silver * 1000) + 1);
  Prefs::WriteInt(prefs::BestTimeKey(0, 4), 20000);
  GameManager::IsNextLevelRequested = true;
  Open();
  h.AdvanceTo(0.7);
  ASSERT_TRUE(Shown("LevelSelectionPanel"));
  const std::string levels = "Canvas/LevelSelectionPanel/Theme0Levels/Level";
  EXPECT_EQ(h.TextOf(levels + "1/BestTime"), RaceTimeText(par.gold));
  ASSERT_TRUE(h.Active(levels + "1/Medal"));
  // One colour channel is compared for each medal: blue for gold here, red for bronze below.
  EXPECT_EQ(h.Get(levels + "1/Medal").Get<Image>()->color.b, MedalColor(Medal::Gold).b);
  ASSERT_TRUE(h.Active(levels + "2/Medal"));
  EXPECT_EQ(h.Get(levels + "2/Medal").Get<Image>()->color.r, MedalColor(Medal::Bronze).r);
  EXPECT_FALSE(h.Active(levels + "3/BestTime"));
  EXPECT_FALSE(h.Active(levels + "3/Medal"));
  EXPECT_FALSE(h.Active(levels + "5/BestTime")) << "a locked level shows nothing";
  EXPECT_FALSE(h.Active(levels + "5/Medal"));
}

TEST_F(MenuSceneTest, ALevelButtonLoadsItsThemeSceneBehindTheLoadingBar) {
  ReturningPlayer();
  Prefs::WriteInt(prefs::kCurrentTheme, 2);
  // Opens levels 1 to 5, so button 3 can be pressed without being the newest one.
  Prefs::WriteInt(prefs::ThemeFLevelKey(2), 4);
  GameManager::IsNextLevelRequested = true;
  Open();
  h.AdvanceTo(0.6);
  ASSERT_TRUE(h.Click("Level3"));
  EXPECT_TRUE(Shown("LoadingPanel"));
  // Button 3 was pressed, yet 0 is saved because no race had been started before. The second visit
  // at the end presses the same button and gets 2, its own index.
  EXPECT_EQ(Prefs::ReadInt(prefs::kCurrentLevel, -1), 0);  // the very first race is level 0
  h.AdvanceTo(0.6 + 4.0);
  EXPECT_EQ(h.scene().buildIndex(), kMenuScene);  // the bar takes its 4 s
  h.AdvanceTo(0.6 + 4.3);
  // Theme scenes follow one another by index, so theme 2 is two after the first. The check comes
  // 0.3 s after the bar is full, to leave time for the change of scene.
  EXPECT_EQ(h.scene().buildIndex(), kFirstThemeScene + 2);

  GameManager::IsNextLevelRequested = true;
  Open();
  h.Advance(0.6);
  ASSERT_TRUE(h.Click("Level3"));
  EXPECT_EQ(Prefs::ReadInt(prefs::kCurrentLevel, -1), 2);
}

// The stunt map uses the same 4 s loading bar but belongs to no theme, so the saved theme must
// still be 1 after its scene has loaded.
TEST_F(MenuSceneTest, TheStuntMapLoadsSceneSixAndLeavesTheThemeAlone) {
  ReturningPlayer();
  Prefs::WriteInt(prefs::kCurrentTheme, 1);
  GameManager::IsNextLevelRequested = GameManager::IsNextMapRequested = true;
  Open();
  h.AdvanceTo(0.6);
  ASSERT_TRUE(h.Click("StuntMapButton"));
  EXPECT_TRUE(Shown("LoadingPanel"));
  h.Advance(4.3);
  EXPECT_EQ(h.scene().buildIndex(), kStuntScene);
  EXPECT_EQ(Prefs::ReadInt(prefs::kCurrentTheme, -1), 1);
}

// Thirteen visits run from a saved count of 0 to 12, which covers the numbers on both sides of 2,
// 6 and 11. The count is raised before it is compared, so a saved 1 is the one that asks.
TEST_F(MenuSceneTest, OnlyTheSecondSixthAndEleventhVisitAskForAReview) {
  for (int before = 0; before <= 12; ++before) {
    SCOPED_TRACE(before);
    // The fixture's own log collects lines from the whole test. A capture per visit keeps an
    // earlier request from counting for a later visit.
    LogCapture visit;
    ReturningPlayer();
    Prefs::WriteInt(prefs::kMissionCount, before);
    GameManager::IsNextLevelRequested = true;
    // The launch count is static and keeps growing, so only the difference made by this visit is
    // compared.
    const int launches = StoreReview::launchCount();
    Open();
    h.Advance(0.7);
    EXPECT_EQ(Prefs::ReadInt(prefs::kMissionCount, -1), before + 1);
    const bool asks = before + 1 == 2 || before + 1 == 6 || before + 1 == 11;
    EXPECT_EQ(visit.Contains("In-App Review Called"), asks);
    EXPECT_EQ(StoreReview::launchCount() - launches, asks ? 1 : 0);
    EXPECT_EQ(h.Find("RateUsNote") != nullptr, asks);
  }
}

TEST_F(MenuSceneTest, AFailedReviewRequestEndsTheSequenceSilently) {
  ReturningPlayer();
  // A saved 1 makes this the second visit, one that asks. Without it the test would pass with no
  // request made at all.
  Prefs::WriteInt(prefs::kMissionCount, 1);
  GameManager::IsNextLevelRequested = true;
  // Must be set before the scene opens, since the request goes out while level selection starts
  // up.
  StoreReview::ForceRequestError(ReviewErrorCode::NetworkError);
  const int launches = StoreReview::launchCount();
  Open();
  h.Advance(1);
  EXPECT_TRUE(log.Contains("In-App Review Called"));
  EXPECT_EQ(StoreReview::launchCount(), launches);
  EXPECT_EQ(h.Find("RateUsNote"), nullptr);
  auto* levels = FindFirst<LevelSelection>();
  // A failed request must leave no review info behind. Neither a launch nor a note may follow it.
  EXPECT_FALSE(levels->_playReviewInfo.has_value());
}

// The cases sit on the price edges. With third - 1 coins and trucks 0 and 1 owned, the next truck
// is one coin too dear and nothing shows; with only truck 0 owned, the same coins name truck 1.
// One coin short of truck 1 shows nothing. With no ownership records at all, even truck 0 counts
// as locked and is named.
TEST_F(MenuSceneTest, TheUnlockNoticeNamesTheCheapestLockedTruckTheWalletCovers) {
  struct Case {
    int coins;
    std::vector<int> owned;
    int named;  // -1: no notice
  };
  const int second = kGarageTrucks[1].price, third = kGarageTrucks[2].price;
  for (const Case& c : {Case{third - 1, {0, 1}, -1}, Case{third - 1, {0}, 1},
                        Case{second - 1, {0}, -1}, Case{100, {}, 0}}) {
    SCOPED_TRACE(c.coins);
    ReturningPlayer();
    Prefs::WriteInt(prefs::kTotalCoins, c.coins);
    for (int i : c.owned) Prefs::WriteInt(prefs::PlayerStatusKey(i), 1);
    GameManager::IsNextLevelRequested = true;
    Open();
    // Level selection opens at 0.5 s and the notice follows a little over 3 s later, so it is
    // still absent at 3.55 s and present at 3.65 s.
    h.Advance(0.5 + 3.05);
    EXPECT_FALSE(Shown("TrucksUnlockNotifyPanel"));
    h.Advance(0.1);
    EXPECT_EQ(Shown("TrucksUnlockNotifyPanel"), c.named >= 0);
    if (c.named >= 0) {
      auto* picture = h.Get("Canvas/TrucksUnlockNotifyPanel/TruckImgHolder").Get<Image>();
      // The picture is compared by sprite, taken from the same array by truck index, so the
      // array's order must match the garage's.
      EXPECT_EQ(picture->sprite, FindFirst<LevelSelection>()->TrucksImgsArr[c.named]);
      EXPECT_EQ(State("Canvas/TrucksUnlockNotifyPanel"), "UnlockTruckNotifyIn");
      // The shortcut to the garage hides the notice at once and leaves the camera as it was.
      ASSERT_TRUE(h.Click("NotifyGarageButton"));
      EXPECT_FALSE(Shown("TrucksUnlockNotifyPanel"));
      h.Advance(0.75);
      EXPECT_EQ(ShownPanels(), Panels{"TruckSelectionPanel"});
      // Entering the garage from the main menu turns zoom on, as the garage tests below show. This
      // shortcut does not.
      EXPECT_FALSE(Menu().orbitController()->zoomEnabled);
    }
    Prefs::EraseAll();
  }
}

TEST_F(MenuSceneTest, TheUnlockNoticePicturesAreInTheGaragesColours) {
  ReturningPlayer();
  GameManager::IsNextLevelRequested = true;  // the menu opens on level selection
  Open();
  h.Advance(1);
  auto* levels = FindFirst<LevelSelection>();
  ASSERT_NE(levels, nullptr);
  const auto& pictures = levels->TrucksImgsArr;
  // Must hold before the loop, which indexes the pictures by truck number.
  ASSERT_EQ(pictures.size(), static_cast<std::size_t>(kTruckCount));
  for (int i = 0; i < kTruckCount; ++i) {
    SCOPED_TRACE(i);
    const Texture& t = *pictures[static_cast<std::size_t>(i)]->texture;
    // Samples one pixel of the cab, in row 30 and column 88, at four bytes per pixel. In a picture
    // 128 pixels wide that is byte (30 * 128 + 88) * 4 = 15712. A picture that moves the cab away
    // from this spot needs new coordinates here.
    const std::uint8_t* cab = &t.rgba[static_cast<std::size_t>((30 * t.width + 88) * 4)];
    const Color paint = PaintOf(i);  // what the garage's model wears
    // Paint channels run from 0 to 1 and the picture's bytes from 0 to 255. The tolerance of 1.5
    // absorbs the rounding to bytes.
    EXPECT_NEAR(cab[0], paint.r * 255, 1.5);
    EXPECT_NEAR(cab[1], paint.g * 255, 1.5);
    EXPECT_NEAR(cab[2], paint.b * 255, 1.5);
  }
}

// Adds the way into the garage through its main menu button. Coins and ownership have to be saved
// before OpenGarage is called, since it opens the scene.
class GarageTest : public MenuSceneTest {
 protected:
  // Steps by relative times, so a test can call it once per loop pass. It uses EXPECT because the
  // ASSERT macros return without a value and can't stand in a function that returns one. The
  // reference belongs to the scene just opened and is stale after the next Open.
  PlayerChoose& OpenGarage() {
    ReturningPlayer();
    Open();
    h.Advance(0.6);
    EXPECT_TRUE(h.Click("GarageButton"));
    h.Advance(0.45);
    EXPECT_EQ(ShownPanels(), Panels{"TruckSelectionPanel"});
    return *FindFirst<PlayerChoose>();
  }
  std::string Name() { return h.TextOf("Canvas/TruckSelectionPanel/NameText"); }
  // True only if all four widgets agree that the truck is owned. False also covers a mixture, such
  // as both buttons showing at once, so it does not prove a properly locked display.
  bool Owned() {
    return Shown("TruckSelectionPanel/EquipBtn") && Shown("TruckSelectionPanel/UnlockedText") &&
           !Shown("TruckSelectionPanel/UnlockBtn") && !Shown("TruckSelectionPanel/LockedText");
  }
};

TEST_F(GarageTest, FirstStartWritesOneOwnershipRecordPerTruck) {
  OpenGarage();
  // The -1 default tells a missing record from a written 0. Truck 0 is recorded as owned from the
  // start and the others as locked.
  for (int i = 0; i < kTruckCount; ++i)
    EXPECT_EQ(Prefs::ReadInt(prefs::PlayerStatusKey(i), -1), i == 0 ? 1 : 0) << i;
  // One line is logged per truck, truck 0 included, although that one is recorded as owned.
  EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), "first time locked"), kTruckCount);
  EXPECT_EQ(Name(), kGarageTrucks[0].name);
  EXPECT_EQ(h.TextOf("Canvas/TruckSelectionPanel/LockedText/PriceTag/PriceText"), "0");
  EXPECT_TRUE(Owned());
  // The garage lets the player turn and zoom around the truck.
  OrbitCamera& orbit = *Menu().orbitController();
  EXPECT_TRUE(orbit.zoomEnabled);
  EXPECT_FALSE(orbit.limitXAxis);
  EXPECT_FALSE(orbit.limitYAxis);
}

// Left from truck 0 leads to the last truck, which is number 5 on the stage, and right from there
// leads back to 0. Both ends of the wrap are covered by the first two clicks.
TEST_F(GarageTest, BrowsingWrapsAroundAndWritesNothing) {
  PlayerChoose& garage = OpenGarage();
  ASSERT_TRUE(h.Click("LeftButton"));
  EXPECT_EQ(garage.shownTruck(), kTruckCount - 1);
  EXPECT_EQ(Name(), kGarageTrucks[kTruckCount - 1].name);
  EXPECT_EQ(h.TextOf("Canvas/TruckSelectionPanel/LockedText/PriceTag/PriceText"),
            std::to_string(kGarageTrucks[kTruckCount - 1].price));
  EXPECT_FALSE(Owned());
  EXPECT_TRUE(h.Active("Stage/Player5"));
  EXPECT_FALSE(h.Active("Stage/Player0"));
  ASSERT_TRUE(h.Click("RightButton"));
  EXPECT_EQ(garage.shownTruck(), 0);
  ASSERT_TRUE(h.Click("RightButton"));
  EXPECT_EQ(garage.shownTruck(), 1);
  EXPECT_EQ(Prefs::ReadInt(prefs::kSelectedTruck, -1), -1);  // never written by browsing
  // The kick drops the shown truck onto the turntable, and it comes to rest standing on it.
  h.Advance(1.5);
  // The range is loose on purpose: below it the truck would have fallen through the turntable, and
  // above it the truck would still be in the air.
  const float y = h.Get("Stage/Player1").transform().position().y;
  EXPECT_GT(y, 0.1f);
  EXPECT_LT(y, 1.5f);
  // Looking at a locked truck must leave its record at 0.
  for (int i = 0; i < kTruckCount; ++i)
    EXPECT_EQ(Prefs::ReadInt(prefs::PlayerStatusKey(i), -1), i == 0 ? 1 : 0);
}

// Three bars per truck, from the builds the trucks drive with: each later truck is faster,
// pulls harder and grips better, and the bars follow the shown truck.
TEST_F(GarageTest, TheBarsShowEachTrucksSpeedAccelerationAndHandling) {
  OpenGarage();
  auto fill = [&](const char* bar) {
    return h.Get(std::string("Canvas/TruckSelectionPanel/TruckBars/") + bar)
        .Get<Image>()
        ->fillAmount();
  };
  // Starting from zero means the first truck also needs more than 0.05 in each bar.
  float before[3] = {0, 0, 0};
  for (int i = 0; i < kTruckCount; ++i) {
    SCOPED_TRACE(i);
    const float now[3] = {fill("SpeedBar"), fill("AccelerationBar"), fill("HandlingBar")};
    const GarageBars bars = GarageBarsOf(i);
    // The bars are read straight after the click, with no frame in between, so browsing has to
    // update them at once.
    EXPECT_FLOAT_EQ(now[0], bars.speed);
    EXPECT_FLOAT_EQ(now[1], bars.acceleration);
    EXPECT_FLOAT_EQ(now[2], bars.handling);
    for (int k = 0; k < 3; ++k) {
      // Each bar must grow by more than 0.05 from one truck to the next, enough for a player to
      // see. Retuning a truck so that it nearly matches its neighbour fails here.
      EXPECT_GT(now[k], before[k] + 0.05f) << "bar " << k;
      before[k] = now[k];
    }
    ASSERT_TRUE(h.Click("RightButton"));
  }
  // Compares the driving figures themselves, so the bars can't promise an order that the trucks
  // don't have on the track.
  const TruckBuild first = TruckSpecOf(0), last = TruckSpecOf(kTruckCount - 1);
  EXPECT_GT(last.topSpeed, first.topSpeed);
  EXPECT_GT(last.accelerationFromRest(), first.accelerationFromRest());
  EXPECT_GT(last.cornerLimit(), first.cornerLimit());
}

TEST_F(GarageTest, UnlockNeedsThePriceAndNotOneCoinLess) {
  const int price = kGarageTrucks[1].price;
  // The refused case runs first, one coin short, followed by the exact price. With the exact price
  // the wallet ends at 0, and in the refused case not a coin is taken.
  for (int coins : {price - 1, price}) {
    SCOPED_TRACE(coins);
    Prefs::WriteInt(prefs::kTotalCoins, coins);
    OpenGarage();
    ASSERT_TRUE(h.Click("RightButton"));
    ASSERT_TRUE(h.Click("UnlockBtn"));
    const bool enough = coins >= price;
    EXPECT_EQ(Prefs::ReadInt(prefs::PlayerStatusKey(1), -1), enough ? 1 : 0);
    EXPECT_EQ(Prefs::ReadInt(prefs::kTotalCoins, -1), enough ? 0 : coins);
    EXPECT_EQ(Owned(), enough);
    // The refusal is told by an animation of the whole panel. After a purchase the panel simply
    // stays in its entry state.
    EXPECT_EQ(State("Canvas/TruckSelectionPanel"), enough ? "TruckSelectionIn" : "LowCoinsAnim");
    // Both wallet texts, in the garage and on the hidden main menu, have to change at the
    // purchase. Otherwise the player would go back to an old balance.
    EXPECT_EQ(h.TextOf("Canvas/TruckSelectionPanel/GarageWallet/TotalCoinsTextGarage"),
              std::to_string(enough ? 0 : coins));
    EXPECT_EQ(h.TextOf("Canvas/MainMenuPanel/Wallet/TotalCoinsText"),
              std::to_string(enough ? 0 : coins));
    EXPECT_EQ(Prefs::ReadInt(prefs::kSelectedTruck, -1), -1);  // unlocking is not equipping
    // The next pass needs the truck locked again, so its ownership record goes together with the
    // coins.
    Prefs::EraseAll();
  }
}

TEST_F(GarageTest, EquipWritesTheTruckAndReturnsToTheMainMenuWithTheCameraReset) {
  // Enough for truck 2, which two clicks to the right bring up. The equip button shows only for an
  // owned truck, so the unlocking has to come first.
  Prefs::WriteInt(prefs::kTotalCoins, 7000);
  OpenGarage();
  ASSERT_TRUE(h.Click("RightButton"));
  ASSERT_TRUE(h.Click("RightButton"));
  ASSERT_TRUE(h.Click("UnlockBtn"));
  ASSERT_TRUE(h.Click("EquipBtn"));
  const double pressed = Time::SecondsSinceLaunch();
  EXPECT_EQ(Prefs::ReadInt(prefs::kSelectedTruck, -1), 2);
  EXPECT_EQ(State("Canvas/TruckSelectionPanel"), "TruckSelectionOut");
  // The camera goes back to its menu limits at the press, while the garage panel is still leaving.
  OrbitCamera& orbit = *Menu().orbitController();
  EXPECT_FALSE(orbit.zoomEnabled);
  EXPECT_TRUE(orbit.limitXAxis);
  EXPECT_TRUE(orbit.limitYAxis);
  // The garage is still up at 0.68 s after the press, and by 0.92 s the main menu has replaced it.
  h.AdvanceTo(pressed + 0.68);
  EXPECT_TRUE(Shown("TruckSelectionPanel"));
  h.AdvanceTo(pressed + 0.92);
  EXPECT_EQ(ShownPanels(), Panels{"MainMenuPanel"});
  // The stage keeps the equipped truck once the garage is closed.
  EXPECT_TRUE(h.Active("Stage/Player2"));
}

// Adds the way into the settings panel. OpenSettings uses an absolute time, so it suits one call
// per test, and it stops at about 1.6 s, before the calendar comes up at 2 s.
class SettingsTest : public MenuSceneTest {
 protected:
  SoundManager& OpenSettings() {
    ReturningPlayer();
    Open();
    h.AdvanceTo(0.6);
    EXPECT_TRUE(h.Click("SettingsButton"));
    h.Advance(1);
    EXPECT_TRUE(Shown("SettingsPanel"));
    // Instance is set by the open scene, so the reference holds only until another scene starts.
    return *SoundManager::Instance;
  }
  std::string SoundText() { return h.TextOf("Canvas/SettingsPanel/SoundText"); }
  std::string MusicText() { return h.TextOf("Canvas/SettingsPanel/MusicText"); }
};

TEST_F(SettingsTest, AFreshInstallShowsAndWritesFullVolumes) {
  SoundManager& sound = OpenSettings();
  EXPECT_EQ(SoundText(), "100 %");
  EXPECT_EQ(MusicText(), "100 %");
  // Opening the menu writes the defaults, not only shows them. The -1 fallback would expose a
  // missing key.
  EXPECT_FLOAT_EQ(Prefs::ReadFloat(prefs::kSound, -1), 1.0f);
  EXPECT_FLOAT_EQ(Prefs::ReadFloat(prefs::kMusic, -1), 1.0f);
  EXPECT_FLOAT_EQ(sound.soundSlider->value(), 1.0f);
  EXPECT_FLOAT_EQ(sound.musicSlider->value(), 1.0f);
  EXPECT_TRUE(h.Active("Canvas/SettingsPanel/TouchButton/TouchCheck"));
  EXPECT_FALSE(h.Active("Canvas/SettingsPanel/SteeringButton/SteeringCheck"));
}

TEST_F(SettingsTest, SlidersWriteTheirValueAndShowItRoundedHalfToEven) {
  SoundManager& sound = OpenSettings();
  // A half goes to the even neighbour: 12.5 becomes 12, but 13.5 becomes 14; 0.5 becomes 0 and
  // 99.5 becomes 100. Ordinary rounding half up would give 13 and 1 for the first and third cases.
  const std::pair<float, const char*> cases[] = {
      {0.125f, "12 %"}, {0.995f, "100 %"}, {0.005f, "0 %"}, {0.135f, "14 %"}, {0.0f, "0 %"}};
  for (auto [value, text] : cases) {
    SCOPED_TRACE(value);
    sound.soundSlider->SetValue(value);
    sound.musicSlider->SetValue(value);
    EXPECT_EQ(SoundText(), text);
    EXPECT_EQ(MusicText(), text);
    // The exact value is saved. Rounding applies to the text alone, so 0.125 is not stored as
    // 0.12.
    EXPECT_FLOAT_EQ(Prefs::ReadFloat(prefs::kSound, -1), value);
    EXPECT_FLOAT_EQ(Prefs::ReadFloat(prefs::kMusic, -1), value);
    // Both sliders were given the same value, so this holds whichever of them set the master
    // volume last.
    EXPECT_FLOAT_EQ(MasterVolume::volume(), value);
  }
}

TEST_F(SettingsTest, ThePointerDragsASlider) {
  OpenSettings();
  auto* rect = h.Get("Canvas/SettingsPanel/MusicSlider").Get<UiBox>();
  const UiBox::Rect area = rect->CanvasRect();
  const float y = area.y + area.height / 2;
  // Pressing at 90 % and then moving to 25 % with the pointer held down shows that the slider
  // follows the drag. The release happens at the same spot, so it adds no movement.
  Input::SetPointer({area.x + area.width * 0.9f, y, 0}, true);
  h.Frame();
  Input::SetPointer({area.x + area.width * 0.25f, y, 0}, true);
  h.Frame();
  Input::SetPointer({area.x + area.width * 0.25f, y, 0}, false);
  h.Frame();
  EXPECT_NEAR(Prefs::ReadFloat(prefs::kMusic, -1), 0.25f, 1e-4);
  EXPECT_EQ(MusicText(), "25 %");
}

TEST_F(MenuSceneTest, TheStoredMusicSettingIsTheMasterVolumeInTheMenuAndTheRace) {
  // Different values for the two settings make it visible which of them ends up as the master
  // volume: 0.3 is the music's.
  Prefs::WriteFloat(prefs::kMusic, 0.3f);
  Prefs::WriteFloat(prefs::kSound, 0.6f);
  Open();
  EXPECT_FLOAT_EQ(MasterVolume::volume(), 0.3f);
  EXPECT_EQ(h.TextOf("Canvas/SettingsPanel/MusicText"), "30 %");
  EXPECT_EQ(h.TextOf("Canvas/SettingsPanel/SoundText"), "60 %");
  h.engine().StartScene(kFirstThemeScene);
  h.Frame();
  EXPECT_FLOAT_EQ(MasterVolume::volume(), 0.3f);  // the race's service has no sliders
}

// Plain TEST rather than the fixture, because two harnesses are needed one after the other. The
// inner block ends the first before the second is built, and the shared folder is all that carries
// over between them.
TEST(MenuRestart, TheControlChoiceSurvivesARestart) {
  test::TempDir dir;
  GameManager::IsNextLevelRequested = GameManager::IsNextMapRequested = false;
  {
    test::Harness run;
    RegisterGameContent();
    Prefs::Open(dir.str());
    Prefs::WriteString(prefs::kNickname, "Ann");
    run.engine().StartScene(kMenuScene);
    run.AdvanceTo(0.6);
    ASSERT_TRUE(run.Click("SettingsButton"));
    run.Advance(1);
    ASSERT_TRUE(run.Click("SteeringButton"));
  }
  test::Harness again;
  RegisterGameContent();
  Prefs::Open(dir.str());
  // Checked before the scene opens: the new run starts with touch, so the steering wheel seen
  // below can only come from the saved choice.
  EXPECT_EQ(VehicleSettings::controllerType(), MobileControllerType::TouchScreen);  // fresh run
  again.engine().StartScene(kMenuScene);
  EXPECT_EQ(VehicleSettings::controllerType(), MobileControllerType::SteeringWheel);
  // The settings panel is not opened in this run, so the check marks' own flags are read instead
  // of asking whether they are visible.
  EXPECT_FALSE(again.Get("Canvas/SettingsPanel/TouchButton/TouchCheck").ActiveFlag());
  EXPECT_TRUE(again.Get("Canvas/SettingsPanel/SteeringButton/SteeringCheck").ActiveFlag());
}

TEST_F(MenuSceneTest, TheBadgeShowsAnyStoredBytesSafelyAndCutsALongName) {
  struct Case {
    std::string stored, shown;
  };
  // The two stray bytes each turn into a replacement character of their own, while the first two
  // bytes of an unfinished three-byte character share a single one. The row of wide letters is too
  // long for the badge, so it is cut and ends in an ellipsis.
  const Case cases[] = {
      {"Ann", "Ann"},
      {"bad\xff\xfe", "bad\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xE2\x82", "\xEF\xBF\xBD"},
      {"WWWWWWWWWWWWWWWW", "WWWWWWWWWWW\xE2\x80\xA6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Prefs::WriteString(prefs::kNickname, c.stored);
    Open();
    h.Frame();
    EXPECT_EQ(h.TextOf("Canvas/MainMenuPanel/ProfileButton/NicknameTextMenu"), c.shown);
  }
}

TEST_F(MenuSceneTest, AStoredProfileIsRestoredAndAnAvatarPressIsKeptWithoutConfirming) {
  Prefs::WriteString(prefs::kNickname, "Ann");
  Prefs::WriteInt(prefs::kAvatar, 2);
  Open();
  // Counted before the first frame, since that frame is where the restored avatar makes its click.
  const int voices = AudioMixer::Instance().VoiceCount();
  h.Frame();  // the profile controller starts: the restored avatar choice clicks once
  EXPECT_EQ(AudioMixer::Instance().VoiceCount() - voices, 1);
  auto* badge = h.Get("Canvas/MainMenuPanel/ProfileButton/AvatarHolderMenu").Get<Image>();
  auto* preview = h.Get("Canvas/UserProfilePanel/AvatarHolderPanel").Get<Image>();
  EXPECT_EQ(badge->sprite->name, "Avatar2");
  EXPECT_EQ(preview->sprite->name, "Avatar2");
  EXPECT_EQ(h.Get("Canvas/UserProfilePanel/NicknameIF").Get<TextField>()->text(), "Ann");

  h.AdvanceTo(0.6);
  ASSERT_TRUE(h.Click("ProfileButton"));
  h.Advance(0.5);
  ASSERT_TRUE(h.Click("Avatar3Button"));
  // An avatar press is saved at once, unlike the nickname, which waits for the confirm button.
  EXPECT_EQ(Prefs::ReadInt(prefs::kAvatar, -1), 3);
  EXPECT_EQ(preview->sprite->name, "Avatar3");
  EXPECT_EQ(badge->sprite->name, "Avatar2");  // the badge waits for a confirm
  // Of the six avatars only the pressed one carries a check, so the mark on avatar 2 must have
  // been taken away.
  for (int a = 0; a < 6; ++a)
    EXPECT_EQ(h.Get("Canvas/UserProfilePanel/Avatar" + std::to_string(a) + "Button/Avatar" +
                    std::to_string(a) + "Check")
                  .ActiveFlag(),
              a == 3);
  ASSERT_TRUE(h.Click("ConfirmProfileButton"));
  EXPECT_EQ(badge->sprite->name, "Avatar3");
}

TEST_F(MenuSceneTest, ThePrivacyPolicyOpensTheMakersPageOverHttps) {
  std::vector<std::string> opened;
  // The opener is replaced by a recorder that reports success, so the test sees the address
  // without starting a browser.
  Platform::SetAddressOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  ReturningPlayer();
  Open();
  h.AdvanceTo(0.6);
  ASSERT_TRUE(h.Click("ProfileButton"));
  h.Advance(0.5);
  ASSERT_TRUE(h.Click("PrivacyPolicyButton"));
  // The recorder refers to a local vector and must be removed before that goes out of scope. It
  // happens ahead of the next ASSERT, which would leave the function on failure.
  Platform::SetAddressOpener(nullptr);
  ASSERT_EQ(opened.size(), 1u);
  // rfind with position 0 matches only at the very start, so this checks the prefix and not just
  // that the text occurs somewhere.
  EXPECT_EQ(opened[0].rfind("https://", 0), 0u);
  EXPECT_TRUE(opened[0].ends_with("/Privacy-Policy.html"));
}

TEST_F(MenuSceneTest, ClaimingTheDailyRewardKeepsItsOwnTallyAndLeavesTheWalletAlone) {
  // One hour into day 20000, counted in seconds. The clock below captures this variable by
  // reference, so changing it moves the calendar's day.
  std::int64_t now = 20000 * 86400LL + 3600;
  DailyRewardCalendar::SetClock([&] { return now; });
  ReturningPlayer();
  Prefs::WriteInt(prefs::kTotalCoins, 40);
  Open();
  h.AdvanceTo(2.1);
  ASSERT_TRUE(Shown("DailyRewardPanel"));
  ASSERT_TRUE(h.Click("ClaimButton"));
  EXPECT_TRUE(Shown("RewardPopup"));
  EXPECT_EQ(State("Canvas/RewardPopup"), "RewardedIn");
  // The reward goes into the calendar's own tally, which becomes 1, while the 40 coins in the
  // wallet stay as they were.
  EXPECT_EQ(Prefs::ReadInt(DailyRewardCalendar::kTallyKey, -1), 1);
  EXPECT_EQ(Prefs::ReadInt(prefs::kTotalCoins, -1), 40);
  EXPECT_FALSE(h.Click("ClaimButton"));  // once a day
  ASSERT_TRUE(h.Click("RewardPopupCloseButton"));
  EXPECT_EQ(State("Canvas/RewardPopup"), "RewardedOut");
  EXPECT_FALSE(Shown("DailyRewardPanel"));  // the calendar's keep-open setting is off
  // The pop-up needs about half a second to animate out before it is hidden.
  h.Advance(0.55);
  EXPECT_FALSE(Shown("RewardPopup"));

  // The next day brings day 2; a missed day starts the week over.
  auto* calendar = h.Get("Canvas/DailyRewardPanel").Get<DailyRewardCalendar>();
  now += 86400;
  // Days count from 0, so 1 is the second day of the week.
  EXPECT_EQ(calendar->NextDay(), 1);
  EXPECT_TRUE(calendar->Claim());
  // Two days on from the last claim leaves one day without a claim, which breaks the run and sends
  // the calendar back to day 0.
  now += 2 * 86400;
  EXPECT_EQ(calendar->NextDay(), 0);

  // A clock set back to before the last claim claims nothing until that day has passed.
  EXPECT_TRUE(calendar->Claim());
  const int tally = calendar->Tally();
  // The offsets are a day back, five days back and no change at all. The last is the ordinary
  // second claim on the same day, refused by the same check.
  for (const std::int64_t back : {-86400LL, -5 * 86400LL, 0LL}) {
    SCOPED_TRACE(back);
    now += back;
    EXPECT_FALSE(calendar->CanClaim());
    EXPECT_FALSE(calendar->Claim());
    // Puts the clock back, so each offset is measured from the day of the last claim.
    now -= back;
  }
  EXPECT_EQ(calendar->Tally(), tally);
  now += 86400;
  EXPECT_TRUE(calendar->Claim());
  // The clock function refers to a local variable, so it has to go before the test returns.
  DailyRewardCalendar::SetClock(nullptr);
}

TEST_F(MenuSceneTest, FreeCoinsCountUpFromTheOldBalance) {
  ReturningPlayer();
  Prefs::WriteInt(prefs::kTotalCoins, 5000);
  Open();
  h.AdvanceTo(0.6);
  // The new balance is saved at once and only the text counts up. The second argument selects the
  // next offer, so the button goes from 200 to 300 and, after the third, back to 100.
  Menu().GrantFreeCoinsByAd(100, 1);
  EXPECT_EQ(Prefs::ReadInt(prefs::kTotalCoins, -1), 5100);
  EXPECT_EQ(h.TextOf("Canvas/MainMenuPanel/MenuWatchAdBtn/WatchAdCoinsAmount"),
            "GET 200 Free coins");
  const std::string wallet = "Canvas/MainMenuPanel/Wallet/TotalCoinsText";
  std::vector<std::string> shown;
  for (int frame = 0; frame < 40; ++frame) {
    h.Frame();
    // Keeps a text only when it differs from the previous one, so the frames spent waiting show up
    // as a single "5000".
    if (shown.empty() || shown.back() != h.TextOf(wallet)) shown.push_back(h.TextOf(wallet));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"5000", "5056", "5100"}));
  Menu().GrantFreeCoinsByAd(200, 2);
  EXPECT_EQ(h.TextOf("Canvas/MainMenuPanel/MenuWatchAdBtn/WatchAdCoinsAmount"),
            "GET 300 Free coins");
  Menu().GrantFreeCoinsByAd(300, 3);
  EXPECT_EQ(h.TextOf("Canvas/MainMenuPanel/MenuWatchAdBtn/WatchAdCoinsAmount"),
            "GET 100 Free coins");

  // A wallet that saturates shows where it stopped, though the two balances are one float.
  h.Advance(2.5);  // the count-ups above are over
  // Only 47 coins fit below the largest int, so adding 100 has to stop at 2147483647 instead of
  // wrapping to a negative number. As floats, the old and the new balance both round to
  // 2147483648, so the count-up sees no difference between them.
  Prefs::WriteInt(prefs::kTotalCoins, 2147483600);
  Menu().GrantFreeCoinsByAd(100, 1);
  EXPECT_EQ(Prefs::ReadInt(prefs::kTotalCoins, -1), 2147483647);
  h.Advance(0.6);
  EXPECT_EQ(h.TextOf(wallet), "2147483647");
  EXPECT_EQ(h.TextOf("Canvas/TruckSelectionPanel/GarageWallet/TotalCoinsTextGarage"), "2147483647");
}

TEST_F(MenuSceneTest, TheCountUpStepsByTheTargetsShareOfEachFrame) {
  struct Case {
    float from, to;
    std::vector<std::string> shown;  // after the delay, frame by frame
  };
  std::vector<std::string> oneByOne;
  for (int i = 1; i <= 30; ++i) oneByOne.push_back(std::to_string(i));
  // A target of 5100 gives steps of 56: 5000 goes to 5056, and as 5112 would pass the target, the
  // next text is 5100 itself. A target of 30 moves by ones. With equal ends nothing is written.
  const Case cases[] = {{5000, 5100, {"5056", "5100"}}, {0, 30, oneByOne}, {70, 70, {}}};
  ReturningPlayer();
  Open();
  h.Frame();
  Text& text = *h.Get("Canvas/MainMenuPanel/Wallet/TotalCoinsText").Get<Text>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    // A marker that the counter can't produce, so an untouched text can be told from one that was
    // written with the same number.
    text.SetText("unchanged");
    Menu().StartRoutine(Menu().ShowCounterNumbers(0.5f, c.from, c.to, 1.5f, &text));
    // The delay is 0.5 s, so nothing may have been written at 0.45 s.
    h.Advance(0.45);
    EXPECT_EQ(text.text(), "unchanged");
    std::vector<std::string> shown;
    for (int frame = 0; frame < 60; ++frame) {
      h.Frame();
      // Skips the marker during the rest of the delay and merges repeats, which leaves just the
      // sequence of numbers shown.
      if (text.text() != "unchanged" && (shown.empty() || shown.back() != text.text()))
        shown.push_back(text.text());
    }
    EXPECT_EQ(shown, c.shown);
  }
}

// Which effect a press plays: only the expected clip is left on the service, so a new voice
// means that clip played (and an empty field plays nothing).
TEST_F(MenuSceneTest, EachMenuControlPlaysItsOwnSound) {
  struct Case {
    const char* button;
    // A pointer to a member, so a case can name a field of the sound service before any such
    // service exists.
    ClipRef SoundManager::*clip;  // null: no sound
    const char* panelFirst;       // a panel to reach first, by its button on the main menu
    int voices = 1;
  };
  const Case cases[] = {
      {"PlayButton", &SoundManager::clickBtnSound, nullptr},
      {"GarageButton", &SoundManager::clickBtnSound, nullptr},
      {"SettingsButton", &SoundManager::clickBtnSound, nullptr},
      {"ProfileButton", &SoundManager::clickBtnSound, nullptr},
      {"ContinueButton", nullptr, nullptr},
      {"Theme0Button", &SoundManager::clickBtnSound, "PlayButton"},
      {"MapBackButton", &SoundManager::closeBtnSound, "PlayButton"},
      {"StuntMapButton", &SoundManager::startBtnSound, "PlayButton"},
      {"SettingsBackButton", &SoundManager::closeBtnSound, "SettingsButton"},
      {"EquipBtn", &SoundManager::startBtnSound, "GarageButton"},
      // The garage's back runs the garage's own back and the menu's closing of the panel,
      // each with its close sound.
      {"GarageBackButton", &SoundManager::closeBtnSound, "GarageButton", 2},
  };
  // The effects to be silenced on each pass. A new effect field on the service has to be added
  // here, or its sound would be counted as the expected one.
  ClipRef SoundManager::*const effects[] = {
      &SoundManager::clickBtnSound,   &SoundManager::closeBtnSound,
      &SoundManager::startBtnSound,   &SoundManager::countingCoinSound,
      &SoundManager::coinPickUpSound, &SoundManager::newtruckUnlockSound,
      &SoundManager::panelMoveSound};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ReturningPlayer();
    Open();
    h.Advance(0.6);
    if (c.panelFirst) {
      ASSERT_TRUE(h.Click(c.panelFirst));
      // With the 0.6 s above this reaches 1.6 s, so the panel has settled and the calendar has not
      // yet come up.
      h.Advance(1.0);
    }
    // Fetched again on each pass, after the scene has been opened anew.
    SoundManager& sound = *SoundManager::Instance;
    // The expected clip is set aside before the fields are emptied and then put back, which leaves
    // it as the only one that can start a voice.
    const ClipRef kept = c.clip ? sound.*(c.clip) : nullptr;
    for (auto field : effects) sound.*field = nullptr;
    if (c.clip) sound.*(c.clip) = kept;
    const int before = AudioMixer::Instance().VoiceCount();
    ASSERT_TRUE(h.Click(c.button));
    // The voices are compared right after the click, with no frame in between, so the sound must
    // start with the press itself.
    EXPECT_EQ(AudioMixer::Instance().VoiceCount() - before, c.clip ? c.voices : 0);
  }
}

}  // namespace
}  // namespace rr
