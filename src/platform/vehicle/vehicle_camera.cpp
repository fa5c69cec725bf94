#include "platform/vehicle/vehicle_camera.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/objects/readout.h"
#include "platform/objects/scene_object.h"
#include "platform/services/time.h"
#include "platform/vehicle/vehicle_math.h"

namespace rr {
namespace {

using namespace vehicle;

struct View {
  float back, up, lookAhead, lookUp;
};
View ViewOf(CameraMode mode) {
  switch (mode) {
    case CameraMode::TopDown:
      return {4, 22, 2, 0};
    case CameraMode::Far:
      return {16, 7, 4, 1};
    case CameraMode::Hood:
      return {-0.6f, 2.1f, 20, 1.2f};
    case CameraMode::Chase:
      break;
  }
  return {8, 3.4f, 4, 1.3f};
}

// Angle from a to b in degrees, the short way round.
float DeltaAngle(float a, float b) {
  float d = std::fmod(b - a, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

}  // namespace

const char* CameraModeName(CameraMode mode) {
  switch (mode) {
    case CameraMode::TopDown:
      return "top-down";
    case CameraMode::Hood:
      return "hood";
    case CameraMode::Far:
      return "far";
    case CameraMode::Chase:
      break;
  }
  return "chase";
}

void VehicleCamera::ChangeView() {
  SetMode(static_cast<CameraMode>((static_cast<int>(mode) + 1) % 4));
}

void VehicleCamera::SetMode(CameraMode next) {
  if (next == mode) return;
  mode = next;
  placed_ = false;  // a new view starts in place rather than swinging across the track
}

void VehicleCamera::OnAfterFrame() {
  SceneObject* truck = target.get();
  if (!truck || !truck->IsActive()) {
    truck = FindTagged("Player");
    target = truck;
  }
  if (!truck) return;
  const Transform& t = truck->transform();
  const Vector3 at = t.position();
  const float dt = Time::UnscaledFrameSeconds();
  Transform& self = transform();

  if (mode == CameraMode::Hood) {  // fixed to the truck
    const View v = ViewOf(mode);
    const Quaternion r = t.rotation();
    self.SetPosition(at + r * Vector3{0, v.up, -v.back});
    self.SetRotation(r);
    placed_ = true;
    return;
  }
  // Follow the heading (not pitch or roll, which would shake the view over bumps).
  const float heading = t.rotation().Heading();
  heading_ = placed_ ? heading_ + DeltaAngle(heading_, heading) * Approach(followRate * 0.8f, dt)
                     : heading;
  const View v = ViewOf(mode);
  const Quaternion yaw = HeadingRotation(heading_);
  const Vector3 wanted = at + yaw * Vector3{0, v.up, -v.back};
  const Vector3 from = self.position();
  const bool jump = !placed_ || Distance(from, wanted) > 60;  // a reset or a new view
  const Vector3 position = jump ? wanted : Lerp(from, wanted, Approach(followRate, dt));
  self.SetPosition(position);
  const Vector3 focus = at + yaw * Vector3{0, v.lookUp, v.lookAhead};
  const Vector3 look = focus - position;
  self.SetRotation(
      LookRotation(look, mode == CameraMode::TopDown ? yaw * Vector3::Forward() : Vector3::Up()));
  placed_ = true;
}

void VehicleCamera::Inspect(Readout& out) const {
  out.Set("cameraMode", CameraModeName(mode));
}

}  // namespace rr
