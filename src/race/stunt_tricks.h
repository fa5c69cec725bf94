#pragma once
// The stunt arena's tricks: it watches the player's truck, times every jump, counts the flips
// and spins made in the air and adds each landed jump to a running stunt score, shown on the
// in-race panel. In the air the driving controls turn the truck: steering spins it, the
// handbrake tips it forwards and the brake backwards.
//
// StuntBestBoard, on the time-up panel, keeps the best score: each time the panel opens it
// stores the run's score under "StuntBest" when it beats the stored one (or none is stored),
// and shows both.
#include <string>

#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/objects/scene_object.h"
#include "platform/ui/widgets.h"

namespace rr {

class VehicleController;

struct StuntJump {
  float airTime = 0;    // seconds with no wheel on the ground
  int flips = 0;        // whole turns end over end or sideways
  int spinDegrees = 0;  // about the vertical, in half turns
  bool landed = true;   // came down on its wheels
  int points = 0;
};

class StuntTricks : public Component {
 public:
  static constexpr float kMinAirTime = 0.35f;  // shorter hops are no jumps

  Ref<Text> trickText;  // the last jump (live while in the air)
  Ref<Text> scoreText;  // the running score

  int score() const { return score_; }
  const StuntJump& lastJump() const { return last_; }
  bool inAir() const { return air_ > 0; }

  // The points of a jump: air time, each flip and each half spin, all of it only when it lands
  // on its wheels (a crash keeps half the air time).
  static int Points(const StuntJump& jump);
  // "AIR 1.4 s  FLIP x1  SPIN 360" / "... CRASH".
  static std::string Describe(const StuntJump& jump);

  void OnFirstFrame() override;
  void OnFrame() override;
  void OnPhysicsStep() override;

 private:
  VehicleController* Truck();
  void Land(const VehicleController& truck);
  void Show();

  Ref<VehicleController> truck_;
  float air_ = 0;                         // seconds of the jump under way
  float pitch_ = 0, roll_ = 0, yaw_ = 0;  // radians turned in it
  StuntJump last_;
  bool anyJump_ = false;
  bool crashed_ = false;
  bool putDown_ = false;  // placed by the game and not yet back on its wheels
  int placements_ = 0;    // the truck's placements() last seen
  int staleWheels_ = 0;   // steps until the wheels' contact tells of the new place
  int score_ = 0;
};

class StuntBestBoard : public Component {
 public:
  Ref<StuntTricks> tricks;
  Ref<Text> scoreText;
  Ref<Text> bestText;

  void OnActivate() override;
};

}  // namespace rr
