#include <string>

#include "platform/resources.h"
#include "scenes/game_content.h"
#include "scenes/scene_builders.h"
#include "scenes/truck_model.h"

namespace rr {

void RegisterTruckTemplates() {
  for (int index = 0; index < kTruckCount; ++index) {
    Resources::Register("PlayerTrucks/Player" + std::to_string(index), [index](GameObject& root) {
      root.SetTag("Player");
      BuildTruck(root, index, VehicleController::Driver::Player);
    });
  }
}

}  // namespace rr
