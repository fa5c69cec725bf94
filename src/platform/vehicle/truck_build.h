#pragma once
// How a truck is built and how it drives. The templates fill one per truck kind; the vehicle
// controller turns it into the chassis body, the raycast wheels and the driving forces.
#include "platform/objects/math.h"

namespace rr {

struct TruckBuild {
  // Body. The body's origin (its centre of mass) sits at axle height; the chassis box rides
  // above it, so the truck is hard to tip over.
  float mass = 1800;                      // kilograms
  Vector3 chassisSize{2.0f, 1.1f, 4.4f};  // the collision box, metres
  float chassisLift = 0.85f;              // box centre above the body's origin

  // Wheels and suspension.
  float wheelRadius = 0.5f;
  float wheelWidth = 0.4f;
  float halfTrack = 0.95f;  // wheel centre from the centre line
  float frontAxle = 1.45f;  // axle positions along the body, + forward
  float rearAxle = -1.45f;
  float mountHeight = 0.45f;  // suspension mounts above the body's origin
  float suspensionRestLength = 0.5f;
  float suspensionTravel = 0.3f;
  float suspensionStiffness = 24;
  float dampingRelaxation = 2.3f;
  float dampingCompression = 4.4f;
  float rollInfluence = 0.06f;
  float grip = 1.6f;  // tyre friction

  // Driving.
  float engineForce = 10000;       // newtons at full throttle, shared by all four wheels
  float topSpeed = 30;             // metres per second on the flat
  float reverseSpeed = 8;          // metres per second
  float brakeDeceleration = 9;     // metres per second squared at full brake
  float steerAtRest = 0.55f;       // front wheel angle, radians, narrowing with speed ...
  float steerAtTopSpeed = 0.075f;  // ... to this at top speed: a tap of the key is a lane change
  float nitroForce = 0.6f;         // extra share of engine force while nitro burns
  float nitroTopSpeed = 1.25f;     // top speed factor while nitro burns

  // Resistance and help.
  float airDrag = 1.6f;              // newtons per (metre per second) squared
  float rollingResistance = 0.015f;  // share of the truck's weight while rolling
  float downforce = 0.1f;            // extra grip while on the ground, m/s^2 per m/s of speed
  float uprightStiffness = 40;       // roll held towards the ground's tilt, 1/s^2 per unit lean
  float rollDamping = 8;             // with a wheel off the ground: roll rate damped, 1/s
  float airLevelling = 30;           // in the air: roll back to level, 1/s^2 per unit lean

  // Where the hood camera sits on the truck: above the bonnet, ahead of the cab.
  Vector3 hoodCamera{0, 1.6f, 2.3f};

  float wheelBase() const { return frontAxle - rearAxle; }
  // The sideways acceleration full lock asks for at speed, m/s^2: a little under what the
  // tyres hold (grip times gravity), so a steady turn at full lock does not slide.
  float cornerLimit() const { return 0.9f * grip * 9.81f; }
  // What the garage's bars show, from the same values the driving uses: the top speed (m/s),
  // the pull from rest (m/s^2, the engine's force on the truck's weight less rolling
  // resistance) and the sideways acceleration full lock holds (m/s^2).
  float accelerationFromRest() const { return engineForce / mass - rollingResistance * 9.81f; }
};

}  // namespace rr
