#include "platform/vehicle/driving_line.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/objects/scene_object.h"
#include "platform/services/time.h"
#include "platform/vehicle/vehicle_math.h"

namespace rr {

void DrivingLine::Rebuild() const {
  // New points are seen at once (their revision); lines and levels move rarely and never in
  // the middle of a frame, so the transform's generation is looked at once a frame.
  refreshedFrame_ = Time::FrameNumber();
  const Transform& t = transform();
  const std::uint64_t generation = t.poseGeneration();
  if (revision_ == cachedRevision_ && generation == cachedGeneration_) return;
  cachedGeneration_ = generation;
  const Vector3 position = t.position();
  const Quaternion rotation = t.rotation();
  const bool same = revision_ == cachedRevision_ && position == cachedPosition_ &&
                    rotation.x == cachedRotation_.x && rotation.y == cachedRotation_.y &&
                    rotation.z == cachedRotation_.z && rotation.w == cachedRotation_.w;
  if (same) return;
  cachedRevision_ = revision_;
  cachedPosition_ = position;
  cachedRotation_ = rotation;
  lastLocate_.valid = false;
  world_.clear();
  along_.clear();
  float total = 0;
  for (const Vector3& p : points_) {
    const Vector3 w = position + rotation * p;
    if (!world_.empty()) total += Distance(world_.back(), w);
    world_.push_back(w);
    along_.push_back(total);
  }
  // Each segment's span and its squared length, which every search of the closest place needs.
  spans_.clear();
  for (std::size_t i = 0; i + 1 < world_.size(); ++i) {
    const Vector3 ab = world_[i + 1] - world_[i];
    const float lengthSq = Dot(ab, ab);
    spans_.push_back({ab, lengthSq, world_[i] + ab * 0.5f, std::sqrt(lengthSq) / 2});
  }
  // What a driver wants to know about the road ahead, worked out once per change: each
  // segment's turn (the flat heading change from 4 m before it to 4 m after) and crest (the
  // climb before it turning into a drop after it).
  const std::size_t n = world_.size();
  curvature_.assign(n, 0);
  turn_.assign(n, 0);
  crest_.assign(n, 0);
  if (n < 2) return;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const float mid = (along_[i] + along_[i + 1]) / 2;
    Vector3 a = DirectionNear(mid - 4), b = DirectionNear(mid + 4);
    const float before = a.y, after = b.y;
    a.y = b.y = 0;
    a = vehicle::Normalized(a);
    b = vehicle::Normalized(b);
    curvature_[i] = std::acos(std::clamp(Dot(a, b), -1.0f, 1.0f)) / 8;
    turn_[i] = a.z * b.x - a.x * b.z < 0 ? -curvature_[i] : curvature_[i];  // the flat cross
    crest_[i] = before - after > 0.2f && before > -0.05f;
  }
}

Vector3 DrivingLine::DirectionNear(float distance) const {
  const auto n = static_cast<std::size_t>(SegmentAt(distance));
  return vehicle::Normalized(world_[n + 1] - world_[n]);
}

float DrivingLine::CurvatureAt(float distance) const {
  Refresh();
  return world_.size() < 2 ? 0 : curvature_[static_cast<std::size_t>(SegmentAt(distance))];
}

bool DrivingLine::CrestAt(float distance) const {
  Refresh();
  return world_.size() >= 2 && crest_[static_cast<std::size_t>(SegmentAt(distance))] != 0;
}

float DrivingLine::length() const {
  Refresh();
  return along_.empty() ? 0 : along_.back();
}

DrivingLine::Place DrivingLine::Locate(const Vector3& position, int hint) const {
  Refresh();
  if (lastLocate_.valid && lastLocate_.hint == hint && lastLocate_.position == position)
    return lastLocate_.place;
  const Place best = hint >= 0 ? SearchFrom(position, hint) : Search(position, hint);
  lastLocate_ = {position, hint, best, true};
  return best;
}

DrivingLine::Place DrivingLine::LocateExhaustive(const Vector3& position, int hint) const {
  Refresh();
  return Search(position, hint);
}

namespace {

// The closest point of segment a..a+ab to a position: its squared distance and where it lies
// along the segment (0..1).
struct Nearest {
  float distanceSq;
  float t;
  Vector3 point;
};
inline Nearest NearestOn(const Vector3& position, const Vector3& a, const Vector3& ab,
                         float lengthSq) {
  const float t = lengthSq > 0 ? std::clamp(Dot(position - a, ab) / lengthSq, 0.0f, 1.0f) : 0;
  const Vector3 p = a + ab * t;
  const Vector3 away = position - p;
  return {Dot(away, away), t, p};
}

}  // namespace

std::pair<int, int> DrivingLine::Reach(int hint) const {
  const int last = static_cast<int>(spans_.size()) - 1;
  if (hint < 0) return {0, last};
  return {std::clamp(hint - 3, 0, last), std::clamp(hint + 12, 0, last)};
}

// Compared squared: the root only matters for the answer, not for which segment is closest.
// The answer's roots are taken once, for the closest segment alone.
DrivingLine::Place DrivingLine::Search(const Vector3& position, int hint) const {
  if (world_.size() < 2) return Alone();
  const auto [from, to] = Reach(hint);
  Nearest best{std::numeric_limits<float>::max(), 0, {}};
  int segment = -1;
  for (int i = from; i <= to; ++i) {
    const auto n = static_cast<std::size_t>(i);
    const Nearest here = NearestOn(position, world_[n], spans_[n].ab, spans_[n].lengthSq);
    if (here.distanceSq < best.distanceSq) {
      best = here;
      segment = i;
    }
  }
  return Finish(position, segment, best.t, best.point);
}

// The same answer as Search, found from the hint: a truck is on the segment it was on at the
// last step or on the next one. Once those two are looked at, the search walks on both ways. A
// segment whose every point lies farther away than the best found so far (its middle farther
// than that and its half length) is passed over, and so are the segments beyond it that lie
// within the length of line by which it is too far: none of them can come nearer either. The
// allowance keeps rounding from ever passing over a segment that Search could pick; among
// equally close segments the first is taken, as Search takes it.
DrivingLine::Place DrivingLine::SearchFrom(const Vector3& position, int hint) const {
  if (world_.size() < 2) return Alone();
  const auto [from, to] = Reach(hint);
  const int start = std::clamp(hint, from, to);
  const int next = std::min(start + 1, to);
  const auto first = static_cast<std::size_t>(start), second = static_cast<std::size_t>(next);
  Nearest best = NearestOn(position, world_[first], spans_[first].ab, spans_[first].lengthSq);
  int segment = start;
  if (next != start) {
    const Nearest here =
        NearestOn(position, world_[second], spans_[second].ab, spans_[second].lengthSq);
    if (here.distanceSq < best.distanceSq) {
      best = here;
      segment = next;
    }
  }
  const float allowance = 0.01f + 1e-5f * (std::fabs(position.x) + std::fabs(position.y) +
                                           std::fabs(position.z) + along_.back());
  float within = std::sqrt(best.distanceSq) + allowance;
  // How much farther than `within` every point of segment i lies (0: it may be nearer, and is
  // looked at).
  const auto tooFar = [&](std::size_t i) {
    const Span& span = spans_[i];
    const Vector3 toMiddle = position - span.middle;
    const float reach = within + span.half;
    const float apartSq = Dot(toMiddle, toMiddle);
    if (apartSq > reach * reach) return std::sqrt(apartSq) - reach;
    const Nearest here = NearestOn(position, world_[i], span.ab, span.lengthSq);
    const int index = static_cast<int>(i);
    if (here.distanceSq < best.distanceSq ||
        (here.distanceSq == best.distanceSq && index < segment)) {
      best = here;
      segment = index;
      within = std::sqrt(best.distanceSq) + allowance;
    }
    return 0.0f;
  };
  // On: the segments after one that is too far by a margin start within along_ of its end.
  for (auto i = static_cast<std::size_t>(next) + 1, end = static_cast<std::size_t>(to) + 1;
       i < end;) {
    const float margin = tooFar(i);
    const float base = along_[i + 1];
    for (++i; i < end && along_[i + 1] - base < margin;) ++i;
  }
  // Back: the segments before one end within along_ of its start.
  for (int i = start - 1; i >= from;) {
    const float margin = tooFar(static_cast<std::size_t>(i));
    const float top = along_[static_cast<std::size_t>(i)];
    for (--i; i >= from && top - along_[static_cast<std::size_t>(i)] < margin;) --i;
  }
  // Nothing nearer than the greatest distance there is (a position of no number): Search finds
  // no segment either.
  if (!(best.distanceSq < std::numeric_limits<float>::max())) return Finish(position, -1, 0, {});
  return Finish(position, segment, best.t, best.point);
}

// A line of one point (or none): that point, at no distance from anything.
DrivingLine::Place DrivingLine::Alone() const {
  Place only;
  if (!world_.empty()) only.point = world_[0];
  return only;
}

DrivingLine::Place DrivingLine::Finish(const Vector3& position, int segment, float t,
                                       const Vector3& point) const {
  Place best;
  if (segment >= 0) {
    const auto i = static_cast<std::size_t>(segment);
    const auto& span = spans_[i];
    best.segment = segment;
    best.point = point;
    best.distance = along_[i] + std::sqrt(span.lengthSq) * t;
    best.direction = vehicle::Normalized(span.ab);
  }
  Vector3 flat = position - best.point;
  flat.y = 0;
  best.offset = flat.Length();
  return best;
}

int DrivingLine::SegmentAt(float distance, int near) const {
  const int last = static_cast<int>(world_.size()) - 2;
  if (near >= 0 && distance == distance) {  // not for a distance of no number
    // The last point at or before the distance, as the binary search below finds it.
    auto i = static_cast<std::size_t>(std::min(near, last));
    if (along_[i] > distance) {
      while (i > 0 && along_[i] > distance) --i;
    } else {
      while (i + 1 < along_.size() && along_[i + 1] <= distance) ++i;
    }
    return std::clamp(static_cast<int>(i), 0, last);
  }
  const auto it = std::upper_bound(along_.begin(), along_.end(), distance);
  const int index = static_cast<int>(it - along_.begin()) - 1;
  return std::clamp(index, 0, static_cast<int>(world_.size()) - 2);
}

Vector3 DrivingLine::PointAt(float distance, int near) const {
  Refresh();
  if (world_.size() < 2) return world_.empty() ? transform().position() : world_[0];
  const int i = SegmentAt(distance, near);
  const auto n = static_cast<std::size_t>(i);
  const float span = along_[n + 1] - along_[n];
  const float t = span > 0 ? std::clamp((distance - along_[n]) / span, 0.0f, 1.0f) : 0;
  return vehicle::Lerp(world_[n], world_[n + 1], t);
}

Vector3 DrivingLine::DirectionAt(float distance) const {
  Refresh();
  if (world_.size() < 2) return transform().forward();
  return DirectionNear(distance);
}

DrivingLine::RoadPlace DrivingLine::RoadAt(float distance, int near) const {
  RoadPlace out;
  Refresh();
  if (road.size() != world_.size() || world_.size() < 2) return out;
  const auto n = static_cast<std::size_t>(SegmentAt(distance, near));
  const float span = along_[n + 1] - along_[n];
  const float t = span > 0 ? std::clamp((distance - along_[n]) / span, 0.0f, 1.0f) : 0;
  const RoadSpan& a = road[n];
  const RoadSpan& b = road[n + 1];
  out.known = true;
  out.station = a.station + (b.station - a.station) * t;
  out.lineOffset = out.offset = a.offset + (b.offset - a.offset) * t;
  out.left = std::min(a.left, b.left);
  out.right = std::min(a.right, b.right);
  return out;
}

DrivingLine::RoadPlace DrivingLine::OnRoad(const Place& place, const Vector3& position) const {
  RoadPlace out = RoadAt(place.distance, place.segment);
  if (!out.known) return out;
  // Right of the line, flat: the truck's own step off it.
  const Vector3 side{place.direction.z, 0, -place.direction.x};
  const float across = side.Length();
  out.offset += across > 1e-6f ? Dot(position - place.point, side) / across : 0;
  return out;
}

float DrivingLine::SpeedLimitAt(float distance) const {
  Refresh();
  if (world_.size() < 2) return 0;
  const auto n = static_cast<std::size_t>(SegmentAt(distance));
  return n < speedLimits.size() ? std::max(speedLimits[n], 0.0f) : 0;
}

}  // namespace rr
