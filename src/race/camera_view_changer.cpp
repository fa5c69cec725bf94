#include "race/camera_view_changer.h"

#include "platform/game_object.h"
#include "platform/time.h"
#include "race/race_vehicles.h"

namespace rr {

void CameraViewChanger::OnTriggerEnter(GameObject& other) {
  if (!other.CompareTag("Player")) return;
  ShowTopDownCamera();
  Time::SetTimeScale(0.4f);
  StartCoroutine(BackToNormalCam(slowMoTime));
}

Routine CameraViewChanger::BackToNormalCam(float time) {
  co_await Wait(time);
  Time::SetTimeScale(1);
  ShowChaseCamera();
}

}  // namespace rr
