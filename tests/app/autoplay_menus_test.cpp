// The driver's way through the menu after a race: the furthest unlocked theme and level.
#include "app/autoplay_menus.h"

#include <gtest/gtest.h>

#include "core/prefs_keys.h"
#include "race/game_manager.h"
#include "scenes/game_content.h"
#include "support/harness.h"

namespace rr {
namespace {

TEST(AutoplayMenus, AfterAWinItTakesTheFurthestUnlockedThemeAndLevel) {
  struct Case {
    bool nextMap;  // the win completed a theme: the menu opens on map selection
    int finalTheme, furthestLevel;
    int scene;  // the race scene it ends up loading
  };
  for (Case c : {Case{false, 0, 3, kFirstThemeScene}, Case{true, 2, 0, kFirstThemeScene + 2}}) {
    SCOPED_TRACE(c.nextMap);
    test::Harness h;
    RegisterGameContent();
    Prefs::WriteString(prefs::kNickname, "Driver");
    Prefs::WriteInt(prefs::kCurrentLevel, 0);
    Prefs::WriteInt(prefs::kFinalTheme, c.finalTheme);
    Prefs::WriteInt(prefs::kCurrentTheme, c.finalTheme);
    Prefs::WriteInt(prefs::ThemeFLevelKey(c.finalTheme), c.furthestLevel);
    GameManager::IsNextLevelRequested = true;
    GameManager::IsNextMapRequested = c.nextMap;
    h.engine().StartScene(kMenuScene);
    AutoplayMenus driver;
    for (int frame = 0; frame < 60 * 12 && h.scene().buildIndex() == kMenuScene; ++frame) {
      driver.Tick();
      h.Frame();
    }
    EXPECT_EQ(h.scene().buildIndex(), c.scene);
    EXPECT_EQ(Prefs::ReadInt(prefs::kCurrentLevel, -1), c.furthestLevel);
    EXPECT_EQ(Prefs::ReadInt(prefs::kCurrentTheme, -1), c.finalTheme);
  }
  GameManager::IsNextLevelRequested = GameManager::IsNextMapRequested = false;
}

}  // namespace
}  // namespace rr
