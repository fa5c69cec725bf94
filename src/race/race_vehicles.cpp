/*
 * Connects race code to the vehicle package. The camera calls act on the active vehicle camera and
 * do nothing when there is none.
 */
#include "race/race_vehicles.h"

#include "platform/engine.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/input.h"
#include "platform/vehicle/on_screen_controls.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {

bool NitroButtonPressed() {
  // Active on-screen controls decide alone; the bound key is read here only without them.
  if (OnScreenControls* controls = OnScreenControls::Active()) return controls->nitroPressed();
  return Input::Held(Key::Nitro);  // a scene without on-screen controls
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
  // A truck without a body still loses control. Nothing here restores the damping or the control
  // afterwards.
  if (auto* body = vehicle.sceneObject().Get<RigidBody>()) body->linearDamping = 1.2f;
  vehicle.canControl = false;
}

void StopAllTrucks() {
  for (VehicleController* vehicle : FindAll<VehicleController>()) StopTruck(*vehicle);
}

}  // namespace rr
