#pragma once
// A driving line: the path a driver follows along a track, as a polyline of points in its
// object's local space (the level builder puts one on each opponent's line and one for the
// player). Points may carry a speed limit for the stretch that follows them (a jump that wants
// a certain take-off speed, a hairpin); 0 leaves the choice to the driver.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/math.h"
#include "platform/services/time.h"

namespace rr {

class DrivingLine : public Component {
 public:
  const std::vector<Vector3>& points() const { return points_; }
  void SetPoints(std::vector<Vector3> points) {
    points_ = std::move(points);
    ++revision_;
  }
  std::vector<float> speedLimits;  // metres per second per point; missing or 0: none
  bool forPlayer = false;          // the player's line (the built-in driver and truck resets)
  // Metres from the line beyond which a truck is off the track and is put back on it; 0: a
  // truck may be anywhere (an open field).
  float keepWithin = 0;

  // Where a position lies along the line.
  struct Place {
    int segment = 0;     // index of the segment's first point
    float distance = 0;  // metres along the line from its first point
    Vector3 point;       // the closest point on the line
    Vector3 direction;   // unit direction of the line there
    float offset = 0;    // metres from the line, measured flat
  };
  // The closest place on the line. With a hint (a segment found before) only segments near it
  // are searched, so a line that passes itself does not make a driver skip ahead: from three
  // before it to twelve after. Within that reach the search starts at the hint and passes over
  // every segment that cannot be closer than the best found so far, with the same answer as
  // looking at each of them.
  Place Locate(const Vector3& position, int hint = -1) const;
  // The same answer, every segment in reach looked at: what Locate is checked against.
  Place LocateExhaustive(const Vector3& position, int hint = -1) const;

  // Where each point lies on the road, when the level builder knows it: metres along the road's
  // centre line and right of it, and how far a truck's centre may move from the point to the
  // left and to the right over the stretch that follows (the road's edges less a truck's half
  // width, the obstacles beside the line; none near a ramp). Empty: the line has no road around
  // it (an open field, a test pad), and its drivers keep to it.
  struct RoadSpan {
    float station = 0, offset = 0;
    float left = 0, right = 0;
  };
  std::vector<RoadSpan> road;
  // A truck's place on the road: what drivers measure each other by, whatever line each follows.
  struct RoadPlace {
    bool known = false;
    float station = 0;          // metres along the road's centre line
    float offset = 0;           // metres right of it (the truck's own, not its line's)
    float lineOffset = 0;       // the line's own offset there
    float left = 0, right = 0;  // room from the line there, as RoadSpan
  };
  // `place`: a Locate of `position` on this line.
  RoadPlace OnRoad(const Place& place, const Vector3& position) const;
  // The line's own place on the road at a distance along it (offset: the line's).
  RoadPlace RoadAt(float distance, int near = -1) const;
  // `near`: a segment close to the distance (a Locate's), where the search for it starts.
  Vector3 PointAt(float distance, int near = -1) const;
  Vector3 DirectionAt(float distance) const;
  float SpeedLimitAt(float distance) const;  // 0: none
  // Heading change per metre of the line around a distance (how sharp the turn is there).
  float CurvatureAt(float distance) const;
  // Whether the line drops away after climbing around a distance: a ramp's lip or a hilltop.
  bool CrestAt(float distance) const;
  float length() const;
  bool Valid() const { return points_.size() >= 2; }

  // What the road holds for each segment that starts or runs between two distances, nearest
  // first: the follower's look ahead, one pass without a search per sample.
  struct Stretch {
    float distance;    // where the segment starts (or `from`, for the one under it)
    float curvature;   // as CurvatureAt
    float turn;        // the same with a sign: + turning right, - left
    bool crest;        // as CrestAt
    float speedLimit;  // as SpeedLimitAt
  };
  template <class Visit>
  void ForEachStretch(float from, float to, Visit visit, int near = -1) const {
    Refresh();
    if (world_.size() < 2) return;
    for (auto i = static_cast<std::size_t>(SegmentAt(from, near)); i + 1 < world_.size(); ++i) {
      const float start = along_[i] > from ? along_[i] : from;
      if (start > to) break;
      visit(Stretch{start, curvature_[i], turn_[i], crest_[i] != 0,
                    i < speedLimits.size() ? speedLimits[i] : 0});
    }
  }

 private:
  // Queried many times a frame: the common case, nothing to do, is answered without a call.
  void Refresh() const {
    if (revision_ != cachedRevision_ || refreshedFrame_ != Time::FrameNumber()) Rebuild();
  }
  void Rebuild() const;
  // The segments in reach of a hint (all of them without one).
  std::pair<int, int> Reach(int hint) const;
  Place Search(const Vector3& position, int hint) const;
  Place SearchFrom(const Vector3& position, int hint) const;
  Place Finish(const Vector3& position, int segment, float t, const Vector3& point) const;
  Place Alone() const;
  // The segment a distance along the line falls in; with `near`, walked to from there.
  int SegmentAt(float distance, int near = -1) const;
  Vector3 DirectionNear(float distance) const;  // without the refresh
  // World-space points and their distances, rebuilt when the points are replaced or the
  // object moves.
  mutable std::vector<Vector3> world_;
  mutable std::vector<float> along_;
  struct Span {
    Vector3 ab;  // from a segment's first point to its second
    float lengthSq;
    Vector3 middle;  // the segment lies within `half` of its middle
    float half;
  };
  mutable std::vector<Span> spans_;           // per segment
  mutable std::vector<float> curvature_;      // per segment
  mutable std::vector<float> turn_;           // per segment: curvature_, + to the right
  mutable std::vector<unsigned char> crest_;  // per segment: 1 on a crest (bytes, not bits)
  std::vector<Vector3> points_;
  std::uint64_t revision_ = 0;  // counts SetPoints
  mutable std::uint64_t cachedRevision_ = ~std::uint64_t{0};
  mutable std::uint64_t cachedGeneration_ =
      0;                              // the transform's pose generation the cache was made at
  mutable long refreshedFrame_ = -1;  // the frame the generation was last looked at
  mutable Vector3 cachedPosition_;
  mutable Quaternion cachedRotation_;
  // The last Locate: a truck's driver and its reset watch ask the same in the same step.
  struct LastLocate {
    Vector3 position;
    int hint = 0;
    Place place;
    bool valid = false;
  };
  mutable LastLocate lastLocate_;
};

}  // namespace rr
