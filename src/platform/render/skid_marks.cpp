#include "platform/render/skid_marks.h"

#include <algorithm>

#include "platform/services/time.h"

namespace rr {

void SkidMarks::Lay(int wheel, const Vector3& point, const Vector3& normal, float width,
                    float strength) {
  if (wheel < 0 || wheel >= kWheels || !(strength > 0)) return;
  Strip& strip = strips_[static_cast<std::size_t>(wheel)];
  const Vector3 at = point + normal * 0.03f;  // just above the road, out of its depth
  if (!strip.open) {
    strip = {true, at};
    return;
  }
  const Vector3 along = at - strip.last;
  const float length = along.Length();
  if (length < kSegmentLength) return;
  if (length > 4 * kSegmentLength + 3) {  // a jump or a reset: no mark across the gap
    strip.last = at;
    return;
  }
  Vector3 side = Cross(normal, along * (1 / length));
  const float sideLength = side.Length();
  if (sideLength < 1e-4f) {  // straight down the normal: nothing to draw
    strip.last = at;
    return;
  }
  side = side * (1 / sideLength);
  if (marks_.size() >= kMaxMarks) marks_.pop_front();
  marks_.push_back({strip.last, at, side, width, std::min(strength, 1.0f), 0});
  strip.last = at;
}

void SkidMarks::Lift(int wheel) {
  if (wheel >= 0 && wheel < kWheels) strips_[static_cast<std::size_t>(wheel)].open = false;
}

void SkidMarks::Age(float dt) {
  if (dt <= 0) return;
  for (SkidMark& m : marks_) m.age += dt;
  // The oldest are at the front.
  while (!marks_.empty() && marks_.front().age >= fadeSeconds) marks_.pop_front();
}

void SkidMarks::Clear() {
  marks_.clear();
  for (Strip& s : strips_) s.open = false;
}

float SkidMarks::Opacity(const SkidMark& mark) const {
  if (fadeSeconds <= 0) return 0;
  const float left = 1 - mark.age / fadeSeconds;
  // Full for most of its life, then fading out.
  return std::clamp(left * 2.5f, 0.0f, 1.0f) * mark.strength;
}

void SkidMarks::OnFrame() {
  Age(Time::FrameSeconds());
}

}  // namespace rr
