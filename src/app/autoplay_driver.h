#pragma once
// The built-in driver's hands on the wheel: it follows the player's driving line of the running
// level with the same line follower the opponents use, and drives the player's truck only
// through the keys and stick a player has.
#include "platform/objects/object.h"
#include "platform/vehicle/line_follower.h"

namespace rr {

class DrivingLine;
class VehicleController;

class AutoplayDriver {
 public:
  AutoplayDriver();
  // Sets this frame's driving input for `truck`. Without a line it holds the throttle and
  // steers straight.
  void Steer(const VehicleController& truck);
  // Lets go of every driving control.
  static void Release();

 private:
  DrivingLine* FindLine();
  LineFollower follower_;
  Ref<DrivingLine> line_;
};

}  // namespace rr
