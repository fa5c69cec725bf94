#pragma once
// The track both truck benchmarks drive on: a flat 600 m square of 10 m cells (7200
// triangles, about as many as a level's road and verges) and four circular driving lines.
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/objects/math.h"

namespace bench {

struct TrackMesh {
  std::vector<rr::Vector3> vertices;
  std::vector<int> indices;
};

inline TrackMesh MakeTrackMesh() {
  TrackMesh m;
  const int cells = 60;
  const float cell = 10, origin = -cells * cell / 2;
  for (int i = 0; i <= cells; ++i)
    for (int j = 0; j <= cells; ++j)
      m.vertices.push_back(
          {origin + static_cast<float>(i) * cell, 0, origin + static_cast<float>(j) * cell});
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) {
      const int a = i * (cells + 1) + j, b = a + cells + 1;
      m.indices.insert(m.indices.end(), {a, a + 1, b, b, a + 1, b + 1});
    }
  return m;
}

constexpr int kTrucks = 4;
// Truck i drives a circle of this radius around the centre, starting on its +x side.
inline float CircleRadius(int truck) {
  return 50.0f + 12.0f * static_cast<float>(truck);
}
inline std::vector<rr::Vector3> CirclePoints(float radius, int laps = 3) {
  std::vector<rr::Vector3> points;
  const int steps = 72 * laps;
  for (int i = 0; i <= steps; ++i) {
    const float a = static_cast<float>(i) / 72 * 2 * std::numbers::pi_v<float>;
    // Clockwise seen from above, starting at (radius, 0, 0) heading -z... then round.
    points.push_back({radius * std::cos(a), 0, -radius * std::sin(a)});
  }
  return points;
}

}  // namespace bench
