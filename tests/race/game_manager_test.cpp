/*
 * Starts race scenes in the test harness and checks what the game manager sets up from saved
 * preferences, test-mode fields and the scene's own arrays. The checks cover the countdown and its
 * hand-over, the truck and level chosen, the music, and what happens when a level or start point
 * is absent. Preferences, registered scenes and templates are shared state that the manager reads
 * as a scene starts, so a test writes them before calling Start. Some tests replace a registered
 * scene or truck template, and the fixture registers the game's content again afterwards.
 */
#include "race/game_manager.h"

#include <gtest/gtest.h>

#include "content/game_clips.h"
#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "platform/objects/scenes.h"
#include "platform/objects/templates.h"
#include "platform/services/log.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/game_content.h"
#include "scenes/scene_builders.h"
#include "support/harness.h"

namespace rr {
namespace {

class RaceTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterGameContent(); }
  void TearDown() override { RegisterGameContent(); }  // undo any test-mode scene

  // Runs one frame after starting the scene so that the manager has made its choices, then notes
  // the game time the countdown is measured from. The reference belongs to this scene, so take the
  // new one after another Start.
  GameManager& Start(int scene) {
    h.engine().StartScene(scene);
    h.Frame();  // scene start
    sceneStart_ = Time::GameSeconds();
    return *FindFirst<GameManager>();
  }
  // Registers `scene` as a race scene whose controller is in test mode.
  void RegisterTestMode(int scene, int theme, int level, int truck) {
    // The builder runs when the scene is started, after this helper has returned, so it captures
    // its values by copy. The fields are set on the built objects, before the manager's start
    // reads them.
    Scenes::Register(scene, "TestMode", [=](Scene& s) {
      BuildRaceScene(s, theme);
      for (SceneObject* o : s.Objects())
        if (auto* race = o->Get<GameManager>()) {
          race->isTestingOn = true;
          race->testLevelNo = level;
          race->testTruckNo = truck;
        }
    });
  }
  std::vector<VehicleController*> Trucks() { return FindAll<VehicleController>(); }
  // Trucks stand on their suspension: a placed truck settles onto its wheels, so its height
  // changes a little; along the ground it stays where it was put.
  static float FlatDistance(Vector3 a, Vector3 b) {
    a.y = b.y = 0;
    return Distance(a, b);
  }
  // Dereferences the search result, so it needs a tagged player truck. Tests that expect no truck
  // call FindTagged themselves.
  SceneObject& Truck() { return *FindTagged("Player"); }

  test::Harness h;
  double sceneStart_ = 0;
};

// The hand-over has stages: at 6.0 s the start camera is still on, by 7.5 s the main camera has
// taken over while the start panel stays and the trucks are frozen, and at 7.6 s the panels swap
// and control begins.
TEST_F(RaceTest, CountdownShowsTheStartThenHandsOverControlAfterSevenPointSixSeconds) {
  GameManager& race = Start(kFirstThemeScene);
  ASSERT_GE(Trucks().size(), 2u);  // the player and at least one opponent
  ASSERT_NE(FindTagged("AITruck"), nullptr);
  auto allFrozen = [&] {
    for (auto* t : Trucks())
      if (t->canControl) return false;
    return true;
  };

  h.AdvanceTo(6.0);
  EXPECT_TRUE(race.startPointCamera->ActiveFlag());
  EXPECT_FALSE(race.mainCamera->ActiveFlag());
  EXPECT_TRUE(race.startPointAnimPanel->ActiveFlag());
  EXPECT_FALSE(race.gamePlayPanel->ActiveFlag());
  EXPECT_FALSE(race.isRacing);
  EXPECT_TRUE(allFrozen());

  h.AdvanceTo(7.5);
  EXPECT_FALSE(race.startPointCamera->ActiveFlag());
  EXPECT_TRUE(race.mainCamera->ActiveFlag());
  EXPECT_TRUE(race.startPointAnimPanel->ActiveFlag());
  EXPECT_TRUE(allFrozen());

  while (!race.isRacing && Time::SecondsSinceLaunch() < 8) h.Frame();
  // The loop above stops on the first racing frame, or at 8 s if the race never starts. The
  // tolerance is half a frame, about 0.008 s, so a hand-over one frame early or late fails.
  EXPECT_NEAR(Time::GameSeconds() - sceneStart_, 7.6, 0.5 / 60);  // to the frame

  h.AdvanceTo(7.7);
  EXPECT_TRUE(race.gamePlayPanel->ActiveFlag());
  EXPECT_FALSE(race.startPointAnimPanel->ActiveFlag());
  EXPECT_TRUE(race.isRacing);
  for (auto* t : Trucks()) EXPECT_TRUE(t->canControl);
}

TEST_F(RaceTest, NoTruckMovesUnderItsDriverDuringTheCountdown) {
  Start(kFirstThemeScene);
  // The key is held through the whole countdown, so it is the freeze that keeps the truck still
  // and not a lack of input. The same held key then drives it off.
  Input::SetKey(Key::Accelerate, true);
  std::vector<std::pair<VehicleController*, Vector3>> before;
  for (auto* t : Trucks()) before.emplace_back(t, t->transform().position());
  h.AdvanceTo(7.5);
  for (auto& [truck, at] : before) {
    EXPECT_LT(FlatDistance(truck->transform().position(), at), 0.05f);
    EXPECT_NEAR(truck->transform().position().y, at.y, 0.5f);
  }
  h.AdvanceTo(9.0);
  // At 9.0 s the trucks have had 1.4 s of control, and the opponents must have moved as well as
  // the player.
  for (auto& [truck, at] : before) EXPECT_GT(Distance(truck->transform().position(), at), 1.0f);
}

TEST_F(RaceTest, SavedTruckStandsUprightOnTheSavedLevelsStartWithItsHeadingOnly) {
  for (int level : {0, 1, 4}) {  // level 1's start point is tilted
    for (int truck : {0, 5}) {
      SCOPED_TRACE(testing::Message() << "level " << level << " truck " << truck);
      Prefs::WriteInt(prefs::kCurrentLevel, level);
      Prefs::WriteInt(prefs::kSelectedTruck, truck);
      // This theme has five levels, so level 4 in the list above is its last one.
      GameManager& race = Start(kFirstThemeScene + 2);
      SceneObject& placed = Truck();
      EXPECT_EQ(placed.name(), "Player" + std::to_string(truck) + "");
      const Transform& start = race.startPointArr[level]->transform();
      EXPECT_LT(FlatDistance(placed.transform().position(), start.position()), 1e-3f);
      EXPECT_NEAR(placed.transform().position().y, start.position().y, 0.5f);
      Vector3 angles = placed.transform().rotation().EulerAngles();
      EXPECT_NEAR(angles.y, start.rotation().Heading(), 1e-3);
      // Shifting by half a turn keeps a tiny negative tilt from reading as almost a full turn:
      // 359.9995 becomes 539.9995, then 179.9995 after fmod, and ends as -0.0005.
      EXPECT_NEAR(std::fmod(angles.x + 180, 360) - 180, 0, 1e-3);
      EXPECT_NEAR(std::fmod(angles.z + 180, 360) - 180, 0, 1e-3);
      // Exactly the saved level may be active, so the loop also checks that each other level is
      // off.
      for (std::size_t i = 0; i < race.levelsArr.size(); ++i)
        EXPECT_EQ(race.levelsArr[i]->ActiveFlag(), static_cast<int>(i) == level) << i;
    }
  }
}

TEST_F(RaceTest, EveryRaceSceneHasALevelAndStartPointPerLevelOfItsTheme) {
  // Pairs of scene index and the number of levels it must hold. The start points need the same
  // count because both arrays are indexed by level.
  const std::pair<int, std::size_t> scenes[] = {{2, 10}, {3, 10}, {4, 5}, {5, 5}, {6, 10}};
  for (auto [scene, levels] : scenes) {
    GameManager& race = Start(scene);
    EXPECT_EQ(race.levelsArr.size(), levels) << scene;
    EXPECT_EQ(race.startPointArr.size(), levels) << scene;
  }
}

// The saved and test values differ, so the result shows which source was used. In a theme scene
// test mode gives truck 2 and level 3. On the stunt map the truck is the saved 1, while the level
// is 0, neither the saved 4 nor the test 3.
TEST_F(RaceTest, TestModeIgnoresSavedProgressExceptOnTheStuntMap) {
  Prefs::WriteInt(prefs::kCurrentLevel, 4);
  Prefs::WriteInt(prefs::kSelectedTruck, 1);
  RegisterTestMode(kFirstThemeScene, 0, 3, 2);
  GameManager& race = Start(kFirstThemeScene);
  EXPECT_EQ(Truck().name(), "Player2");
  EXPECT_TRUE(race.levelsArr[3]->ActiveFlag());
  EXPECT_FALSE(race.levelsArr[4]->ActiveFlag());

  RegisterTestMode(kStuntScene, -1, 3, 2);
  GameManager& stunt = Start(kStuntScene);
  EXPECT_EQ(Truck().name(), "Player1");
  EXPECT_TRUE(stunt.levelsArr[0]->ActiveFlag());
  EXPECT_FALSE(stunt.levelsArr[3]->ActiveFlag());
}

TEST_F(RaceTest, MusicFollowsTheThemeAndTheStuntMap) {
  const GameClips& clips = LoadGameClips();
  // Each row is a scene, a saved theme and the expected clip. Theme 9 has no music, so the source
  // must hold no clip, and in the last row the stunt map's own clip wins over the saved theme 2.
  const std::tuple<int, int, ClipRef> cases[] = {{2, 0, clips.mountainBGMusic},
                                                 {2, 1, clips.castleBGMusic},
                                                 {2, 2, clips.stadiumBGMusic},
                                                 {2, 3, clips.cityBGMusic},
                                                 {2, 9, nullptr},
                                                 {6, 2, clips.openStuntBGMusic}};
  for (auto& [scene, theme, clip] : cases) {
    Prefs::WriteInt(prefs::kCurrentTheme, theme);
    Start(scene);
    EXPECT_EQ(SoundManager::Instance->musicSource->clip, clip) << scene << " " << theme;
  }
}

TEST_F(RaceTest, RaceStartResetsTheTimeScaleAndClearsTheMenuFlags) {
  // A paused race can leave the scale at zero, and the two flags are static, so both outlive a
  // scene. They are set before Start so that it has something to clear.
  Time::SetScale(0);
  GameManager::IsNextLevelRequested = true;
  GameManager::IsNextMapRequested = true;
  Start(kFirstThemeScene);
  EXPECT_EQ(Time::Scale(), 1.0f);
  EXPECT_FALSE(GameManager::IsNextLevelRequested);
  EXPECT_FALSE(GameManager::IsNextMapRequested);
}

TEST_F(RaceTest, ASavedLevelOutsideTheSceneFallsBackToTheFirstLevel) {
  Prefs::WriteInt(prefs::kCurrentLevel, 7);  // theme 2 has levels 0..4
  // The capture begins before the scene starts because the line is logged while the scene is being
  // set up.
  LogCapture log;
  GameManager& race = Start(kFirstThemeScene + 2);
  EXPECT_TRUE(race.levelsArr[0]->ActiveFlag());
  EXPECT_LT(
      FlatDistance(Truck().transform().position(), race.startPointArr[0]->transform().position()),
      1e-3f);
  EXPECT_TRUE(log.Contains("Level 7 is not in this race scene; playing level 0"));
}

// Registers `scene` as theme 0's race scene, changed by `edit` after it is built.
void RegisterEdited(int scene, std::function<void(GameManager&)> edit) {
  // The edit is copied into the builder, which runs later, when the scene starts. It sees the
  // finished scene and can take away what the manager would otherwise find.
  Scenes::Register(scene, "Edited", [edit](Scene& s) {
    BuildRaceScene(s, 0);
    for (SceneObject* o : s.Objects())
      if (auto* race = o->Get<GameManager>()) edit(*race);
  });
}

TEST_F(RaceTest, ARaceSceneWithoutLevelsLogsOneLineAndRunsWithoutAPlayerTruck) {
  RegisterEdited(48, [](GameManager& race) {
    race.levelsArr.clear();
    race.startPointArr.clear();
  });
  LogCapture log;
  Start(48);
  EXPECT_EQ(FindTagged("Player"), nullptr);
  // Nine seconds go well past the hand-over at 7.6 s. The whole log is compared afterwards, so a
  // message repeated every frame would fail the test.
  h.Advance(9);  // through the countdown
  EXPECT_TRUE(FindFirst<GameManager>()->isRacing);
  EXPECT_EQ(
      log.lines(),
      (std::vector<std::string>{"This race scene has no level 0; running without a player truck"}));
}

TEST_F(RaceTest, ALevelWithoutAStartPointLogsOneLineAndRunsWithoutAPlayerTruck) {
  RegisterEdited(48, [](GameManager& race) { race.startPointArr.clear(); });
  LogCapture log;
  GameManager& race = Start(48);
  EXPECT_EQ(FindTagged("Player"), nullptr);
  EXPECT_TRUE(race.levelsArr[0]->ActiveFlag()) << "the level is still shown";
  h.Advance(9);
  EXPECT_TRUE(race.isRacing);
  EXPECT_EQ(
      log.lines(),
      (std::vector<std::string>{"Level 0 has no start point; running without a player truck"}));
}

// Records where its object stood when it was created and when it was activated. This catches a
// truck that is built elsewhere and moved to its start afterwards, which a look at its final
// position would miss.
class WakePose : public Component {
 public:
  void OnCreate() override { awake = transform().position(); }
  void OnActivate() override { enabled = transform().position(); }
  // The starting values are no start point, so a callback that never ran shows up as a wrong
  // position.
  Vector3 awake{-1, -1, -1}, enabled{-1, -1, -1};
};

TEST_F(RaceTest, ThePlayerTruckWakesAtItsStartPoint) {
  // Replaces the template of truck 0, the one saved below, with a bare probe. The tag is needed
  // because the fixture finds the player's truck by it.
  Templates::Register("PlayerTrucks/Player0", [](SceneObject& root) {
    root.SetTag("Player");
    root.Add<WakePose>();
  });
  Prefs::WriteInt(prefs::kCurrentLevel, 3);
  Prefs::WriteInt(prefs::kSelectedTruck, 0);
  GameManager& race = Start(kFirstThemeScene);
  const Vector3 start = race.startPointArr[3]->transform().position();
  auto* probe = Truck().Get<WakePose>();
  ASSERT_NE(probe, nullptr);
  // The tolerance is far tighter than elsewhere in these tests because the position is taken at
  // the moment of waking, before a truck could settle on its suspension.
  EXPECT_LT(Distance(probe->awake, start), 1e-4f) << "OnCreate saw the truck away from its start";
  EXPECT_LT(Distance(probe->enabled, start), 1e-4f);
}

}  // namespace
}  // namespace rr
