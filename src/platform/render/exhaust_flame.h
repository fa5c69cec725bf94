#pragma once
// A burner's flame out of an exhaust while nitro burns: along the object's forward axis, from
// its place. The game says whether it burns; the flame grows in quickly and dies down a little
// slower, on game time (a paused race holds it). The renderer draws it as a glowing tongue,
// flickering; headless runs only keep its state.
#include <algorithm>
#include <cmath>

#include "platform/objects/component.h"
#include "platform/services/time.h"

namespace rr {

class ExhaustFlame : public Component {
 public:
  static constexpr float kGrowRate = 14, kDieRate = 7;  // share of the gap per second

  bool burning = false;
  float length = 1.3f;   // metres, at full burn
  float radius = 0.22f;  // at the pipe

  // 0 out .. 1 full flame.
  float level() const { return level_; }
  void Advance(float dt) {
    const float target = burning ? 1.0f : 0.0f;
    const float rate = burning ? kGrowRate : kDieRate;
    level_ += (target - level_) * (1 - std::exp(-rate * std::max(dt, 0.0f)));
    if (!burning && level_ < 0.01f) level_ = 0;
  }
  void OnFrame() override { Advance(Time::FrameSeconds()); }
  void OnDeactivate() override { level_ = 0; }

 private:
  float level_ = 0;
};

}  // namespace rr
