/*
 * Registers one template per garage truck, numbered from 0; building one tags the given root as
 * the player's and assembles that truck on it.
 */
#include <string>

#include "platform/objects/templates.h"
#include "scenes/game_content.h"
#include "scenes/scene_builders.h"
#include "scenes/truck_assembly.h"

namespace rr {

void RegisterTruckTemplates() {
  for (int index = 0; index < kTruckCount; ++index) {
    Templates::Register("PlayerTrucks/Player" + std::to_string(index), [index](SceneObject& root) {
      root.SetTag("Player");
      BuildTruck(root, index, VehicleController::Driver::Player);
    });
  }
}

}  // namespace rr
