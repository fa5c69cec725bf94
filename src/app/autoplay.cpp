#include "app/autoplay.h"

#include <cmath>
#include <cstdio>

#include "platform/application.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/time.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {
namespace {
// How long the driver drives on the stunt map, which has no finish line.
constexpr double kDrivingSeconds = 30;
constexpr int kStuntSceneIndex = 6;
constexpr double kClickInterval = 1.0;  // a player does not hammer a button every frame

void Say(const char* what, int value) {
  std::fprintf(stderr, "autoplay: %s %d\n", what, value);
}
}  // namespace

void Autoplay::Tick() {
  if (finished_) return;
  const double now = Time::realtimeSinceStartup();
  const int scene = Engine::Current().activeScene().buildIndex();

  if (scene == 1) {
    leavingRace_ = false;
    menus_.Tick();
    return;
  }
  if (scene >= 2) {
    // The results are up: the race is over, and the next-level button leads back into the
    // menu's level selection (map selection after a completed theme).
    if (ButtonShown("NextLevelButton")) {
      Input::SetKey(Key::Accelerate, false);
      Input::SetSteerAxis(0);
      if (raceStartedAt_ >= 0) EndRace();
      // One press: the button stays up while the menu loads behind the bar.
      if (!finished_ && !leavingRace_ && now - lastClickAt_ >= kClickInterval &&
          ClickButtonNamed("NextLevelButton")) {
        leavingRace_ = true;
        lastClickAt_ = now;
        Say("pressed NextLevelButton in scene", scene);
      }
      return;
    }
    Drive();
  }
}

void Autoplay::Drive() {
  GameObject* truck = FindWithTag("Player");
  VehicleController* vehicle = truck ? truck->GetComponent<VehicleController>() : nullptr;
  const bool driving = vehicle && vehicle->canControl;
  Input::SetKey(Key::Accelerate, driving);
  if (!driving) return;
  if (raceStartedAt_ < 0) {
    raceStartedAt_ = Time::time();
    Say("took control in scene", Engine::Current().activeScene().buildIndex());
  }
  // A gentle weave keeps the truck on its road.
  Input::SetSteerAxis(0.15f * static_cast<float>(std::sin((Time::time() - raceStartedAt_) * 0.8)));
  // The stunt map has no finish line: a drive there ends after a while.
  if (Engine::Current().activeScene().buildIndex() == kStuntSceneIndex &&
      Time::time() - raceStartedAt_ >= kDrivingSeconds) {
    Input::SetKey(Key::Accelerate, false);
    Input::SetSteerAxis(0);
    EndRace();
  }
}

void Autoplay::EndRace() {
  raceStartedAt_ = -1;
  ++racesDriven_;
  Say("races driven:", racesDriven_);
  if (racesDriven_ >= races_) {
    finished_ = true;
    Application::Quit();
  }
}

}  // namespace rr
