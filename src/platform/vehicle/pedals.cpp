#include "platform/vehicle/pedals.h"

#include <algorithm>

namespace rr {
namespace {

float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

// Full pull up to three quarters of `top`, fading out to nothing at `top`.
float Pull(float force, float speedAlong, float top) {
  return force * Clamp01((top - speedAlong) / (0.25f * top));
}

}  // namespace

PedalForces Pedals(const PedalState& in, const TruckBuild& build) {
  PedalForces out;
  const float fullBrake = build.brakeDeceleration * build.mass;
  auto brakeAll = [&](float share) {
    out.frontBrake = std::max(out.frontBrake, share * fullBrake / 2);
    out.rearBrake = std::max(out.rearBrake, share * fullBrake / 2);
  };
  if (!in.control) {
    brakeAll(1);
    out.gear = in.gear;
    return out;
  }
  const float throttle = Clamp01(in.throttle), pedal = Clamp01(in.brake);
  const float v = in.speed;
  const bool standing = v > -kStandingSpeed && v < kStandingSpeed;
  Gear gear = in.gear;
  if (standing && pedal > 0.01f && throttle <= 0.01f) gear = Gear::Reverse;
  if (standing && throttle > 0.01f) gear = Gear::Forward;

  float engine = 0, brake = 0;
  if (gear == Gear::Forward) {
    if (throttle > 0.01f) {
      if (v > -kStandingSpeed) {
        const float top = build.topSpeed * (in.nitro ? build.nitroTopSpeed : 1.0f);
        engine = throttle * Pull(build.engineForce, v, top);
        if (in.nitro) engine *= 1 + build.nitroForce;
      } else {
        brake = throttle;  // rolling backwards: the throttle brakes first
      }
    }
    if (pedal > 0.01f) {
      brake = std::max(brake, pedal);
      engine = 0;
    }
  } else {
    if (pedal > 0.01f) {
      if (v < kStandingSpeed) {
        engine = -pedal * Pull(build.engineForce * 0.6f, -v, build.reverseSpeed);
      } else {
        brake = pedal;  // rolling forwards in reverse: the pedal brakes first
      }
    }
    if (throttle > 0.01f) {  // the throttle brakes a reversing truck
      brake = std::max(brake, throttle);
      engine = 0;
    }
  }
  if (engine == 0 && brake == 0) brake = kCoastBrake;
  brakeAll(brake);
  out.frontEngine = engine * kFrontDriveShare;
  out.rearEngine = engine * (1 - kFrontDriveShare);
  if (in.handbrake) {  // locks the rear wheels: no drive there, twice the grip of the brake
    out.rearEngine = 0;
    out.rearBrake = fullBrake;
  }
  out.gear = gear;
  return out;
}

}  // namespace rr
