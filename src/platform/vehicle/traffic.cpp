/*
 * Holds one shared list of live trucks; controllers join on activation and leave on deactivation,
 * and both edits drop emptied references.
 */
#include "platform/vehicle/traffic.h"

#include <algorithm>

#include "platform/internal/facility_state.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {
namespace {

struct TrafficState {
  std::vector<Ref<VehicleController>> trucks;
};

}  // namespace

// This is the live list itself, so a Join or Leave while looping over it can invalidate the
// iterators.
const std::vector<Ref<VehicleController>>& Traffic::Trucks() {
  return internal::StateOf<TrafficState>().trucks;
}

void Traffic::Join(VehicleController& truck) {
  auto& trucks = internal::StateOf<TrafficState>().trucks;
  // Erasing first keeps a repeated Join from listing the truck twice; it moves to the end.
  std::erase_if(trucks, [&](const Ref<VehicleController>& t) { return !t || t == &truck; });
  trucks.emplace_back(&truck);
}

void Traffic::Leave(const VehicleController& truck) {
  auto& trucks = internal::StateOf<TrafficState>().trucks;
  std::erase_if(trucks, [&](const Ref<VehicleController>& t) { return !t || t.get() == &truck; });
}

}  // namespace rr
