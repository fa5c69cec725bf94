/*
 * Measures where each point of a driving line lies on the road and how far a truck may move to
 * either side of it there. RoadSpansOf finds the frame nearest the line's first point, then
 * projects the points in order, each search starting from the segment the last one found. A
 * point's room starts as the road's half width, shrinks beside obstacles, drops to zero near
 * ramps, and finally becomes the least among its neighbours.
 */
#include "scenes/road_room.h"

#include <algorithm>
#include <cmath>

namespace rr {
namespace {

struct OnCentre {
  float station = 0, offset = 0, width = 0;
};

Vector3 Flat(const Vector3& v) {
  return {v.x, 0, v.z};
}

// The point's place on the centre line, searched near the last point's (the lines run along
// the road in its order).
OnCentre Project(const Vector3& p, const std::vector<level::TrackFrame>& frames,
                 std::size_t& hint) {
  OnCentre best;
  float bestSq = 1e30f;
  const std::size_t from = hint > 4 ? hint - 4 : 0;
  // Needs at least one frame, since size() - 1 would wrap. The end is exclusive because the loop
  // reads frame i + 1: a hint of 10 searches segments 6 to 21.
  const std::size_t to = std::min(frames.size() - 1, hint + 12);
  for (std::size_t i = from; i < to; ++i) {
    const level::TrackFrame& a = frames[i];
    const level::TrackFrame& b = frames[i + 1];
    const Vector3 ab = Flat(b.centre - a.centre);
    const float lengthSq = ab.x * ab.x + ab.z * ab.z;
    const Vector3 ap = Flat(p - a.centre);
    const float t =
        lengthSq > 0 ? std::clamp((ap.x * ab.x + ap.z * ab.z) / lengthSq, 0.0f, 1.0f) : 0;
    const Vector3 away = ap - ab * t;
    const float sq = away.x * away.x + away.z * away.z;
    if (sq >= bestSq) continue;
    bestSq = sq;
    // Safe to change inside the loop, as both bounds were fixed from the old hint.
    hint = i;
    // Right of the road: (forward.z, -forward.x), flat.
    const float length = std::sqrt(lengthSq);
    // A road running along +z gives +x as right, so positive offsets lie right of the centre.
    const Vector3 right = length > 0 ? Vector3{ab.z / length, 0, -ab.x / length} : Vector3{1, 0, 0};
    best.station = a.station + (b.station - a.station) * t;
    best.offset = away.x * right.x + away.z * right.z;
    best.width = a.width + (b.width - a.width) * t;
  }
  return best;
}

void KeepClearOfObstacles(const level::Level& data, const OnCentre& at,
                          DrivingLine::RoadSpan& span) {
  for (const level::Obstacle& o : data.obstacles) {
    if (!o.place.onTrack || std::fabs(o.place.station - at.station) > o.size.z / 2 + 4) continue;
    const float half = o.size.x / 2;
    // With the line at offset 1 and a 2 m wide obstacle at 4, the right room is 4 - 1 - 1.6 - 1 =
    // 0.4. It can go negative; RoadSpansOf clamps it.
    if (o.place.offset >= at.offset)
      span.right = std::min(span.right, o.place.offset - half - kObstacleRoom - at.offset);
    else
      span.left = std::min(span.left, at.offset - (o.place.offset + half) - kObstacleRoom);
  }
}

bool NearARamp(const level::Level& data, float station) {
  return std::any_of(data.ramps.begin(), data.ramps.end(), [&](const level::Ramp& r) {
    return r.place.onTrack && station > r.place.station - kRampBefore &&
           station < r.place.station + r.length + kRampAfter;
  });
}

}  // namespace

std::vector<DrivingLine::RoadSpan> RoadSpansOf(const level::Line& line, const level::Level& data,
                                               const level::TrackGeometry& track) {
  const std::vector<level::TrackFrame>& frames = track.frames();
  std::vector<DrivingLine::RoadSpan> spans;
  if (frames.size() < 2 || line.points.size() < 2) return spans;
  std::size_t hint = 0;
  // The first point may lie anywhere along the road (a line starts at its truck's grid place).
  {
    float bestSq = 1e30f;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const Vector3 d = Flat(line.points.front() - frames[i].centre);
      if (const float sq = d.x * d.x + d.z * d.z; sq < bestSq) {
        bestSq = sq;
        hint = i;
      }
    }
  }
  spans.reserve(line.points.size());
  for (const Vector3& p : line.points) {
    const OnCentre at = Project(p, frames, hint);
    DrivingLine::RoadSpan span;
    span.station = at.station;
    span.offset = at.offset;
    // A 14 m road gives 5.5: at offset 2, that leaves 3.5 right and 7.5 left.
    const float usable = at.width / 2 - kEdgeRoom;
    span.right = usable - at.offset;
    span.left = usable + at.offset;
    KeepClearOfObstacles(data, at, span);
    if (NearARamp(data, at.station)) span.left = span.right = 0;
    span.left = std::max(span.left, 0.0f);
    span.right = std::max(span.right, 0.0f);
    spans.push_back(span);
  }
  // Each point's room is the least over the stretch around it (the points run along the road).
  std::vector<DrivingLine::RoadSpan> least = spans;
  // Reads spans but writes least, so a minimum doesn't spread on from point to point.
  const auto take = [&](std::size_t i, std::size_t j) {
    least[i].left = std::min(least[i].left, spans[j].left);
    least[i].right = std::min(least[i].right, spans[j].right);
  };
  for (std::size_t i = 0; i < spans.size(); ++i) {
    // Stops at the first point out of reach, which relies on stations rising along the line.
    for (std::size_t j = i + 1;
         j < spans.size() && spans[j].station - spans[i].station <= kRoomAhead; ++j)
      take(i, j);
    // Tests j before decrementing, so the unsigned index ends at 0 without wrapping into the body.
    for (std::size_t j = i; j-- > 0 && spans[i].station - spans[j].station <= kRoomBehind;)
      take(i, j);
  }
  return least;
}

}  // namespace rr
