// The wallet and the level-selection count grow by one checked add: whoever writes them, a sum
// past the 32-bit range stops at its end instead of wrapping round.
#include "core/saved_counts.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "core/prefs_keys.h"
#include "menus/menu_manager.h"
#include "race/game_manager.h"
#include "scenes/game_content.h"
#include "support/harness.h"

namespace rr {
namespace {

TEST(SaturatingAddTest, HoldsAtTheEndsOfTheRange) {
  const struct {
    int a, b, sum;
  } cases[] = {{2, 3, 5},
               {INT_MAX - 1, 1, INT_MAX},
               {2147483600, 150, INT_MAX},
               {INT_MAX, INT_MAX, INT_MAX},
               {INT_MIN + 1, -5, INT_MIN},
               {INT_MIN, INT_MAX, -1},
               {-7, 3, -4}};
  for (const auto& c : cases) EXPECT_EQ(SaturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

class SavedCountWritersTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterGameContent(); }
  test::Harness h;
};

TEST_F(SavedCountWritersTest, EveryWriterStopsAtTheLargestValue) {
  const struct {
    const char* what;
    const char* key;
    int scene;
    std::function<void()> write;
    int step;  // at least what the writer adds
  } cases[] = {
      {"a win's reward", prefs::kTotalCoins, kFirstThemeScene,
       [] { FindFirst<GameManager>()->ShowGameCompElements(); }, 100},
      {"a loss's reward", prefs::kTotalCoins, kFirstThemeScene,
       [] {
         GameManager& race = *FindFirst<GameManager>();
         race.minuteCount = 1;  // a loss after a minute pays 60
         race.ShowGameFailElements();
       },
       60},
      {"the double reward", prefs::kTotalCoins, kFirstThemeScene,
       [] { FindFirst<GameManager>()->GrantDoubleReward(); }, 250},
      {"free coins", prefs::kTotalCoins, kMenuScene,
       [] { FindMenuManager()->GrantFreeCoinsByAd(300, 3); }, 300},
      // The menu opens on level selection after a win; its start counts the visit.
      {"a level-selection visit", prefs::kMissionCount, kMenuScene, [] {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int before : {INT_MAX - c.step + 1, INT_MAX}) {
      Prefs::EraseAll();
      Prefs::WriteString(prefs::kNickname, "Ann");
      Prefs::WriteInt(c.key, before);
      GameManager::IsNextLevelRequested = true;
      h.engine().StartScene(c.scene);
      h.Advance(1);
      c.write();
      h.Advance(6);  // every count-up has run
      EXPECT_EQ(Prefs::ReadInt(c.key, 0), INT_MAX) << "from " << before;
      if (auto* race = FindFirst<GameManager>(); race && c.step != 60) {
        EXPECT_EQ(race->TotalWinText->text(), "2147483647")
            << "the new total as the results show it";
      }
    }
  }
}

}  // namespace
}  // namespace rr
