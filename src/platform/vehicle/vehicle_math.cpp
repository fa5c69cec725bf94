/*
 * Builds a rotation from a facing direction and blends two rotations. Input without usable length
 * gives the default Quaternion instead of a division by zero.
 */
#include "platform/vehicle/vehicle_math.h"

namespace rr::vehicle {

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
  Vector3 f = Normalized(forward);
  if (f == Vector3{}) return {};
  Vector3 r = Normalized(Cross(up, f));
  if (r == Vector3{}) r = Normalized(Cross(Vector3{0, 0, 1}, f));  // looking straight up/down
  if (r == Vector3{}) r = {1, 0, 0};
  const Vector3 u = Cross(f, r);
  // Rotation matrix with columns r, u, f, turned into a quaternion.
  const float m00 = r.x, m11 = u.y, m22 = f.z;
  const float trace = m00 + m11 + m22;
  Quaternion q;
  // A positive trace means w is large enough to divide by; otherwise the largest diagonal entry
  // picks the component, which keeps s away from zero. Facing +z with +y up gives trace 3, s 4 and
  // w 1.
  if (trace > 0) {
    const float s = std::sqrt(trace + 1.0f) * 2;
    q = {(u.z - f.y) / s, (f.x - r.z) / s, (r.y - u.x) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(u.x + r.y) / s, 0.25f * s, (f.y + u.z) / s, (f.x - r.z) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(f.x + r.z) / s, (f.y + u.z) / s, 0.25f * s, (r.y - u.x) / s};
  }
  return q;
}

Quaternion Slerp(Quaternion a, const Quaternion& b, float t) {
  float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation, so flipping one makes the blend take the shorter way round.
  if (dot < 0) {
    a = {-a.x, -a.y, -a.z, -a.w};
    dot = -dot;
  }
  float wa = 1 - t, wb = t;
  // For nearly equal rotations sin(theta) approaches zero, so the linear weights stay and the
  // normalising below restores unit length.
  if (dot < 0.9995f) {
    const float theta = std::acos(std::min(dot, 1.0f));
    const float s = std::sin(theta);
    wa = std::sin((1 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  Quaternion q{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return n > 0 ? Quaternion{q.x / n, q.y / n, q.z / n, q.w / n} : Quaternion{};
}

}  // namespace rr::vehicle
