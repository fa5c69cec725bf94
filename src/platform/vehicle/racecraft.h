#pragma once
// How an opponent races the trucks around it, decided once a step from where each truck is on
// the road (VehicleController::onRoad, the trucks of Traffic):
//   pass       a slower truck ahead (or a stopped one) is passed on a side that is free over
//              the stretch the pass takes, and the driver comes back to its lane once it is
//              clear of it;
//   hold back  with no side free it stays behind at a distance that grows with its speed;
//   defend     a truck closing from behind before a bend: one move towards the inside, held
//              through the bend, and only while the attacker is straight behind (never into a
//              truck beside or just behind it, never a second move);
//   make room  a truck pressing in from the side is given room where the road has it.
// Whatever the plan, it never drives faster than it can stop behind a truck in its path.
// Far behind the player's truck it drives a little nearer its truck's limit (catch-up), never
// above the speed the truck can reach nor round a bend faster than its tyres hold.
#include "platform/vehicle/follower_tuning.h"

namespace rr {

class DrivingLine;
class VehicleController;
struct TruckOnRoad;

class Racecraft {
 public:
  enum class Plan { Lane, Pass, HoldBack, Defend, MakeRoom };
  // Metres behind the player's truck where catch-up starts and where it is full, and how much
  // nearer the limit it drives then.
  static constexpr float kCatchUpFrom = 40, kCatchUpFull = 120, kCatchUp = 0.05f;

  // How far along its line it is, and the segment there (LineFollower::progress, segment).
  struct Along {
    float distance = 0;
    int segment = -1;
  };
  // The step off the line and the speed cap for the next step. `lineSpeed`: what the line
  // alone lets it drive now (LineFollower::lineSpeed).
  LineShift Decide(const VehicleController& me, const DrivingLine& line, Along along,
                   float lineSpeed, float dt);
  // The tuning with catch-up on it, from the gap to the player found by the last Decide.
  FollowerTuning CatchUp(const FollowerTuning& base, const VehicleController& me) const;

  Plan plan() const { return plan_; }
  float offset() const { return offset_; }
  // Where on the road it is heading (its line's offset and the step it moves towards), for the
  // other drivers to see (VehicleController::AimOnRoad).
  float aim() const { return lane_ + target_; }
  float behindPlayer() const { return behindPlayer_; }

 private:
  struct Other {
    float gap;    // metres along the road, centre to centre, + ahead
    float clear;  // metres between the bodies along the road (< 0: side by side)
    float offset, halfAcross;
    float left, right;  // the road it covers and is moving into, offsets
    float speed;
  };
  void Look(const TruckOnRoad& self, const VehicleController& me);
  const Other* Ahead(float from, float to, float reach) const;
  bool Free(float from, float to, float behind, float ahead, const Other* except,
            float room = 0.3f) const;
  bool TryPass(const Other& blocker, float lineSpeed);
  bool TryDefend(const DrivingLine& line, Along along, float reach);
  bool TryMakeRoom();
  float FollowCap(const Other& ahead) const;
  void Steer(float dt);
  bool HoldAgainstTheSweep(const DrivingLine& line, Along along, float reach);

  static constexpr int kMaxOthers = 8;
  Other others_[kMaxOthers];
  int count_ = 0;
  // This truck's own measures for the step.
  // at_: its offset on the road; here_: where its racecraft has put it (its line's offset and
  // the step off it, without the steering's wander about that).
  float at_ = 0, here_ = 0, lane_ = 0, left_ = 0, right_ = 0, half_ = 1.2f, halfAlong_ = 2.3f,
        speed_ = 0, lineSpeed_ = 0;

  Plan plan_ = Plan::Lane;
  int side_ = 0;           // the side of a pass or a defence, kept until it ends: -1 left, +1 right
  float planClock_ = 0;    // seconds in the plan
  float stuckBehind_ = 0;  // seconds held back behind trucks since it last drove free
  float target_ = 0;       // the step off the line it moves towards, metres right
  float offset_ = 0;       // the step off the line now
  float behindPlayer_ = 0;
  bool holding_ = false;  // keeping its place on the road against its line's sweep
  float held_ = 0;        // the offset on the road it keeps
  unsigned tick_ = 0;
  LineShift last_;  // the last step's decision
};

}  // namespace rr
