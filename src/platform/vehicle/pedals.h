#pragma once
// What the pedals do to a truck's wheels, as a rule of its own: from the throttle, the brake, the
// handbrake, the speed and the gear the truck is in to the engine's pull and the brakes' hold on
// each axle. The vehicle controller applies the result; nothing else here touches the world.
//
// The gear is the truck's direction of drive. The throttle drives forward and the brake pedal
// brakes; a truck (nearly) at a standstill with the brake held changes into reverse, where the
// brake pedal pulls it backwards and the throttle brakes it before it goes forward again.
#include "platform/vehicle/truck_build.h"

namespace rr {

enum class Gear { Forward, Reverse };

struct PedalState {
  float throttle = 0;  // 0..1
  float brake = 0;     // 0..1
  bool handbrake = false;
  bool nitro = false;
  float speed = 0;  // metres per second along the truck, - rolling backwards
  Gear gear = Gear::Forward;
  bool control = true;  // the truck's control flag: a truck without control holds still
};

struct PedalForces {
  float frontEngine = 0, rearEngine = 0;  // newtons per axle, + forward
  float frontBrake = 0, rearBrake = 0;    // newtons of braking per axle
  Gear gear = Gear::Forward;              // the gear for the next step
};

// Below this speed (m/s) a truck counts as standing, for changing direction.
inline constexpr float kStandingSpeed = 1.0f;
// Engine braking with no pedal held, as a share of full braking.
inline constexpr float kCoastBrake = 0.04f;
// The front axle's share of the drive (four-wheel drive, a little more at the back).
inline constexpr float kFrontDriveShare = 0.4f;

PedalForces Pedals(const PedalState& in, const TruckBuild& build);

}  // namespace rr
