/*
 * Shows the top view in slow motion when the player arrives; a routine then undoes both.
 */
#include "race/camera_view_changer.h"

#include "platform/objects/scene_object.h"
#include "platform/services/time.h"
#include "race/race_vehicles.h"

namespace rr {

void CameraViewChanger::OnTriggerContact(SceneObject& other) {
  if (!other.HasTag("Player")) return;
  ShowTopDownCamera();
  Time::SetScale(0.4f);
  StartRoutine(BackToNormalCam(slowMoTime));
}

Routine CameraViewChanger::BackToNormalCam(float time) {
  // At scale 0.4, one second of game time lasts 2.5 real seconds.
  co_await Wait(time);
  Time::SetScale(1);
  ShowChaseCamera();
}

}  // namespace rr
