#pragma once
// The centre line of a level as a walkable curve: where the road is at any station (metres along
// the line), which way it runs, how it is banked and how wide it is.
#include <vector>

#include "content/track/level_data.h"

namespace rr::level {

struct TrackFrame {
  Vector3 centre;   // on the road surface
  Vector3 forward;  // unit, along the road (climbing or falling with it)
  Vector3 right;    // unit, across the road surface toward the right edge (banked)
  Vector3 up;       // unit, the road surface's normal
  float width = 12;
  float bank = 0;
  bool bridge = false;
  float station = 0;
};

class TrackGeometry {
 public:
  explicit TrackGeometry(const Level& level);

  float length() const { return length_; }
  bool closed() const { return closed_; }
  // One frame per centre-line point (the closing point repeated at the end of a closed line).
  const std::vector<TrackFrame>& frames() const { return frames_; }
  // The road at a station, interpolated between the points (clamped to the line, or wrapped
  // around a closed one).
  TrackFrame At(float station) const;
  // A placement in level space: its position on the surface (plus `lift` along its normal) and
  // its heading.
  Vector3 Position(const Placement& p, float lift = 0) const;
  float Heading(const Placement& p) const;
  // The station of the centre-line point nearest to `at` (a coarse search over the points).
  float NearestStation(const Vector3& at) const;

 private:
  std::vector<TrackFrame> frames_;
  float length_ = 0;
  bool closed_ = false;
};

Vector3 Normalized(const Vector3& v);
// Heading of a horizontal direction, degrees in [0, 360): 0 along +z, 90 along +x.
float HeadingOf(const Vector3& direction);

}  // namespace rr::level
