/*
 * Builds, combines and reads back rotation quaternions, taking and giving angles in degrees.
 */
#include "platform/math.h"

#include <numbers>

namespace rr {
namespace {
constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;
}

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
  float len = axis.Length();
  if (len <= 0) return {};
  float half = degrees * kDeg * 0.5f;
  // Dividing by the length lets the axis have any length above zero.
  float s = std::sin(half) / len;
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

// The rightmost factor acts first: roll, then pitch, then yaw. EulerAngles relies on this order.
Quaternion Quaternion::Euler(float pitch, float yaw, float roll) {
  return AngleAxis(yaw, {0, 1, 0}) * AngleAxis(pitch, {1, 0, 0}) * AngleAxis(roll, {0, 0, 1});
}

Quaternion Quaternion::operator*(const Quaternion& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

// Rotates v without building a matrix; the shortcut holds only for a unit quaternion.
Vector3 Quaternion::operator*(const Vector3& v) const {
  Vector3 q{x, y, z};
  Vector3 t = Cross(q, v) * 2.0f;
  return v + t * w + Cross(q, t);
}

Vector3 Quaternion::EulerAngles() const {
  // Inverse of Euler(): R = Ry(yaw) * Rx(pitch) * Rz(roll).
  float sinPitch = 2.0f * (w * x - y * z);
  // Rounding can push the value just past 1 or -1, where asin gives NaN.
  sinPitch = std::fmax(-1.0f, std::fmin(1.0f, sinPitch));
  float pitch = std::asin(sinPitch);
  float yaw = std::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y));
  float roll = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (x * x + z * z));
  // Brings an angle into the range from 0 up to, but not including, 360: -90 becomes 270.
  auto wrap = [](float deg) {
    float d = std::fmod(deg, 360.0f);
    if (d < 0) d += 360.0f;
    return d >= 360.0f ? 0.0f : d;  // -1e-6 + 360 rounds to 360 in float
  };
  return {wrap(pitch / kDeg), wrap(yaw / kDeg), wrap(roll / kDeg)};
}

float Quaternion::Heading() const {
  return EulerAngles().y;
}

}  // namespace rr
