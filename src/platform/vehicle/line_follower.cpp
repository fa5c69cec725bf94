#include "platform/vehicle/line_follower.h"

#include <algorithm>
#include <cmath>

#include "platform/objects/scene_object.h"
#include "platform/vehicle/driving_line.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_math.h"

namespace rr {

float LineFollower::SpeedAhead(const DrivingLine& line, float from, int near, float speed,
                               float top) const {
  // Look as far as it takes to stop from this speed, and a little more.
  const float decel = std::max(tuning.brakeDeceleration, 1.0f);
  const float horizon = speed * speed / (2 * decel) + 15;
  float allowed = top;
  // The end of the line is where it stops (past the finish, in a race).
  const float left = line.length() - from;
  if (left < horizon) allowed = std::sqrt(2 * decel * std::max(left - 4, 0.0f));
  line.ForEachStretch(
      from, from + horizon,
      [&](const DrivingLine::Stretch& s) {
        float limit = top;
        if (s.curvature > 1e-4f)
          limit = std::min(limit, std::sqrt(tuning.cornerGrip / s.curvature));
        if (s.crest) limit = std::min(limit, tuning.crestSpeed);
        if (s.speedLimit > 0) limit = std::min(limit, s.speedLimit);
        // The speed it may have now and still be down to `limit` there.
        const float d = s.distance - from;
        allowed = std::min(allowed, std::sqrt(limit * limit + 2 * decel * std::max(d - 2, 0.0f)));
      },
      near);
  return allowed;
}

DriveInput LineFollower::Drive(const DrivingLine& line, const VehicleController& truck) {
  DriveInput in;
  if (!truck.canControl || !line.Valid()) return in;
  const Transform& t = truck.transform();
  const Vector3 at = t.position();
  const DrivingLine::Place place = line.Locate(at, hint_);
  hint_ = place.segment;
  progress_ = place.distance;
  const float speed = truck.speed();

  // Steering: pursue a point ahead on the line.
  const float ahead = tuning.lookAhead + std::fabs(speed) * 0.45f;
  const Vector3 aim = line.PointAt(place.distance + ahead, place.segment);
  const Vector3 local = vehicle::Inverse(t.rotation()) * (aim - at);
  const float distance = std::max(std::sqrt(local.x * local.x + local.z * local.z), 1.0f);
  const float alpha = std::atan2(local.x, local.z);
  const float wheelAngle = std::atan(2 * truck.build.wheelBase() * std::sin(alpha) / distance);
  in.steer = std::clamp(wheelAngle / std::max(truck.MaxSteerAngle(), 0.05f), -1.0f, 1.0f);

  // Speed: as fast as the line ahead allows.
  const float top = truck.build.topSpeed * std::clamp(tuning.skill, 0.1f, 1.5f);
  target_ = SpeedAhead(line, place.distance, place.segment, std::max(speed, 0.0f), top);
  if (std::fabs(alpha) > 1.6f) target_ = std::min(target_, 6.0f);  // facing away: turn slowly
  if (target_ < 0.5f) {
    in.brake = speed > 1 ? 1.0f : 0.0f;  // at the end of the line: stop, and stay stopped
  } else if (speed < target_ - 0.5f) {
    in.throttle = 1;
  } else if (speed > target_ + 1) {
    in.brake = 1;
  } else {
    in.throttle = 0.35f;  // hold the speed
  }
  in.nitro = tuning.useNitro && in.throttle == 1 && std::fabs(in.steer) < 0.15f &&
             target_ >= top * 0.98f && speed > 8;
  return in;
}

void OpponentDriver::OnFirstFrame() {
  if (auto* truck = sceneObject().Get<VehicleController>())
    if (!truck->resetLine) truck->resetLine = line;
  follower_.tuning = tuning;
}

void OpponentDriver::OnPhysicsStep() {
  VehicleController* truck = truck_.get();
  if (!truck) truck_ = truck = sceneObject().Get<VehicleController>();
  const DrivingLine* path = line.get();
  if (!truck) return;
  follower_.tuning = tuning;
  truck->SetInput(path ? follower_.Drive(*path, *truck) : DriveInput{});
}

}  // namespace rr
