/*
 * Steps scenes frame by frame on the harness's clock and checks the percent text, the bar's fill
 * and the moment the next scene takes over. Game content is registered before a scene is started
 * by its index. The boot scene begins its load by itself, while the race tests start LoadScene as
 * a routine on the GameManager they find in the running scene. Both paths are held to the same
 * pace and to the same text function.
 */
#include "core/scene_loading.h"

#include <gtest/gtest.h>

#include <regex>

#include "core/game_loader.h"
#include "race/game_manager.h"
#include "scenes/game_content.h"
#include "support/harness.h"

namespace rr {
namespace {

// Exact halves go to the even whole number: 37.5 gives 38, 12.5 gives 12 and 0.5 gives 0. The
// value 48.75 is no half and simply goes to the nearest, 49.
TEST(LoadingPercentText, RoundsHalvesToTheEvenNeighbour) {
  const std::pair<float, const char*> cases[] = {{0.375f, "38 %"}, {0.125f, "12 %"},
                                                 {1.0f, "100 %"},  {0.0f, "0 %"},
                                                 {0.005f, "0 %"},  {0.4875f, "49 %"}};
  for (auto [progress, text] : cases) EXPECT_EQ(LoadingPercentText(progress), text) << progress;
}

class BootScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameContent();
    h.engine().StartScene(kBootScene);
  }
  test::Harness h;
};

TEST_F(BootScreenTest, BarRisesAtAQuarterPerSecondAndTheMenuComesOnlyAtAFullBar) {
  const std::regex wholePercent("[0-9]+ %");
  int lastShown = 0;
  std::string textBeforeSwitch;
  double switchedAt = -1;
  // The six-second limit ends the loop if the menu never comes; switchedAt then stays at -1 and
  // the last check fails.
  while (Time::SecondsSinceLaunch() < 6 && switchedAt < 0) {
    h.Frame();
    if (h.scene().buildIndex() == kMenuScene) {
      switchedAt = Time::SecondsSinceLaunch();
      break;
    }
    std::string text = h.TextOf("Canvas/LoadingText");
    ASSERT_TRUE(std::regex_match(text, wholePercent)) << text;
    int shown = std::stoi(text);
    EXPECT_GE(shown, lastShown);
    lastShown = shown;
    textBeforeSwitch = text;
    // At 60 frames a second, 2.05 s is frame 123, so the tolerance picks out one frame. The bar
    // should then stand at 1.95 * 0.25 = 0.4875.
    if (std::abs(Time::SecondsSinceLaunch() - 2.05) < 1e-6) {
      auto* bar = h.Get("Canvas/LoadingBar").Get<Image>();
      EXPECT_NEAR(bar->fillAmount(), (2.05 - 0.1) * 0.25, 0.01);  // near half full
    }
  }
  EXPECT_EQ(textBeforeSwitch, "100 %");
  // 0.1 s wait, then 4 s of bar at 0.25 per second, whatever the speed of the load.
  EXPECT_NEAR(switchedAt, 4.1, 0.05);
}

TEST_F(BootScreenTest, NoProgressWhileTimeStands) {
  Time::SetScale(0);
  h.Advance(6);
  EXPECT_EQ(h.scene().buildIndex(), kBootScene);
  EXPECT_EQ(h.TextOf("Canvas/LoadingText"), "0 %");
  Time::SetScale(1);
  h.Advance(4.3);
  EXPECT_EQ(h.scene().buildIndex(), kMenuScene);
}

TEST(RaceLoading, ShowsTheLoadingPanelFirstAndLoadsTheMenu) {
  test::Harness h;
  RegisterGameContent();
  h.engine().StartScene(kFirstThemeScene);
  h.Advance(1);
  auto* race = FindFirst<GameManager>();
  ASSERT_NE(race, nullptr);
  EXPECT_FALSE(h.Active("Canvas/LoadingPanel"));
  race->StartRoutine(race->LoadScene(kMenuScene));
  EXPECT_TRUE(h.Active("Canvas/LoadingPanel"));
  // Two seconds leave the bar about halfway. The further 2.2 s make 4.2 s in all, just past the
  // 4.1 s a load takes.
  h.Advance(2);
  EXPECT_EQ(h.scene().buildIndex(), kFirstThemeScene);
  EXPECT_EQ(h.TextOf("Canvas/LoadingPanel/LoadingText"),
            LoadingPercentText(race->loadingDisplay->currentValue));
  h.Advance(2.2);
  EXPECT_EQ(h.scene().buildIndex(), kMenuScene);
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

TEST(LoadingDisplay, ARoutineWhoseDisplayGoesLoadsAtTheSamePace) {
  test::Harness h;
  RegisterGameContent();
  h.engine().StartScene(kFirstThemeScene);
  h.Frame();
  auto* race = FindFirst<GameManager>();
  ASSERT_NE(race, nullptr);
  ASSERT_TRUE(race->loadingDisplay);
  // The race has already run a frame, so the duration is measured from here and not from launch.
  const double started = Time::SecondsSinceLaunch();
  race->StartRoutine(race->LoadScene(kMenuScene));
  h.Advance(1);
  Remove(race->loadingDisplay->sceneObject());  // the whole loading panel, mid-load
  while (h.scene().buildIndex() != kMenuScene && Time::SecondsSinceLaunch() < started + 6)
    h.Frame();
  EXPECT_EQ(h.scene().buildIndex(), kMenuScene);
  EXPECT_NEAR(Time::SecondsSinceLaunch() - started, 4.1, 0.05);
}

TEST(LoadingDisplay, GameLoaderAndGameManagerShareOneRoutineThroughTheirDisplay) {
  static_assert(std::is_base_of_v<SceneLoader, GameLoader>);
  static_assert(std::is_base_of_v<SceneLoader, GameManager>);
  test::Harness h;
  RegisterGameContent();
  h.engine().StartScene(kBootScene);
  auto* loader = FindFirst<GameLoader>();
  ASSERT_NE(loader, nullptr);
  ASSERT_TRUE(loader->loadingDisplay);
  // The 0.1 s wait leaves 2 s of bar, and 2 * 0.25 = 0.5.
  h.Advance(2.1);
  EXPECT_NEAR(loader->loadingDisplay->currentValue, 0.5f, 0.01f);
  EXPECT_EQ(h.TextOf("Canvas/LoadingText"),
            LoadingPercentText(loader->loadingDisplay->currentValue));
}

}  // namespace
}  // namespace rr
