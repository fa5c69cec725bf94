#pragma once
// Driving along a driving line: steering by pursuing a point ahead on the line, and speed
// control that slows for the turns and crests ahead so the truck can still brake for them.
// Opponents drive with it (OpponentDriver) and so does the built-in driver, which feeds the
// result to the player's truck as a player's keys and stick would.
//
// Recovery: a truck that is stuck or upside down is put back on the line by its controller's
// automatic reset; OpponentDriver hands its line to that reset.
#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/vehicle/drive_input.h"

namespace rr {

class DrivingLine;
class VehicleController;

struct FollowerTuning {
  float skill = 1;              // share of the truck's top speed used on straights
  float cornerGrip = 7.5f;      // sideways acceleration it dares in turns, m/s^2
  float brakeDeceleration = 6;  // what it plans to brake with, m/s^2
  float crestSpeed = 24;        // at most this over a crest with no speed limit of its own
  float lookAhead = 5;          // metres ahead of the truck at rest, growing with speed
  bool useNitro = false;        // burns nitro on straights (the built-in driver)
};

class LineFollower {
 public:
  FollowerTuning tuning;

  // The input for the next step. A truck whose control flag is clear gets none.
  DriveInput Drive(const DrivingLine& line, const VehicleController& truck);
  // How far along the line the truck was at the last call, metres.
  float progress() const { return progress_; }
  // The speed it aimed for at the last call, metres per second.
  float targetSpeed() const { return target_; }
  void Restart() { hint_ = -1; }

 private:
  float SpeedAhead(const DrivingLine& line, float from, int near, float speed, float top) const;
  int hint_ = -1;
  float progress_ = 0;
  float target_ = 0;
};

// An opponent's driver: follows its line every physics step.
class OpponentDriver : public Component {
 public:
  Ref<DrivingLine> line;
  FollowerTuning tuning;

  const LineFollower& follower() const { return follower_; }
  void OnFirstFrame() override;
  void OnPhysicsStep() override;

 private:
  LineFollower follower_;
  Ref<VehicleController> truck_;  // its object's, looked up again only once it is gone
};

}  // namespace rr
