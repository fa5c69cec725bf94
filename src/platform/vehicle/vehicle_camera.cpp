#include "platform/vehicle/vehicle_camera.h"

#include <cmath>

#include "platform/objects/object_lookup.h"
#include "platform/objects/readout.h"
#include "platform/objects/scene_object.h"
#include "platform/physics/physics_world.h"
#include "platform/services/time.h"
#include "platform/vehicle/vehicle_controller.h"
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
    case CameraMode::Hood:  // the truck's own seat (TruckBuild::hoodCamera)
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
  if (!vehicle_ || vehicleOf_.get() != truck) {
    vehicle_ = truck->Get<VehicleController>();
    vehicleOf_ = truck;
  }
  const VehicleController* vehicle = vehicle_.get();

  if (mode == CameraMode::Hood) {  // fixed to the truck, ahead of its cab
    const Quaternion r = t.rotation();
    const Vector3 seat = vehicle ? vehicle->build.hoodCamera : Vector3{0, 1.6f, 2.3f};
    self.SetPosition(at + r * seat);
    self.SetRotation(LookRotation(r * Vector3{0, -0.06f, 1}, r * Vector3::Up()));
    placed_ = true;
    return;
  }
  // Follow the heading (not pitch or roll, which would shake the view over bumps). The camera
  // keeps its place behind the truck rather than chasing it, so the truck stays one size
  // however fast it goes; only the heading and the height are smoothed.
  const float heading = t.rotation().Heading();
  const bool jump = !placed_ || Distance(self.position(), at) > 60;  // a reset or a new view
  heading_ =
      jump ? heading : heading_ + DeltaAngle(heading_, heading) * Approach(followRate * 0.8f, dt);
  height_ = jump ? at.y : height_ + (at.y - height_) * Approach(followRate * 1.5f, dt);
  const View v = ViewOf(mode);
  const Quaternion yaw = HeadingRotation(heading_);
  const Vector3 anchor{at.x, height_, at.z};
  const Vector3 wanted = anchor + yaw * Vector3{0, v.up, -v.back};

  // Scenery between the truck and the camera: the camera comes in in front of it at once and
  // goes back out gently once the view is clear.
  const Vector3 eye = at + Vector3{0, 1.5f, 0};
  const Vector3 toWanted = wanted - eye;
  const float full = toWanted.Length();
  float reach = full;
  RaycastHit hit;
  const RigidBody* own = vehicle ? vehicle->body() : nullptr;
  if (full > 0.1f && PhysicsWorld::Current() &&
      PhysicsWorld::Current()->Raycast(eye, toWanted, full + 0.3f, hit, own) && !hit.rigidbody)
    reach = std::max(hit.distance - 0.4f, 1.5f);
  pull_ = jump || reach < pull_ ? reach : pull_ + (reach - pull_) * Approach(2, dt);
  pull_ = std::min(pull_, full);
  const Vector3 position = full > 0.1f ? eye + toWanted * (pull_ / full) : wanted;
  self.SetPosition(position);
  const Vector3 focus = anchor + yaw * Vector3{0, v.lookUp, v.lookAhead};
  const Vector3 look = focus - position;
  self.SetRotation(
      LookRotation(look, mode == CameraMode::TopDown ? yaw * Vector3::Forward() : Vector3::Up()));
  placed_ = true;
}

void VehicleCamera::Inspect(Readout& out) const {
  out.Set("cameraMode", CameraModeName(mode));
}

}  // namespace rr
