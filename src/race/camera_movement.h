#pragma once
// A camera that circles a point slowly and can be dragged around it with the pointer.
#include "platform/camera.h"
#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/math.h"
#include "platform/object.h"

namespace rr {

class CameraMovement : public Component {
 public:
  Ref<Camera> cam;
  Ref<GameObject> target;  // the point orbited is its position
  float distanceToTarget = 10;
  Vector3 previousPosition;  // pointer of the last frame, in the camera's viewport (0..1)

  void Update() override;
};

}  // namespace rr
