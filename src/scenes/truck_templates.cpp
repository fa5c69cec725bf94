#include <array>
#include <string>

#include "platform/physics/colliders.h"
#include "platform/physics/rigidbody.h"
#include "platform/resources.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/game_content.h"
#include "scenes/scene_builders.h"

namespace rr {
namespace {

struct TruckStats {
  float maxSpeed, acceleration, turnRate;
};
// Garage order: each truck a little faster and livelier than the one before.
constexpr std::array<TruckStats, kTruckCount> kTrucks{{
    {26, 5.0f, 55},
    {28, 5.5f, 58},
    {30, 6.0f, 60},
    {32, 6.5f, 62},
    {34, 7.0f, 65},
    {36, 7.5f, 68},
}};

}  // namespace

void RegisterTruckTemplates() {
  for (int index = 0; index < kTruckCount; ++index) {
    Resources::Register("PlayerTrucks/Player" + std::to_string(index), [index](GameObject& root) {
      root.SetTag("Player");
      Scene& scene = root.scene();
      scene.CreateObject("Body", &root).transform().localPosition = {0, 1.2f, 0};
      for (const char* wheel : {"WheelFL", "WheelFR", "WheelRL", "WheelRR"})
        scene.CreateObject(wheel, &root);
      root.AddComponent<BoxCollider>().size = {2.4f, 2, 5};
      root.AddComponent<Rigidbody>().isKinematic = true;
      auto& vehicle = root.AddComponent<VehicleController>();
      vehicle.driver = VehicleController::Driver::Player;
      vehicle.maxSpeed = kTrucks[index].maxSpeed;
      vehicle.acceleration = kTrucks[index].acceleration;
      vehicle.turnRate = kTrucks[index].turnRate;
    });
  }
}

}  // namespace rr
