#pragma once
// Moves its object at a constant velocity in world space.
#include "platform/objects/component.h"
#include "platform/objects/math.h"

namespace rr {

class Movement : public Component {
 public:
  Vector3 movementVector;  // world units per second

  void OnFrame() override;
};

}  // namespace rr
