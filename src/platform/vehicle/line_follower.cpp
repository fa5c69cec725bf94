#include "platform/vehicle/line_follower.h"

#include <algorithm>
#include <cmath>

#include "platform/objects/readout.h"
#include "platform/objects/scene_object.h"
#include "platform/services/time.h"
#include "platform/vehicle/driving_line.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_math.h"

namespace rr {

// Worked in squared speeds: the root of the least is the least of the roots, taken once.
float LineFollower::SpeedAhead(const DrivingLine& line, float from, int near, float speed,
                               float top, float offset) const {
  // Look as far as it takes to stop from this speed, and a little more.
  const float decel = std::max(tuning.brakeDeceleration, 1.0f);
  const float horizon = speed * speed / (2 * decel) + 15;
  const float top2 = top * top, crest2 = tuning.crestSpeed * tuning.crestSpeed;
  const float grip = tuning.cornerGrip, aside = std::fabs(offset);
  float allowed2 = top2;
  // The end of the line is where it stops (past the finish, in a race).
  const float left = line.length() - from;
  if (left < horizon) allowed2 = 2 * decel * std::max(left - 4, 0.0f);
  line.ForEachStretch(
      from, from + horizon,
      [&](const DrivingLine::Stretch& s) {
        float limit2 = top2;
        // Off the line, the bend is as sharp as it is on its inside.
        if (s.curvature > 1e-4f)
          limit2 = std::min(limit2, grip * std::max(1 - aside * s.curvature, 0.5f) / s.curvature);
        if (s.crest) limit2 = std::min(limit2, crest2);
        if (s.speedLimit > 0) limit2 = std::min(limit2, s.speedLimit * s.speedLimit);
        // The speed it may have now and still be down to the limit there.
        const float d = s.distance - from;
        allowed2 = std::min(allowed2, limit2 + 2 * decel * std::max(d - 2, 0.0f));
      },
      near);
  return std::sqrt(allowed2);
}

DriveInput LineFollower::Drive(const DrivingLine& line, const VehicleController& truck,
                               const LineShift& shift) {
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
  Vector3 aim = line.PointAt(place.distance + ahead, place.segment);
  if (shift.offset != 0) {  // the point beside it, right of the line's way there
    const Vector3 on = line.PointAt(place.distance + ahead + 2, place.segment) - aim;
    const Vector3 side = vehicle::Normalized(Vector3{on.z, 0, -on.x});
    aim = aim + side * shift.offset;
  }
  const Vector3 local = vehicle::Inverse(t.rotation()) * (aim - at);
  const float distance = std::max(std::sqrt(local.x * local.x + local.z * local.z), 1.0f);
  const float alpha = std::atan2(local.x, local.z);
  const float wheelAngle = std::atan(2 * truck.build.wheelBase() * std::sin(alpha) / distance);
  in.steer = std::clamp(wheelAngle / std::max(truck.MaxSteerAngle(), 0.05f), -1.0f, 1.0f);

  // Speed: as fast as the line ahead allows.
  const float top = truck.build.topSpeed * std::clamp(tuning.skill, 0.1f, 1.5f);
  target_ =
      SpeedAhead(line, place.distance, place.segment, std::max(speed, 0.0f), top, shift.offset);
  if (std::fabs(alpha) > 1.6f) target_ = std::min(target_, 6.0f);  // facing away: turn slowly
  lineSpeed_ = target_;
  if (shift.speedCap >= 0) target_ = std::min(target_, shift.speedCap);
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
  if (!path) {
    truck->SetInput({});
    return;
  }
  const LineShift shift =
      racecraft_.Decide(*truck, *path, {follower_.progress(), follower_.segment()},
                        follower_.lineSpeed(), Time::StepSeconds());
  truck->AimOnRoad(racecraft_.aim());
  follower_.tuning = racecraft_.CatchUp(tuning, *truck);
  truck->SetInput(follower_.Drive(*path, *truck, shift));
}

void OpponentDriver::Inspect(Readout& out) const {
  static constexpr const char* kPlans[] = {"lane", "pass", "hold back", "defend", "make room"};
  out.Set("plan", kPlans[static_cast<int>(racecraft_.plan())]);
  out.Set("offset", static_cast<double>(racecraft_.offset()));
  out.Set("targetSpeed", static_cast<double>(follower_.targetSpeed()));
}

}  // namespace rr
