#pragma once
// A camera in the scene: the renderer draws from the active camera with the highest depth.
#include "platform/component.h"

namespace rr {

class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float depth = 0;
  float nearClip = 0.3f, farClip = 2000;
};

}  // namespace rr
