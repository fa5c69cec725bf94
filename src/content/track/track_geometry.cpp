/*
 * Turns a level's centre-line points into frames that carry position, axes, width, bank and
 * station, and answers questions about the road from them. The constructor builds the frames once,
 * in order of station, which the binary search in At relies on. Position and Heading go through At
 * for placements on the track, and Orient computes the axes both at the points and between them.
 */
#include "content/track/track_geometry.h"

#include <algorithm>
#include <cmath>

namespace rr::level {
namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
  return a + (b - a) * t;
}

// Reads f.bank, so that must be set first. A positive bank tips `right` downward: 30 degrees along
// +z gives right (0.87, -0.5, 0) and up (0.5, 0.87, 0).
void Orient(TrackFrame& f, Vector3 forward) {
  f.forward = Normalized(forward);
  Vector3 flat = Normalized(Cross(Vector3::Up(), f.forward));
  if (flat.Length() < 0.5f) flat = {1, 0, 0};  // a vertical line: any side will do
  const float b = f.bank * kDegToRad;
  f.right = Normalized(flat * std::cos(b) - Vector3::Up() * std::sin(b));
  f.up = Normalized(Cross(f.forward, f.right));
}

}  // namespace

// Vectors too short to have a direction become zero instead of being divided by almost nothing;
// Orient tests for that.
Vector3 Normalized(const Vector3& v) {
  const float len = v.Length();
  return len > 1e-6f ? v * (1.0f / len) : Vector3{};
}

float HeadingOf(const Vector3& d) {
  float h = std::atan2(d.x, d.z) / kDegToRad;
  if (h < 0) h += 360;
  // Adding 360 to a tiny negative angle can round to exactly 360, which would leave the range.
  return h >= 360 ? 0 : h;
}

TrackGeometry::TrackGeometry(const Level& level) : closed_(level.closed) {
  std::vector<TrackPoint> points = level.track;
  // Repeating the first point adds the closing segment to the line and its length.
  if (closed_ && !points.empty()) points.push_back(points.front());
  const std::size_t n = points.size();
  frames_.resize(n);
  float station = 0;
  for (std::size_t i = 0; i < n; ++i) {
    TrackFrame& f = frames_[i];
    f.centre = points[i].at;
    f.width = points[i].width;
    f.bank = points[i].bank;
    f.bridge = points[i].bridge;
    if (i > 0) station += Distance(points[i - 1].at, points[i].at);
    f.station = station;
    Vector3 ahead, behind;
    if (closed_ && n > 2) {
      // The repeated point is skipped, so both ends get the same direction: with A, B, C, A, the
      // first and last frames both use B - C.
      ahead = points[i + 1 < n ? i + 1 : 1].at;
      behind = points[i > 0 ? i - 1 : n - 2].at;
    } else {
      ahead = points[std::min(i + 1, n - 1)].at;
      behind = points[i > 0 ? i - 1 : 0].at;
    }
    Orient(f, ahead - behind);
  }
  length_ = station;
}

TrackFrame TrackGeometry::At(float station) const {
  if (frames_.empty()) return {};
  if (closed_ && length_ > 0) {
    // fmod keeps the sign: on a 100 m ring, -10 stays -10 and then becomes 90.
    station = std::fmod(station, length_);
    if (station < 0) station += length_;
  }
  station = std::clamp(station, 0.0f, length_);
  // Finds the first frame at or beyond the station; the one before it starts the segment.
  auto it = std::lower_bound(frames_.begin(), frames_.end(), station,
                             [](const TrackFrame& f, float s) { return f.station < s; });
  if (it == frames_.begin()) return frames_.front();
  if (it == frames_.end()) return frames_.back();
  const TrackFrame& b = *it;
  const TrackFrame& a = *(it - 1);
  const float span = b.station - a.station;
  const float t = span > 0 ? (station - a.station) / span : 0;
  TrackFrame f;
  f.centre = Lerp(a.centre, b.centre, t);
  f.width = a.width + (b.width - a.width) * t;
  f.bank = a.bank + (b.bank - a.bank) * t;
  f.bridge = t < 0.5f ? a.bridge : b.bridge;
  f.station = station;
  // Blended directions are no longer unit length, so the axes are rebuilt from the blended bank.
  Orient(f, Lerp(a.forward, b.forward, t));
  return f;
}

Vector3 TrackGeometry::Position(const Placement& p, float lift) const {
  if (!p.onTrack) return p.at + Vector3::Up() * lift;
  const TrackFrame f = At(p.station);
  return f.centre + f.right * p.offset + f.up * lift;
}

float TrackGeometry::Heading(const Placement& p) const {
  if (!p.onTrack) return p.heading;
  return HeadingOf(At(p.station).forward);
}

float TrackGeometry::NearestStation(const Vector3& at) const {
  float best = 0, bestDistance = 1e30f;
  for (const TrackFrame& f : frames_) {
    const float d = Distance(f.centre, at);
    // Strictly less, so on a closed line the start wins over its repeated point and gives 0, not
    // the full length. Without frames the result is 0 too.
    if (d < bestDistance) {
      bestDistance = d;
      best = f.station;
    }
  }
  return best;
}

}  // namespace rr::level
