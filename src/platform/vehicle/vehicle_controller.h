#pragma once
// The vehicle package's controller on each truck. The race freezes and releases every truck
// through its control flag: a truck whose flag is clear is not driven, by the player or by an
// opponent's driving.
#include "platform/component.h"
#include "platform/math.h"

namespace rr {

enum class MobileControllerType { TouchScreen, SteeringWheel };

// Package-wide settings of the on-screen driving controls (kept by the running engine).
class VehicleSettings {
 public:
  static MobileControllerType controllerType();
  static void SetControllerType(MobileControllerType type);
};

class VehicleController : public Component {
 public:
  enum class Driver { Player, Opponent };

  bool canControl = true;
  Driver driver = Driver::Player;
  float maxSpeed = 30;     // metres per second
  float acceleration = 6;  // metres per second squared at full throttle
  float turnRate = 60;     // degrees per second at full steering

  float resetTimer = 0;  // seconds the truck has been stuck or upside down

  // Back on its wheels where it stands: heading kept, pitch and roll cleared, 3 units higher.
  void ResetCarImediate();
  // Left without effect on purpose: the add-velocity button does nothing.
  void AddVelocityToTruck() {}

  float speed() const { return speed_; }
  void AddVelocity(float metresPerSecond) { speed_ += metresPerSecond; }
  void FixedUpdate() override;
  void Inspect(Readout& out) const override;

 private:
  float speed_ = 0;
};

}  // namespace rr
