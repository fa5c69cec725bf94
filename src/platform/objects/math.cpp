#include "platform/objects/math.h"

#include <numbers>

namespace rr {
namespace {
constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;
}

Quaternion Quaternion::FromAxisAngle(float degrees, const Vector3& axis) {
  float len = axis.Length();
  if (len <= 0) return {};
  float half = degrees * kDeg * 0.5f;
  float s = std::sin(half) / len;
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

Quaternion Quaternion::FromEuler(float pitch, float yaw, float roll) {
  return FromAxisAngle(yaw, {0, 1, 0}) * FromAxisAngle(pitch, {1, 0, 0}) *
         FromAxisAngle(roll, {0, 0, 1});
}

Vector3 Quaternion::EulerAngles() const {
  // Inverse of FromEuler(): R = Ry(yaw) * Rx(pitch) * Rz(roll).
  float sinPitch = 2.0f * (w * x - y * z);
  sinPitch = std::fmax(-1.0f, std::fmin(1.0f, sinPitch));
  float pitch = std::asin(sinPitch);
  float yaw = std::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y));
  float roll = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (x * x + z * z));
  auto wrap = [](float deg) {
    float d = std::fmod(deg, 360.0f);
    if (d < 0) d += 360.0f;
    return d >= 360.0f ? 0.0f : d;  // -1e-6 + 360 rounds to 360 in float
  };
  return {wrap(pitch / kDeg), wrap(yaw / kDeg), wrap(roll / kDeg)};
}

float Quaternion::Heading() const {
  // Past ±90° of pitch the angles come out as (180° - pitch, yaw + 180°, roll + 180°): the
  // same rotation, whose yaw points the other way.
  // No heading is continuous over every rotation, so the seam is put where a truck rarely is:
  // upside down with its nose steeper than 45°. A truck rolled onto its roof keeps the
  // direction of its nose; one pitched over the top keeps the direction it had before.
  auto wrap = [](float deg) {
    float d = std::fmod(deg, 360.0f);
    if (d < 0) d += 360.0f;
    return d >= 360.0f ? 0.0f : d;
  };
  // Pitched less than about 44°, as a truck nearly always is: neither the seam nor the nose
  // straight up is near, and the yaw alone is the heading, worked out as EulerAngles does.
  if (std::fabs(2.0f * (w * x - y * z)) < 0.69f)
    return wrap(std::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y)) / kDeg);
  const Vector3 e = EulerAngles();
  if (std::fabs(2.0f * (w * x - y * z)) > 0.9998f) {
    // Nose straight up or down: yaw and roll are one angle there. The right-hand side still
    // lies level, and the heading is square to it.
    const Vector3 right = *this * Vector3{1, 0, 0};
    return wrap(std::atan2(-right.z, right.x) / kDeg);
  }
  auto signedAngle = [](float deg) { return deg > 180.0f ? deg - 360.0f : deg; };
  const float pitch = signedAngle(e.x), roll = signedAngle(e.z);
  if (std::fabs(roll) > 90.0f && std::fabs(pitch) >= 45.0f) {
    float h = e.y + 180.0f;
    return h >= 360.0f ? h - 360.0f : h;
  }
  return e.y;
}

}  // namespace rr
