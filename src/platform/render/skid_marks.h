#pragma once
// Dark tyre marks left on the road where wheels slide: strips of short segments in world space,
// one strip per wheel while it slides, each segment fading out over `fadeSeconds` of game time.
// At most kMaxMarks segments are kept; past that the oldest go first. The game lays and lifts;
// the renderer draws what is left.
#include <array>
#include <deque>

#include "platform/objects/component.h"
#include "platform/objects/math.h"

namespace rr {

struct SkidMark {
  Vector3 from, to;  // along the road, lifted a little off it
  Vector3 side;      // unit, across the strip on the road's surface
  float width = 0.35f;
  float strength = 1;  // how dark it was laid, 0 .. 1
  float age = 0;       // game seconds since it was laid
};

class SkidMarks : public Component {
 public:
  static constexpr std::size_t kMaxMarks = 800;
  static constexpr int kWheels = 4;
  static constexpr float kSegmentLength =
      0.4f;  // a segment is laid each time a wheel moves this far

  float fadeSeconds = 14;

  // Wheel `wheel` slides at `point` on ground facing `normal`, this hard (0 .. 1).
  void Lay(int wheel, const Vector3& point, const Vector3& normal, float width, float strength);
  // The wheel holds again (or left the ground): its next Lay starts a new strip.
  void Lift(int wheel);
  // Ages every mark; the faded ones go.
  void Age(float dt);
  void Clear();

  const std::deque<SkidMark>& marks() const { return marks_; }
  // 0 .. 1: how dark a mark shows now.
  float Opacity(const SkidMark& mark) const;

  void OnFrame() override;

 private:
  std::deque<SkidMark> marks_;
  struct Strip {
    bool open = false;
    Vector3 last;
  };
  std::array<Strip, kWheels> strips_{};
};

}  // namespace rr
