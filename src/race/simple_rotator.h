#pragma once
// Turns its object about its own axes at a constant rate.
#include "platform/objects/component.h"
#include "platform/objects/math.h"

namespace rr {

class SimpleRotator : public Component {
 public:
  bool shouldRotate = false;
  Vector3 angleRot;  // degrees per second about the object's x, y and z axes
  float speedRot = 1;

  void OnFrame() override;
};

}  // namespace rr
