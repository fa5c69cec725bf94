#pragma once
// Small vector and rotation helpers the vehicle package shares.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/objects/math.h"

namespace rr::vehicle {

inline constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

inline Vector3 Normalized(const Vector3& v) {
  const float length = v.Length();
  return length > 1e-6f ? v * (1.0f / length) : Vector3{};
}
inline Quaternion Inverse(const Quaternion& q) {
  return {-q.x, -q.y, -q.z, q.w};
}
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
  return a + (b - a) * t;
}
// Quaternion::FromAxisAngle about the x and the y axis, to the bit, without the axis's length
// (one) that the general case divides by: the wheels turn about these every frame.
inline Quaternion AboutX(float degrees) {
  const float half = degrees * (std::numbers::pi_v<float> / 180.0f) * 0.5f;
  const float s = std::sin(half);
  return {s, 0.0f * s, 0.0f * s, std::cos(half)};
}
inline Quaternion AboutY(float degrees) {
  const float half = degrees * (std::numbers::pi_v<float> / 180.0f) * 0.5f;
  const float s = std::sin(half);
  return {0.0f * s, s, 0.0f * s, std::cos(half)};
}
// The rotation about the vertical axis alone, in degrees (0 faces +z, 90 faces +x).
inline Quaternion HeadingRotation(float degrees) {
  return Quaternion::FromAxisAngle(degrees, Vector3::Up());
}
inline float HeadingOf(const Vector3& direction) {
  return std::atan2(direction.x, direction.z) * kRadToDeg;
}
// The rotation whose forward is `forward` and whose up leans towards `up`.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::Up());
// Spherical blend of two rotations, t in 0..1.
Quaternion Slerp(Quaternion a, const Quaternion& b, float t);
// The share of a gap closed over dt at `rate` per second, independent of the frame rate.
inline float Approach(float rate, float dt) {
  return 1.0f - std::exp(-std::max(rate, 0.0f) * std::max(dt, 0.0f));
}

}  // namespace rr::vehicle
