#pragma once
// Hard landings and blows, read off a truck's motion frame by frame: coming down on the wheels
// after more than 0.3 s in the air, as hard as the fall was fast, or the velocity changing at a
// jolt (a wall, another truck). A truck that moved far in one frame was put back on the track:
// that is no blow. Whoever wants a thump or a shake asks Watch each frame.
#include "platform/objects/math.h"

namespace rr {

class ImpactWatch {
 public:
  // The blow of this frame, 0 none .. 1 the hardest, from the body's velocity and place now.
  float Watch(const Vector3& velocity, const Vector3& position, bool grounded, float dt);

 private:
  float airborne_ = 0;
  Vector3 lastVelocity_, lastPosition_;
  bool haveLast_ = false;
};

}  // namespace rr
