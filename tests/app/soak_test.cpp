// A random-input soak of the whole game, headless and in process: hundreds of menu visits and
// races with random presses of the buttons on screen, random taps, random driving input,
// pauses, restarts, homes, back keys, typed nicknames and restarts of the game on the same data
// directory. After every visit the saved progress must hold its invariants. Seeded: a finding
// prints the seed and the visit, and RR_SOAK_SEED=<seed> replays the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/autoplay_driver.h"
#include "app/autoplay_menus.h"
#include "app/race_outcome.h"
#include "core/build_indices.h"
#include "core/prefs_keys.h"
#include "menus/player_choose.h"
#include "platform/adsdk/ad_network.h"
#include "platform/daily_reward/daily_reward_calendar.h"
#include "platform/services/log.h"
#include "platform/services/random.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/game_content.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

constexpr int kVisits = 200;
constexpr int kVisitsPerLaunch = 25;  // then the game is closed and started again
// Each launch plays at one of these frame rates, as on machines of different speed (the same
// physics, in more or fewer frames).
constexpr int kFrameRates[] = {10, 20, 30};
constexpr int kTrucks = 6;

// The saved values that only ever grow for a player (the wallet aside: a truck costs coins).
struct Progress {
  std::map<std::string, int> values;  // progress keys and the wallet
  static Progress Read() {
    Progress p;
    for (const auto& e : Prefs::Store().All()) {
      const bool grows = e.key == prefs::kTotalCoins || e.key == prefs::kFinalTheme ||
                         e.key == prefs::kMissionCount ||
                         e.key.rfind(prefs::kPlayerStatusPrefix, 0) == 0 ||
                         (e.key.rfind(prefs::kThemeLevelPrefix, 0) == 0 &&
                          e.key.find(prefs::kThemeLevelSuffix) != std::string::npos);
      if (grows && e.type() == PrefType::Int) p.values[e.key] = std::get<int>(e.value);
    }
    return p;
  }
  int Get(const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() ? 0 : it->second;
  }
};

class Soak {
 public:
  Soak(std::uint32_t seed) : seed_(seed), rng_(seed) {}

  // Runs the visits; returns the first finding, empty when there is none.
  std::string Run() {
    std::string finding = Launch();
    if (!finding.empty()) return finding;
    for (visit = 1; visit <= kVisits; ++visit) {
      if (visit % kVisitsPerLaunch == 0 && !(finding = Launch()).empty()) break;
      const Progress before = Progress::Read();
      finding = Visit();
      if (finding.empty()) finding = CheckStore(before);
      if (!finding.empty()) break;
    }
    return finding;
  }

  int visit = 0;  // the one under way, or the one a finding came from
  int menuVisits = 0, raceVisits = 0, racesFinished = 0, launches = 0, presses = 0, taps = 0;

 private:
  double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
  bool Chance(double p) { return Uniform(0, 1) < p; }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  double Now() const { return Time::SecondsSinceLaunch(); }
  int SceneIndex() { return h_->engine().runningScene().buildIndex(); }

  // The game as a player starts it, on the same data directory each time.
  // Returns a finding, or empty.
  std::string Launch() {
    h_.reset();  // the old game ends before the new one opens the store
    h_ = std::make_unique<test::Harness>(1.0 / kFrameRates[Pick(3)]);
    ++launches;
    Prefs::Open(dir_.str());
    Random::Seed(seed_ + static_cast<std::uint32_t>(launches));
    RegisterGameContent();
    adsdk::AdNetworkSettings ads;
    ads.latency = 0.3;
    ads.length = 1.5;
    ads.seed = seed_;
    adsdk::AdNetwork::Instance().Configure(ads);
    // A day passes every minute of play, so the daily reward comes round.
    DailyRewardCalendar::SetClock(
        [] { return 20000 * 86400 + std::int64_t(Time::SecondsSinceLaunch() * 1440); });
    Platform::SetAddressOpener([](const std::string&) { return true; });
    CreatePersistentServices();
    h_->engine().StartScene(0);
    // The boot screen hands over to the menu by itself.
    while (SceneIndex() == 0 && Now() < 30) h_->Frame();
    return SceneIndex() == kMenuScene ? "" : "the boot screen did not lead to the menu in 30 s";
  }

  std::vector<Button*> LiveButtons() {
    std::vector<Button*> live;
    for (Scene* scene : h_->engine().scenes())
      for (SceneObject* o : scene->Objects())
        if (o->IsActive())
          if (auto* b = o->Get<Button>(); b && b->interactable) live.push_back(b);
    return live;
  }

  bool PressNamed(const char* name) {
    for (Button* b : LiveButtons())
      if (b->sceneObject().name() == name) return b->Press();
    return false;
  }

  // One random thing a player does.
  void Act(bool racing) {
    const double r = Uniform(0, 1);
    if (r < 0.35) {
      std::vector<Button*> live = LiveButtons();
      if (!live.empty()) {
        presses += live[static_cast<std::size_t>(Pick(static_cast<int>(live.size())))]->Press();
        return;
      }
    }
    if (r < 0.45) {  // a tap anywhere on the canvas, down now and up a few frames later
      Input::SetPointer(
          {static_cast<float>(Uniform(0, 1280)), static_cast<float>(Uniform(0, 720)), 0}, true);
      tapUntil_ = Now() + Uniform(0, 0.3);
      ++taps;
      return;
    }
    if (r < 0.52) return Input::PressKeyOnce(Key::Back);
    if (r < 0.60) {
      for (const char* name : {"PauseButton", "ResumeButton", "RestartButton", "HomeButton"})
        if (Chance(0.5) && PressNamed(name)) return;
      return;
    }
    if (r < 0.63) {  // a nickname, with whatever a keyboard can send
      std::string text;
      const int n = Pick(40);
      for (int i = 0; i < n; ++i) text += static_cast<char>(Pick(256));
      TypeIntoTextFieldNamed("NicknameIF", text);
      return;
    }
    // Driving input, in a race or not.
    const Key keys[] = {Key::Accelerate, Key::Brake,     Key::SteerLeft, Key::SteerRight,
                        Key::Nitro,      Key::Handbrake, Key::ResetCar,  Key::ChangeCamera};
    Input::SetKey(keys[Pick(8)], Chance(racing ? 0.7 : 0.5));
    if (Chance(0.3)) Input::SetSteerAxis(static_cast<float>(Uniform(-1.2, 1.2)));
  }

  // What a player does in a race driven to its end: pause (by button or back key) and go on,
  // look through another camera, fire the nitro.
  void Interrupt() {
    switch (Pick(4)) {
      case 0:
        PressNamed("PauseButton");
        resumeAt_ = Now() + Uniform(0.1, 2);
        break;
      case 1:
        Input::PressKeyOnce(Key::Back);
        resumeAt_ = Now() + Uniform(0.1, 2);
        break;
      case 2:
        Input::PressKeyOnce(Key::ChangeCamera);
        break;
      default:
        Input::PressKeyOnce(Key::Nitro);
    }
  }

  void ReleaseAll() {
    AutoplayDriver::Release();
    for (int k = 0; k < static_cast<int>(Key::Count); ++k)
      Input::SetKey(static_cast<Key>(k), false);
    Input::SetSteerAxis(0);
    Input::SetPointer({}, false);
  }

  // One stay in a scene: until the scene changes, or a while in the menu; a race that goes on
  // too long is left by its home button. Returns a finding, or empty.
  std::string Visit() {
    const int scene = SceneIndex();
    const bool race = scene >= kFirstThemeScene;
    (race ? raceVisits : menuVisits) += 1;
    // Half the visits take the driver's way: straight to a race through the menu, or driving
    // the race to its end with random presses in between; the rest are random throughout.
    const bool guided = Chance(0.5);
    const double start = Now();
    const double length = guided ? (race ? 120 : 20) : (race ? Uniform(3, 25) : Uniform(1, 8));
    AutoplayMenus menus;
    AutoplayDriver driver;
    bool finished = false;
    double nextAct = start + Uniform(0, 0.5);
    while (SceneIndex() == scene) {
      const double now = Now();
      if (now - start > length) {
        if (!race) break;  // a menu visit ends by itself
        // Leave: close a full-screen ad (the game stands still under it), then home, through
        // the pause menu if need be.
        if (!PressNamed(adsdk::kAdCloseButtonName) && !PressNamed("HomeButton") &&
            !PressNamed("NextLevelButton"))
          PressNamed("PauseButton");
        if (now - start > length + 30) {
          std::string shown;
          for (Button* b : LiveButtons()) shown += " " + b->sceneObject().name();
          return "stuck in scene " + std::to_string(scene) +
                 " for 30 s after asking to leave; buttons shown:" + shown;
        }
      } else if (now >= nextAct) {
        if (guided && race)
          Interrupt();
        else
          Act(race);
        nextAct = now + (guided ? Uniform(1, 6) : Uniform(0.05, 0.8));
      }
      if (guided && race && resumeAt_ >= 0 && now >= resumeAt_) {
        PressNamed("ResumeButton");
        resumeAt_ = -1;
      }
      // The driver's way closes a full-screen ad as soon as it can be closed.
      if (guided) PressNamed(adsdk::kAdCloseButtonName);
      if (guided && !race) menus.Tick();
      if (guided && race && !RaceOutcome()) {
        SceneObject* truck = FindTagged("Player");
        auto* vehicle = truck ? truck->Get<VehicleController>() : nullptr;
        if (vehicle && vehicle->canControl) driver.Steer(*vehicle);
      }
      if (tapUntil_ >= 0 && now >= tapUntil_) {
        Input::SetPointer(Input::PointerPosition(), false);
        tapUntil_ = -1;
      }
      if (race && !finished && RaceOutcome()) {
        finished = true;
        ++racesFinished;
      }
      if (auto* garage = FindFirst<PlayerChoose>()) prices_ = garage->playerPricesArr;
      h_->Frame();
      if (Platform::quitRequested()) {  // the exit panel's yes: the player starts it again
        ReleaseAll();
        return Launch();
      }
    }
    ReleaseAll();
    resumeAt_ = -1;
    return "";
  }

  // The invariants of saved progress after a visit that started with `before`.
  std::string CheckStore(const Progress& before) {
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.path().filename().string().find(".damaged") != std::string::npos)
        return "the store was moved aside: " + e.path().filename().string();
    if (Prefs::Store().IsInMemory() || !Prefs::Store().Problem().empty())
      return "the store is not in use: " + Prefs::Store().Problem();
    for (const auto& e : Prefs::Store().All())
      if (auto info = prefs::FindKey(e.key); info && info->type != e.type())
        return "key " + e.key + " has the wrong type";

    const Progress after = Progress::Read();
    int spendable = 0;  // what the trucks bought in this visit cost
    for (const auto& [key, value] : after.values) {
      if (key == prefs::kTotalCoins) continue;
      if (value < before.Get(key))
        return key + " went down from " + std::to_string(before.Get(key)) + " to " +
               std::to_string(value);
      if (key.rfind(prefs::kPlayerStatusPrefix, 0) == 0) {
        if (value != 0 && value != 1) return key + " is " + std::to_string(value);
        const auto index = static_cast<std::size_t>(std::stoi(key.substr(12)));
        if (value == 1 && before.Get(key) == 0 && index < prices_.size())
          spendable += prices_[index];
      }
    }
    for (const auto& key : {prefs::kFinalTheme}) {
      const int v = after.Get(key);
      if (v < 0 || v >= prefs::kThemeCount) return std::string(key) + " is " + std::to_string(v);
    }
    const int wallet = after.Get(prefs::kTotalCoins), was = before.Get(prefs::kTotalCoins);
    if (wallet < 0) return "the wallet is " + std::to_string(wallet);
    if (wallet < was - spendable)
      return "the wallet went down from " + std::to_string(was) + " to " + std::to_string(wallet) +
             " (trucks bought for " + std::to_string(spendable) + ")";
    const int truck = Prefs::ReadInt(prefs::kSelectedTruck, 0);
    if (truck < 0 || truck >= kTrucks) return "the selected truck is " + std::to_string(truck);
    if (Prefs::Contains(prefs::PlayerStatusKey(0)) &&
        Prefs::ReadInt(prefs::PlayerStatusKey(truck), 0) != 1)
      return "the selected truck " + std::to_string(truck) + " is not owned";
    const int theme = Prefs::ReadInt(prefs::kCurrentTheme, 0);
    if (theme < 0 || theme >= prefs::kThemeCount)
      return "the current theme is " + std::to_string(theme);
    return "";
  }

  std::uint32_t seed_;
  std::mt19937 rng_;
  test::TempDir dir_;
  std::unique_ptr<test::Harness> h_;
  std::vector<int> prices_;
  double tapUntil_ = -1;
  double resumeAt_ = -1;
};

TEST(Soak, RandomPlayKeepsSavedProgressWhole) {
  const char* asked = std::getenv("RR_SOAK_SEED");
  const std::uint32_t seed =
      asked ? static_cast<std::uint32_t>(std::strtoul(asked, nullptr, 10)) : 20261225;
  LogCapture quiet;  // the game's own log lines would drown the report
  Soak soak(seed);
  const std::string finding = soak.Run();
  std::printf(
      "soak: seed %u, %d menu visits, %d race visits (%d finished), %d launches, %d presses, "
      "%d taps, findings: %d\n",
      seed, soak.menuVisits, soak.raceVisits, soak.racesFinished, soak.launches, soak.presses,
      soak.taps, finding.empty() ? 0 : 1);
  EXPECT_EQ(finding, "") << "soak: seed " << seed << ", visit " << soak.visit
                         << " (replay with RR_SOAK_SEED=" << seed << ")";
  EXPECT_GE(soak.menuVisits + soak.raceVisits, kVisits);
  EXPECT_GT(soak.racesFinished, 0) << "the soak reached the end of some races";
}

}  // namespace
}  // namespace rr
