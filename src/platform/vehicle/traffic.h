#pragma once
// The trucks that are live in the running scenes, the player's and the opponents', kept by the
// trucks' controllers as they go live and stop: what an opponent's driver looks out for, without
// a search of the scene every step.
#include <vector>

#include "platform/objects/object.h"

namespace rr {

class VehicleController;

class Traffic {
 public:
  // In the order they went live; a truck removed without stopping first reads empty.
  static const std::vector<Ref<VehicleController>>& Trucks();
  static void Join(VehicleController& truck);
  static void Leave(const VehicleController& truck);
};

}  // namespace rr
