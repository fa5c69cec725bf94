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
  if (auto why = watchdog_.Check()) return GiveUp(*why);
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
  Input::SetKey(Key::Accelerate, driving);
  if (!driving) return;
  if (raceStartedAt_ < 0) {
    raceStartedAt_ = Time::time();
    Say("took control in scene", Engine::Current().activeScene().buildIndex());
  }
  // A gentle weave keeps the truck on its road.
  Input::SetSteerAxis(0.15f * static_cast<float>(std::sin((Time::time() - raceStartedAt_) * 0.8)));
  if (Time::time() - raceStartedAt_ >= kDrivingSeconds) {
    Input::SetKey(Key::Accelerate, false);
    Input::SetSteerAxis(0);
    raceStartedAt_ = -1;
    ++racesDriven_;
    // Not a finished race: the tracks have no finish line yet.
    std::fprintf(stderr, "autoplay: drove %.0f s in scene %d (%d of %d)\n", kDrivingSeconds,
                 Engine::Current().activeScene().buildIndex(), racesDriven_, races_);
    if (racesDriven_ >= races_) {
      finished_ = true;
      Application::Quit();
    }
  }
}

void Autoplay::GiveUp(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  Input::SetKey(Key::Accelerate, false);
  Input::SetSteerAxis(0);
  finished_ = failed_ = true;
  Application::Quit();
}

}  // namespace rr
