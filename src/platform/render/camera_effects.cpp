#include "platform/render/camera_effects.h"

#include <algorithm>
#include <cmath>

#include "platform/services/time.h"

namespace rr {
namespace {

float Approach(float rate, float dt) {
  return 1 - std::exp(-rate * std::max(dt, 0.0f));
}

}  // namespace

void CameraFeel::Step(float dt, bool boosting) {
  const float target = boosting ? kBoostDegrees : 0.0f;
  widen_ += (target - widen_) * Approach(boosting ? kWidenRate : kNarrowRate, dt);
  if (!boosting && widen_ < 0.01f) widen_ = 0;
  shake_ *= std::exp(-kShakeDecay * std::max(dt, 0.0f));
  if (shake_ < 0.005f) shake_ = 0;
}

void CameraFeel::Kick(float impact) {
  if (!(impact >= kMinImpact)) return;  // NaN too
  shake_ = std::max(shake_, std::min(impact, 1.0f));
}

// A few unrelated sines per axis: an irregular swing that never repeats within a shake.
Vector3 CameraFeel::Offset(double seconds) const {
  if (shake_ <= 0) return {};
  const double t = seconds;
  // Light knocks barely move the eye; the three axes together swing it kShakeMetres at most.
  const float a = kShakeMetres * shake_ * shake_ * 0.69f;
  return {a * static_cast<float>(0.6 * std::sin(t * 71.0) + 0.4 * std::sin(t * 43.0 + 1.3)),
          a * static_cast<float>(0.7 * std::sin(t * 59.0 + 0.4) + 0.3 * std::sin(t * 97.0)),
          a * 0.3f * static_cast<float>(std::sin(t * 37.0 + 2.1))};
}

float CameraFeel::RollDegrees(double seconds) const {
  if (shake_ <= 0) return 0;
  return kShakeDegrees * shake_ * static_cast<float>(std::sin(seconds * 53.0 + 0.7));
}

void CameraEffects::OnAfterFrame() {
  // Real time: slow motion does not stretch the shake, a pause freezes neither effect halfway.
  feel_.Step(Time::UnscaledFrameSeconds(), boosting);
}

}  // namespace rr
