#include "app/autoplay.h"

#include <cmath>
#include <cstdio>

#include "app/race_outcome.h"
#include "core/prefs_keys.h"
#include "platform/adsdk/ad_network.h"
#include "platform/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/services/input.h"
#include "platform/services/platform.h"
#include "platform/services/time.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/game_manager.h"
#include "race/saved_progress_check.h"
#include "scenes/game_content.h"

namespace rr {
namespace {
constexpr double kClickInterval = 1.0;  // a player does not hammer a button every frame
// The results take 4.8 s to count up after their panel opens.
constexpr double kResultsSeconds = 6.5;  // and a look at the totals
// Then, after a win whose results offer it, the double reward: the ad is watched and closed
// (WatchAd), and the grant follows the close.
constexpr double kAfterAd = 0.5;    // seconds after the ad card is gone
constexpr double kGrantWait = 2.0;  // the same, without a grant

void Say(const char* what, int value) {
  std::fprintf(stderr, "autoplay: %s %d\n", what, value);
}
int Wallet() {
  return Prefs::ReadInt(prefs::kTotalCoins, 0);
}
}  // namespace

void Autoplay::Tick() {
  if (finished_) return;
  if (auto why = watchdog_.Check()) return GiveUp(*why);
  const double now = Time::SecondsSinceLaunch();
  if (WatchAd(now)) {
    if (doubleRewardAt_ >= 0) doubleRewardAt_ = now;  // its grant follows the close
    return;
  }
  const int scene = Engine::Current().runningScene().buildIndex();

  if (scene == 1) {
    leavingRace_ = false;
    menus_.Tick();
    return;
  }
  if (scene >= 2) {
    Drive();
    LeaveRace(now, scene);
  }
}

// A full-screen ad holds the game until it is closed: the driver watches it to its end, as a
// player waiting for the close button would, then closes it.
bool Autoplay::WatchAd(double now) {
  adsdk::AdNetwork& network = adsdk::AdNetwork::Instance();
  if (!network.showing()) {
    adShownAt_ = -1;
    return false;
  }
  if (adShownAt_ < 0) adShownAt_ = now;
  if (now - adShownAt_ >= network.settings().length + 0.5 &&
      ClickButtonNamed(adsdk::kAdCloseButtonName))
    std::fprintf(stderr, "autoplay: pressed %s\n", adsdk::kAdCloseButtonName);
  return true;
}

// After its results the next-level button leads back into the menu: level selection after a
// win, map selection after a completed theme, the main menu after a loss. The stunt map's
// time-out offers home instead. One press: the button stays up while the menu loads.
void Autoplay::LeaveRace(double now, int scene) {
  if (finished_ || leavingRace_ || racesDriven_ == 0 || raceStartedAt_ >= 0 || !RaceOutcome() ||
      now - lastClickAt_ < kClickInterval)
    return;
  for (const char* button : {"NextLevelButton", "HomeButton"}) {
    if (!ClickButtonNamed(button)) continue;
    leavingRace_ = true;
    lastClickAt_ = now;
    std::fprintf(stderr, "autoplay: pressed %s in scene %d\n", button, scene);
    return;
  }
}

void Autoplay::Drive() {
  // A race ends for the driver when its results show, won or lost.
  // It watches the results count up, as a player would, before it goes on.
  if (raceStartedAt_ >= 0)
    if (auto outcome = RaceOutcome()) {
      if (resultsAt_ < 0) {
        resultsAt_ = Time::GameSeconds();
        SayResultsShowing(*outcome);
      }
      if (ResultsDone(*outcome)) FinishRace(*outcome);
      return;
    }
  SceneObject* truck = FindTagged("Player");
  VehicleController* vehicle = truck ? truck->Get<VehicleController>() : nullptr;
  const bool driving = vehicle && vehicle->canControl;
  // The results of the race just driven stay up while the next scene loads: no new race.
  if (!driving || RaceOutcome()) {
    AutoplayDriver::Release();
    return;
  }
  driver_.Steer(*vehicle);
  if (raceStartedAt_ < 0) {
    raceStartedAt_ = Time::GameSeconds();
    resultsAt_ = -1;
    doubleRewardAt_ = -1;
    granted_ = 0;
    raceName_ = RaceName();
    race_ = {Prefs::ReadInt(prefs::kCurrentTheme, 0), Prefs::ReadInt(prefs::kCurrentLevel, 0)};
    raceWasFurthest_ = race_ == FurthestRace();
    walletAtStart_ = Wallet();
    Say("took control in scene", Engine::Current().runningScene().buildIndex());
  }
}

// Said as the results panel opens, a moment before the race's reward is saved: what the reward
// is made of, so that a kill between the saving and the report after the results can be checked
// against it (a win adds a bonus of 100 to 149 on top).
void Autoplay::SayResultsShowing(const std::string& outcome) {
  const GameManager* race = FindFirst<GameManager>();
  if (!race || outcome == "time up") return;
  const bool won = outcome == "won";
  std::fprintf(stderr, "autoplay: results showing: %s, race time reward %d, coins %d\n",
               outcome.c_str(), RaceTimeReward(won, race->minuteCount, race->secondsCount),
               race->coinsCounter);
}

bool Autoplay::ResultsDone(const std::string& outcome) {
  const double now = Time::SecondsSinceLaunch();
  if (Time::GameSeconds() - resultsAt_ < kResultsSeconds) return false;
  if (doubleRewardAt_ < 0) {
    if (outcome != "won" || !ButtonShown("DoubleRewardBtn")) return true;
    walletAtDoubleReward_ = Wallet();
    ClickButtonNamed("DoubleRewardBtn");
    doubleRewardAt_ = now;
    std::fprintf(stderr, "autoplay: pressed DoubleRewardBtn\n");
    return false;
  }
  // The grant follows the ad (a moment is left for the ad's own close to be heard); without
  // one the driver goes on a little later.
  const int grant = Wallet() - walletAtDoubleReward_;
  if (now - doubleRewardAt_ < kAfterAd || (grant == 0 && now - doubleRewardAt_ < kGrantWait))
    return false;
  granted_ = grant;
  if (grant != 0)
    std::fprintf(stderr, "autoplay: granted %d coins for the double reward (wallet %d)\n", grant,
                 Wallet());
  return true;
}

void Autoplay::FinishRace(const std::string& outcome) {
  AutoplayDriver::Release();
  raceStartedAt_ = -1;
  ++racesDriven_;
  for (const std::string& fault : SavedProgressFaults(kTruckCount))
    std::fprintf(stderr, "autoplay: saved progress broken after race %d: %s\n", racesDriven_,
                 fault.c_str());
  std::fprintf(stderr, "autoplay: finished the race in scene %d: %s (%d of %d): %s, %s, truck %s\n",
               Engine::Current().runningScene().buildIndex(), outcome.c_str(), racesDriven_, races_,
               raceName_.c_str(), RaceFigures().c_str(),
               TruckName(Prefs::ReadInt(prefs::kSelectedTruck, 0)).c_str());
  PlanNextRace(outcome);
  if (racesDriven_ >= races_) {
    finished_ = true;
    Platform::Quit();
  }
}

// Normally the furthest race; after two losses in a row there, one race on the best-paying
// level won so far, then the furthest again.
void Autoplay::PlanNextRace(const std::string& outcome) {
  if (outcome == "won") {
    int& best = paidByLevel_[{race_.theme, race_.level}];
    best = std::max(best, Wallet() - walletAtStart_ - granted_);
  }
  const bool replayed = replaying_;
  replaying_ = false;
  lossesAtFurthest_ = raceWasFurthest_ && outcome == "lost" ? lossesAtFurthest_ + 1 : 0;
  menus_.Choose(std::nullopt);
  if (replayed || lossesAtFurthest_ < 2) return;
  lossesAtFurthest_ = 0;
  RaceChoice replay;
  int paid = -1;
  for (const auto& [level, coins] : paidByLevel_)
    if (coins > paid && RaceChoice{level.first, level.second} != FurthestRace()) {
      paid = coins;
      replay = {level.first, level.second};
    }
  if (paid < 0) {
    // Nothing won yet in this run: the level before the furthest, the one won last.
    const RaceChoice furthest = FurthestRace();
    if (furthest.level > 0) {
      replay = {furthest.theme, furthest.level - 1};
    } else if (furthest.theme > 0) {
      replay = {furthest.theme - 1, furthest.theme - 1 < 2 ? 9 : 4};
    } else {
      return;  // nothing won at all
    }
  }
  replaying_ = true;
  menus_.Choose(replay);
  std::fprintf(stderr, "autoplay: lost twice at theme %d level %d; replaying theme %d level %d\n",
               race_.theme, race_.level, replay.theme, replay.level);
}

void Autoplay::GiveUp(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  AutoplayDriver::Release();
  finished_ = failed_ = true;
  Platform::Quit();
}

}  // namespace rr
