#pragma once
// The built-in driver's hands on the wheel: it follows the player's driving line of the running
// level with the same line follower the opponents use, and drives the player's truck only
// through the keys and stick a player has.
//
// Three kinds of driver measure how hard the levels are: the expert (the built-in driver as
// autoplay uses it), the novice (the same driver seeing the road 0.35 s late, with unsteady
// hands and braking late) and hold-up (throttle only: never steers or brakes).
#include <deque>
#include <random>

#include "platform/objects/object.h"
#include "platform/vehicle/drive_input.h"
#include "platform/vehicle/line_follower.h"

namespace rr {

class DrivingLine;
class VehicleController;

enum class DriverKind { Expert, Novice, HoldUp };
// "expert", "novice", "hold-up".
const char* DriverName(DriverKind kind);

class AutoplayDriver {
 public:
  static constexpr float kNoviceDelay = 0.35f;  // seconds between seeing and acting
  static constexpr float kCornerShare = 0.9f;   // of the truck's cornering limit it dares
  static constexpr float kBraking = 7.5f;       // m/s^2 it plans to brake with (trucks have 9)
  // The novice's unsteady hands (the steering's wander per frame, up to a sixth of full lock)
  // and late braking (it plans with this much braking, nearly all the truck has, m/s^2).
  static constexpr float kNoviceWander = 0.03f;
  static constexpr float kNoviceBraking = 8.5f;

  explicit AutoplayDriver(DriverKind kind = DriverKind::Expert, unsigned seed = 1);
  // Sets this frame's driving input for `truck`. Without a line it holds the throttle and
  // steers straight.
  void Steer(const VehicleController& truck);
  // Lets go of every driving control.
  static void Release();

 private:
  DrivingLine* FindLine();
  DriveInput Decide(const VehicleController& truck);
  DriveInput Late(const DriveInput& now);
  DriverKind kind_;
  LineFollower follower_;
  Ref<DrivingLine> line_;
  // The novice's: what it decided and when, acted on kNoviceDelay later; its hands' wander.
  struct Decision {
    double at;
    DriveInput input;
  };
  std::deque<Decision> pending_;
  DriveInput due_;  // the newest decision whose time to act has come
  std::mt19937 noise_;
  float wander_ = 0;
};

}  // namespace rr
