#pragma once
// A trigger before a big jump: the camera looks down from above and time slows to 0.4 for
// slowMoTime seconds of game time, then the chase view and full speed come back.
#include "platform/objects/component.h"
#include "platform/objects/routine.h"

namespace rr {

class CameraViewChanger : public Component {
 public:
  float slowMoTime = 1;

  void OnTriggerContact(SceneObject& other) override;
  Routine BackToNormalCam(float time);
};

}  // namespace rr
