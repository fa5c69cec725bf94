/*
 * Composes and applies the transforms that take a point from object space through the camera to
 * clip space. Points are column vectors, so in a * b the right-hand matrix acts first. A new Mat4
 * is the identity, and the builders overwrite just the entries they need, except Perspective,
 * which clears it first.
 */
#pragma once
// Column-major 4x4 matrices for the renderer (GL's layout).
#include <array>
#include <cmath>

#include "platform/objects/math.h"

namespace rr {

struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Columns lie one after another, so at(1, 3), the y translation, is m[13].
  float& at(int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; }
  float at(int row, int col) const { return m[static_cast<std::size_t>(col * 4 + row)]; }

  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
      for (int row = 0; row < 4; ++row) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
        r.at(row, c) = s;
      }
    return r;
  }
  // Takes w as 1 and leaves out the bottom row, so it suits Trs, View and their products but not a
  // Perspective matrix, which needs a divide by w.
  Vector3 TransformPoint(const Vector3& p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
  }

  // Translation * rotation * scale, as a transform composes its local values.
  static Mat4 Trs(const Vector3& t, const Quaternion& q, const Vector3& s) {
    Mat4 r;
    // Each column is where a scaled local axis ends up, which applies the scale before the
    // rotation.
    const Vector3 axes[3] = {q * Vector3{s.x, 0, 0}, q * Vector3{0, s.y, 0},
                             q * Vector3{0, 0, s.z}};
    for (int c = 0; c < 3; ++c) {
      r.at(0, c) = axes[c].x;
      r.at(1, c) = axes[c].y;
      r.at(2, c) = axes[c].z;
    }
    r.at(0, 3) = t.x, r.at(1, 3) = t.y, r.at(2, 3) = t.z;
    return r;
  }
  // The camera's view: the inverse of its pose, turned so that its forward (+Z) looks down GL's -Z.
  static Mat4 View(const Vector3& position, const Quaternion& rotation) {
    const Vector3 right = rotation * Vector3{1, 0, 0}, up = rotation * Vector3{0, 1, 0},
                  fwd = rotation * Vector3{0, 0, 1};
    Mat4 r;
    // Writing the axes as rows transposes the rotation, which is its inverse as long as the
    // quaternion has unit length.
    const Vector3 rows[3] = {right, up, -fwd};
    for (int i = 0; i < 3; ++i) {
      r.at(i, 0) = rows[i].x, r.at(i, 1) = rows[i].y, r.at(i, 2) = rows[i].z;
      // A camera at (0, 0, -10) without rotation gets -10 in the third row, so the world's origin
      // lands at z = -10, in front of it.
      r.at(i, 3) = -Dot(rows[i], position);
    }
    return r;
  }
  static Mat4 Perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
    Mat4 r;
    // Dividing by 360 rather than 180 also halves the angle: 90 degrees gives f = 1.
    const float f = 1.0f / std::tan(fovYDegrees * 3.14159265f / 360.0f);
    // The identity's 1 in the last corner would otherwise be added to w.
    r.m.fill(0);
    r.at(0, 0) = f / aspect;
    r.at(1, 1) = f;
    // After the divide by w, depth runs from -1 at nearZ to 1 at farZ. With 1 and 3 the entries
    // are -2 and -3: z = -1 gives -1 / 1, z = -3 gives 3 / 3.
    r.at(2, 2) = (farZ + nearZ) / (nearZ - farZ);
    r.at(2, 3) = 2 * farZ * nearZ / (nearZ - farZ);
    r.at(3, 2) = -1;
    return r;
  }
  // The inverse transpose of the upper 3x3, for normals (column-major 3x3).
  std::array<float, 9> NormalMatrix() const {
    const float a = at(0, 0), b = at(0, 1), c = at(0, 2), d = at(1, 0), e = at(1, 1), f = at(1, 2),
                g = at(2, 0), h = at(2, 1), i = at(2, 2);
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    // A flattened matrix has no inverse; its normals become zero instead of infinite.
    const float inv = std::fabs(det) > 1e-12f ? 1.0f / det : 0.0f;
    // inverse = adj / det; its transpose is the cofactor matrix / det.
    const float cof[3][3] = {{A, B, C},
                             {-(b * i - c * h), a * i - c * g, -(a * h - b * g)},
                             {b * f - c * e, -(a * f - c * d), a * e - b * d}};
    std::array<float, 9> n{};
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col)
        n[static_cast<std::size_t>(col * 3 + row)] = cof[row][col] * inv;
    return n;
  }
};

}  // namespace rr
