#include "race/race_vehicles.h"

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {

bool NitroButtonPressed() {
  return Input::GetKey(Key::Nitro);
}

void NextCameraMode() {}
void ShowTopDownCamera() {}
void ShowChaseCamera() {}

void StopTruck(VehicleController& vehicle) {
  if (auto* body = vehicle.gameObject().GetComponent<Rigidbody>()) body->drag = 1.2f;
  vehicle.canControl = false;
}

void StopAllTrucks() {
  for (VehicleController* vehicle : FindObjectsOfType<VehicleController>()) StopTruck(*vehicle);
}

}  // namespace rr
