#pragma once
// What a driver asks of a truck for the next physics steps, whoever the driver is: the player
// through the on-screen controls, keyboard or pad, an opponent through its line follower.

namespace rr {

struct DriveInput {
  float throttle = 0;  // 0..1
  float brake = 0;     // 0..1; held at a standstill it reverses
  float steer = 0;     // -1..1, + to the right
  bool handbrake = false;
  bool nitro = false;
};

}  // namespace rr
