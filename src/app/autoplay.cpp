#include "app/autoplay.h"

#include <cmath>
#include <cstdio>

#include "app/race_outcome.h"
#include "platform/adsdk/ad_network.h"
#include "platform/engine.h"
#include "platform/services/input.h"
#include "platform/services/platform.h"
#include "platform/services/time.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {
namespace {
constexpr double kClickInterval = 1.0;  // a player does not hammer a button every frame
// The results take 4.8 s to count up after their panel opens.
constexpr double kResultsSeconds = 6.5;  // and a look at the totals

void Say(const char* what, int value) {
  std::fprintf(stderr, "autoplay: %s %d\n", what, value);
}
}  // namespace

void Autoplay::Tick() {
  if (finished_) return;
  if (auto why = watchdog_.Check()) return GiveUp(*why);
  const double now = Time::SecondsSinceLaunch();
  if (WatchAd(now)) return;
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
      if (resultsAt_ < 0) resultsAt_ = Time::GameSeconds();
      if (Time::GameSeconds() - resultsAt_ >= kResultsSeconds) FinishRace(*outcome);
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
    raceName_ = RaceName();
    Say("took control in scene", Engine::Current().runningScene().buildIndex());
  }
}

void Autoplay::FinishRace(const std::string& outcome) {
  AutoplayDriver::Release();
  raceStartedAt_ = -1;
  ++racesDriven_;
  std::fprintf(stderr, "autoplay: finished the race in scene %d: %s (%d of %d): %s, %s\n",
               Engine::Current().runningScene().buildIndex(), outcome.c_str(), racesDriven_, races_,
               raceName_.c_str(), RaceFigures().c_str());
  if (racesDriven_ >= races_) {
    finished_ = true;
    Platform::Quit();
  }
}

void Autoplay::GiveUp(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  AutoplayDriver::Release();
  finished_ = failed_ = true;
  Platform::Quit();
}

}  // namespace rr
