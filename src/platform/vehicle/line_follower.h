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
#include "platform/vehicle/follower_tuning.h"
#include "platform/vehicle/racecraft.h"

namespace rr {

class DrivingLine;
class VehicleController;

class LineFollower {
 public:
  FollowerTuning tuning;

  // The input for the next step. A truck whose control flag is clear gets none.
  DriveInput Drive(const DrivingLine& line, const VehicleController& truck,
                   const LineShift& shift = {});
  // How far along the line the truck was at the last call, metres.
  float progress() const { return progress_; }
  // The speed it aimed for at the last call, metres per second.
  float targetSpeed() const { return target_; }
  // The same before a shift's cap: what the line alone allowed.
  float lineSpeed() const { return lineSpeed_; }
  // The segment of the line it was on at the last call (-1: none yet).
  int segment() const { return hint_; }
  void Restart() { hint_ = -1; }

 private:
  float SpeedAhead(const DrivingLine& line, float from, int near, float speed, float top,
                   float offset) const;
  int hint_ = -1;
  float progress_ = 0;
  float target_ = 0;
  float lineSpeed_ = 0;
};

// An opponent's driver: follows its line every physics step, racing the trucks around it
// (Racecraft).
class OpponentDriver : public Component {
 public:
  Ref<DrivingLine> line;
  FollowerTuning tuning;

  const LineFollower& follower() const { return follower_; }
  const Racecraft& racecraft() const { return racecraft_; }
  void OnFirstFrame() override;
  void OnPhysicsStep() override;
  void Inspect(Readout& out) const override;

 private:
  LineFollower follower_;
  Racecraft racecraft_;
  Ref<VehicleController> truck_;  // its object's, looked up again only once it is gone
};

}  // namespace rr
