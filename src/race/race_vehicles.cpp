#include "race/race_vehicles.h"

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/on_screen_controls.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {

bool NitroButtonPressed() {
  if (OnScreenControls* controls = OnScreenControls::Active()) return controls->nitroPressed();
  return Input::GetKey(Key::Nitro);  // a scene without on-screen controls
}

void NextCameraMode() {
  if (VehicleCamera* camera = VehicleCamera::Active()) camera->ChangeView();
}
void ShowTopDownCamera() {
  if (VehicleCamera* camera = VehicleCamera::Active()) camera->SetMode(CameraMode::TopDown);
}
void ShowChaseCamera() {
  if (VehicleCamera* camera = VehicleCamera::Active()) camera->SetMode(CameraMode::Chase);
}

void StopTruck(VehicleController& vehicle) {
  if (auto* body = vehicle.gameObject().GetComponent<Rigidbody>()) body->drag = 1.2f;
  vehicle.canControl = false;
}

void StopAllTrucks() {
  for (VehicleController* vehicle : FindObjectsOfType<VehicleController>()) StopTruck(*vehicle);
}

}  // namespace rr
