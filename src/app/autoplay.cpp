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
// How long the driver drives each race. The tracks have no finish line yet, so a race ends for
// the driver when this time has passed since it took control.
constexpr double kDrivingSeconds = 30;
constexpr double kClickInterval = 1.0;  // a player does not hammer a button every frame

void Say(const char* what, int value) {
  std::fprintf(stderr, "autoplay: %s %d\n", what, value);
}
}  // namespace

void Autoplay::Tick() {
  if (finished_) return;
  const double now = Time::realtimeSinceStartup();
  const int scene = Engine::Current().activeScene().buildIndex();

  if (scene == 1 && now - lastClickAt_ >= kClickInterval) {
    if (ClickButtonNamed("PlayButton")) {
      lastClickAt_ = now;
      Say("pressed PlayButton in scene", scene);
    }
    return;
  }
  if (scene >= 2) Drive();
}

void Autoplay::Drive() {
  GameObject* truck = FindWithTag("Player");
  VehicleController* vehicle = truck ? truck->GetComponent<VehicleController>() : nullptr;
  const bool driving = vehicle && vehicle->canControl;
  if (!driving) {
    AutoplayDriver::Release();
    return;
  }
  driver_.Steer(*vehicle);
  if (raceStartedAt_ < 0) {
    raceStartedAt_ = Time::time();
    Say("took control in scene", Engine::Current().activeScene().buildIndex());
  }
  if (Time::time() - raceStartedAt_ >= kDrivingSeconds) {
    AutoplayDriver::Release();
    raceStartedAt_ = -1;
    ++racesDriven_;
    Say("races driven:", racesDriven_);
    if (racesDriven_ >= races_) {
      finished_ = true;
      Application::Quit();
    }
  }
}

}  // namespace rr
