#pragma once
// Moves its object at a constant velocity in world space.
#include "platform/component.h"
#include "platform/math.h"

namespace rr {

class Movement : public Component {
 public:
  Vector3 movementVector;  // world units per second

  void Update() override;
};

}  // namespace rr
