#include "race/stunt_tricks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/prefs_keys.h"
#include "platform/engine.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/prefs.h"
#include "platform/services/time.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kSpinAcceleration = 5.0f;   // radians per second squared at full lock
constexpr float kFlipAcceleration = 14.0f;  // at full throttle or brake
constexpr int kPointsPerSecond = 100, kPointsPerFlip = 500, kPointsPerHalfSpin = 150;

}  // namespace

int StuntTricks::Points(const StuntJump& jump) {
  const int air = static_cast<int>(std::lround(jump.airTime * kPointsPerSecond));
  if (!jump.landed) return air / 2;
  return air + jump.flips * kPointsPerFlip + jump.spinDegrees / 180 * kPointsPerHalfSpin;
}

std::string StuntTricks::Describe(const StuntJump& jump) {
  char air[32];
  std::snprintf(air, sizeof air, "AIR %.1f s", static_cast<double>(jump.airTime));
  std::string text = air;
  if (jump.flips > 0) text += "   FLIP x" + std::to_string(jump.flips);
  if (jump.spinDegrees > 0) text += "   SPIN " + std::to_string(jump.spinDegrees);
  text += jump.landed ? "   +" + std::to_string(jump.points) : "   CRASH";
  return text;
}

void StuntTricks::OnFirstFrame() {
  Show();
}

VehicleController* StuntTricks::Truck() {
  VehicleController* truck = truck_.get();
  if (!truck || !truck->sceneObject().HasTag("Player")) {
    SceneObject* player = FindTagged("Player");
    truck = player ? player->Get<VehicleController>() : nullptr;
    truck_ = truck;
  }
  return truck;
}

// Jumps are timed and turned on the physics steps, where the wheels' contact is known.
void StuntTricks::OnPhysicsStep() {
  VehicleController* truck = Truck();
  if (!truck || !truck->canControl) {
    air_ = 0;
    if (truck) placements_ = truck->placements();
    return;
  }
  RigidBody* body = truck->body();
  if (!body) return;
  const float dt = Time::StepSeconds();
  if (truck->placements() != placements_) {
    // Put down by the game (the reset button, the automatic reset): the drop that follows is
    // no jump, and neither is anything before the wheels touch again.
    placements_ = truck->placements();
    air_ = 0;
    pitch_ = roll_ = yaw_ = 0;
    putDown_ = true;
    staleWheels_ = 2;  // the wheels still tell of the place it left
  }
  if (staleWheels_ > 0) {
    --staleWheels_;
    return;
  }
  if (truck->groundedWheels() > 0) {
    if (air_ >= kMinAirTime) Land(*truck);
    air_ = 0;
    pitch_ = roll_ = yaw_ = 0;
    crashed_ = putDown_ = false;
    return;
  }
  // On its roof or side, or coming down from where the game put it: no jump until the wheels
  // are down again.
  if (crashed_ || putDown_) return;
  if (air_ >= kMinAirTime && body->velocity().Length() < 1.5f) {  // lying on something
    Land(*truck);
    air_ = 0;
    crashed_ = true;
    return;
  }
  air_ += dt;
  const Quaternion rotation = truck->transform().rotation();
  const Vector3 right = rotation * Vector3{1, 0, 0}, forward = rotation * Vector3::Forward();
  const Vector3 spin = body->angularVelocity();
  pitch_ += Dot(spin, right) * dt;
  roll_ += Dot(spin, forward) * dt;
  yaw_ += Dot(spin, Vector3::Up()) * dt;

  // Air control, scaled to the truck's own resistance to turning.
  const DriveInput& input = truck->appliedInput();
  const Vector3 size = truck->build.chassisSize;
  const float yawInertia = body->mass * (size.x * size.x + size.z * size.z) / 12;
  const float pitchInertia = body->mass * (size.y * size.y + size.z * size.z) / 12;
  // The throttle is held through most jumps, so it stays out of it: the handbrake tips the
  // nose down, the brake pulls it up.
  const float tip = (input.handbrake ? 1.0f : 0.0f) - std::clamp(input.brake, 0.0f, 1.0f);
  body->AddTorque(Vector3::Up() * (input.steer * kSpinAcceleration * yawInertia) +
                  right * (tip * kFlipAcceleration * pitchInertia));
}

void StuntTricks::Land(const VehicleController& truck) {
  StuntJump jump;
  jump.airTime = air_;
  const float tumble = std::max(std::fabs(pitch_), std::fabs(roll_));
  jump.flips = static_cast<int>((tumble + 0.6f) / (2 * kPi));  // a landing a little short counts
  jump.spinDegrees = 180 * static_cast<int>((std::fabs(yaw_) + 0.5f) / kPi);
  // On its wheels on whatever it came down on: a pipe's steep wall counts, the roof does not.
  Vector3 ground;
  for (const WheelState& w : truck.wheels())
    if (w.grounded) ground += w.contactNormal;
  const Vector3 up = truck.transform().rotation() * Vector3::Up();
  jump.landed = ground.Length() > 0 && Dot(up, ground * (1 / ground.Length())) > 0.5f;
  jump.points = Points(jump);
  last_ = jump;
  anyJump_ = true;
  score_ += jump.points;
  Show();
}

void StuntTricks::OnFrame() {
  if (air_ >= kMinAirTime) {  // the jump under way, live
    char text[32];
    std::snprintf(text, sizeof text, "AIR %.1f s", static_cast<double>(air_));
    if (trickText) trickText->SetText(text);
  }
}

void StuntTricks::Show() {
  if (trickText) trickText->SetText(anyJump_ ? Describe(last_) : "JUMP, FLIP AND SPIN!");
  if (scoreText) scoreText->SetText("STUNTS " + std::to_string(score_));
}

void StuntBestBoard::OnActivate() {
  const int score = tricks ? tricks->score() : 0;
  const bool stored = Prefs::Contains(prefs::kStuntBest);
  const int best = stored ? Prefs::ReadInt(prefs::kStuntBest, 0) : 0;
  const bool beaten = !stored || score > best;
  if (beaten) Prefs::WriteInt(prefs::kStuntBest, score);
  if (scoreText) scoreText->SetText("SCORE " + std::to_string(score));
  if (bestText)
    bestText->SetText(beaten && stored ? "NEW BEST " + std::to_string(score)
                                       : "BEST " + std::to_string(std::max(best, score)));
}

}  // namespace rr
