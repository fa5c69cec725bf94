#include "platform/vehicle/vehicle_controller.h"

#include <algorithm>

#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/internal/engine_state.h"
#include "platform/readout.h"
#include "platform/time.h"

namespace rr {

MobileControllerType VehicleSettings::controllerType() {
  return internal::State().controllerType;
}
void VehicleSettings::SetControllerType(MobileControllerType type) {
  internal::State().controllerType = type;
}

// Simple kinematic driving on flat ground; the physics-based trucks replace it.
void VehicleController::FixedUpdate() {
  const float dt = Time::fixedDeltaTime();
  float throttle = 0, steer = 0;
  if (canControl) {
    if (driver == Driver::Opponent) {
      throttle = 1;
    } else {
      throttle = (Input::GetKey(Key::Accelerate) ? 1.0f : 0.0f) -
                 (Input::GetKey(Key::Brake) ? 1.0f : 0.0f);
      steer = (Input::GetKey(Key::SteerRight) ? 1.0f : 0.0f) -
              (Input::GetKey(Key::SteerLeft) ? 1.0f : 0.0f);
      steer = std::clamp(steer + Input::steerAxis(), -1.0f, 1.0f);
    }
  }
  if (throttle != 0) {
    speed_ = std::clamp(speed_ + throttle * acceleration * dt, -maxSpeed * 0.3f, maxSpeed);
  } else {
    speed_ = MoveTowards(speed_, 0, acceleration * 0.5f * dt);  // rolls to a stop
  }
  if (speed_ == 0) return;
  Transform& t = transform();
  if (steer != 0)
    t.SetRotation(Quaternion::AngleAxis(steer * turnRate * dt, Vector3::Up()) * t.rotation());
  t.SetPosition(t.position() + t.forward() * (speed_ * dt));
}

void VehicleController::ResetCarImediate() {
  Log("outt");
  Log("out");
  Log("in");
  Transform& t = transform();
  t.SetRotation(Quaternion::AngleAxis(t.rotation().Heading(), Vector3::Up()));
  t.SetPosition(t.position() + Vector3::Up() * 3.0f);
  resetTimer = 0;
}

void VehicleController::Inspect(Readout& out) const {
  out.Set("control", canControl);
  out.Set("position", transform().position());
  out.Set("heading", static_cast<double>(transform().rotation().Heading()));
}

}  // namespace rr
