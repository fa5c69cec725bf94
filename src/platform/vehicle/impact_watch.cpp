/*
 * Compares each frame's motion with the last one's and returns the stronger of landing and jolt.
 */
#include "platform/vehicle/impact_watch.h"

#include <algorithm>

namespace rr {
namespace {

float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

float ImpactWatch::Watch(const Vector3& velocity, const Vector3& position, bool grounded,
                         float dt) {
  float strength = 0;
  if (haveLast_ && dt > 0 && Distance(position, lastPosition_) < 3) {
    // Last frame's velocity still holds the fall: 6 down gives (6 - 2) / 8 = 0.5.
    if (grounded && airborne_ > 0.3f) strength = Clamp01((-lastVelocity_.y - 2) / 8);
    const float jolt = Distance(velocity, lastVelocity_);
    if (jolt > 5) strength = std::max(strength, 0.3f + Clamp01((jolt - 5) / 10) * 0.7f);
  }
  // Updated after the landing test, which needs the air time before touchdown.
  if (dt > 0) airborne_ = grounded ? 0 : airborne_ + dt;
  lastVelocity_ = velocity;
  lastPosition_ = position;
  haveLast_ = true;
  return strength;
}

}  // namespace rr
