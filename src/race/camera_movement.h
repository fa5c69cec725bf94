#pragma once
// A camera that circles a point slowly and can be dragged around it with the pointer.
#include "platform/objects/component.h"
#include "platform/objects/math.h"
#include "platform/objects/object.h"
#include "platform/objects/scene_object.h"
#include "platform/render/camera.h"

namespace rr {

class CameraMovement : public Component {
 public:
  Ref<Camera> cam;
  Ref<SceneObject> target;  // the point orbited is its position
  float distanceToTarget = 10;
  Vector3 previousPosition;  // pointer of the last frame, in the camera's viewport (0..1)

  void OnFrame() override;
};

}  // namespace rr
