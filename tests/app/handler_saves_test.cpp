// Every handler that saves several keys, killed after each of its writes in turn: what the store
// file holds afterwards is all of the handler's saving or none of it, never a part.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/build_indices.h"
#include "core/prefs_keys.h"
#include "menus/menu_manager.h"
#include "menus/player_choose.h"
#include "menus/player_profile.h"
#include "platform/daily_reward/daily_reward_calendar.h"
#include "platform/prefs/pref_store.h"
#include "platform/ui/widgets.h"
#include "race/game_manager.h"
#include "scenes/game_content.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

using Entries = std::vector<PrefStore::Entry>;

std::string Show(const Entries& entries) {
  std::string out;
  for (const auto& e : entries) {
    out += e.key + "=";
    if (e.type() == PrefType::Int) out += std::to_string(std::get<0>(e.value));
    if (e.type() == PrefType::Float) out += std::to_string(std::get<1>(e.value));
    if (e.type() == PrefType::String) out += '"' + std::get<2>(e.value) + '"';
    out += " ";
  }
  return out;
}

bool Same(const Entries& a, const Entries& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].key != b[i].key || a[i].value != b[i].value) return false;
  return true;
}

void SetInts(std::initializer_list<std::pair<const char*, int>> values) {
  for (const auto& [key, value] : values) Prefs::WriteInt(key, value);
}

struct HandlerCase {
  const char* name;
  std::function<void()> seed;  // the saved progress before (written through the game's store)
  int scene;                   // started, then `handler` runs
  std::function<void()> handler;
  std::function<void()> prepare = [] {};  // after the scene start, before the kill is armed
};

// One run: a store in a fresh folder, the scene started, the handler run with the store killed
// after `crashAfter` of its writes (never, when negative). The file's entries once closed.
struct HandlerRun {
  Entries before, after;
  int writes = 0;
};

HandlerRun RunOnce(const HandlerCase& c, int crashAfter) {
  test::TempDir dir;
  HandlerRun run;
  {
    test::Harness h;
    RegisterGameContent();
    Prefs::Open(dir.str());
    c.seed();
    h.engine().StartScene(c.scene);
    h.Frame();
    c.prepare();
    run.before = Prefs::Store().All();
    const int start = Prefs::Store().WritesSoFar();
    Prefs::Store().CrashAfterWrites(crashAfter);
    c.handler();
    run.writes = Prefs::Store().WritesSoFar() - start;
    Prefs::UseInMemory();  // closes the file (a dead store has nothing left to close)
  }
  run.after = PrefStore::OpenForReading(dir.str()).All();
  return run;
}

// The component on the object at `path` of the running scene, shown or hidden.
template <class T>
T& At(const std::string& path) {
  return *Engine::Current().runningScene().Find(path)->Get<T>();
}

GameManager& Race() {
  return *FindFirst<GameManager>();
}

const HandlerCase kCases[] = {
    {"purchase",
     [] {
       SetInts({{"totalCoins", 500}, {"PlayerStatus0", 1}, {"PlayerStatus1", 0}});
     },
     kMenuScene,
     [] {
       auto* garage = &At<PlayerChoose>("Canvas/TruckSelectionPanel");
       garage->ToggleRight();  // truck 1, 400 coins
       garage->OnUnlock();
     }},
    {"garage first start", [] {}, kMenuScene,
     [] { At<PlayerChoose>("Canvas/TruckSelectionPanel").ToggleRight(); }},
    {"win of the furthest level",
     [] {
       SetInts({{"CurTheme", 0}, {"CurLevel", 3}, {"Theme0FLevel", 3}, {"totalCoins", 40}});
     },
     kFirstThemeScene, [] { Race().ShowGameCompElements(); }},
    {"win that opens a theme",
     [] {
       SetInts({{"CurTheme", 1}, {"CurLevel", 9}, {"FinalTheme", 1}, {"Theme1FLevel", 9}});
     },
     kFirstThemeScene + 1, [] { Race().ShowGameCompElements(); }},
    {"win of the last theme's last level",
     [] {
       SetInts({{"CurTheme", 3}, {"CurLevel", 4}, {"FinalTheme", 3}, {"Theme3FLevel", 4}});
     },
     kFirstThemeScene + 3, [] { Race().ShowGameCompElements(); }},
    {"loss",
     [] {
       SetInts({{"CurTheme", 0}, {"CurLevel", 2}, {"totalCoins", 7}});
     },
     kFirstThemeScene,
     [] {
       Race().secondsCount = 30;
       Race().ShowGameFailElements();
     }},
    {"restart after the win that raised the level",
     [] {
       SetInts({{"CurTheme", 0}, {"CurLevel", 3}, {"Theme0FLevel", 3}});
     },
     kFirstThemeScene, [] { Race().RestartRace(); }, [] { Race().ShowGameCompElements(); }},
    {"double reward",
     [] {
       SetInts({{"totalCoins", 1000}});
     },
     kFirstThemeScene, [] { Race().GrantDoubleReward(); }},
    {"free coins",
     [] {
       SetInts({{"totalCoins", 10}});
     },
     kMenuScene, [] { FindFirst<MenuManager>()->GrantFreeCoinsByAd(100, 1); }},
    {"calendar claim", [] {}, kMenuScene,
     [] { At<DailyRewardCalendar>("Canvas/DailyRewardPanel").Claim(); }},
    {"settings at the first start", [] {}, kBootScene,
     [] {
       // The audio service's creation handler writes the control type and both volumes.
       Engine::Current().StartScene(kMenuScene);
     }},
    {"profile confirmed", [] {}, kMenuScene,
     [] {
       auto* profile = &At<PlayerProfile>("PlayerProfile");
       profile->nicknameIF->SetText("Ann");
       profile->OnGoAhead();
     }},
};

void PrintTo(const HandlerCase& c, std::ostream* out) {
  *out << c.name;
}

class HandlerSavesTest : public ::testing::TestWithParam<HandlerCase> {};

TEST_P(HandlerSavesTest, KilledBetweenAnyTwoOfItsWritesTheStoreHoldsAllOrNone) {
  const HandlerCase& c = GetParam();
  const HandlerRun whole = RunOnce(c, -1);
  ASSERT_FALSE(Same(whole.before, whole.after)) << "the handler saves nothing";
  for (int n = 1; n <= whole.writes; ++n) {
    const HandlerRun killed = RunOnce(c, n);
    ASSERT_TRUE(Same(killed.before, whole.before));
    EXPECT_TRUE(Same(killed.after, whole.before) || Same(killed.after, whole.after))
        << c.name << ", killed after write " << n << " of " << whole.writes
        << ":\n before: " << Show(whole.before) << "\n killed: " << Show(killed.after)
        << "\n whole:  " << Show(whole.after);
  }
}

INSTANTIATE_TEST_SUITE_P(Handlers, HandlerSavesTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string name;
                           for (const char ch : std::string(info.param.name))
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           return name;
                         });

}  // namespace
}  // namespace rr
