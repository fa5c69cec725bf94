#include "app/autoplay_driver.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/services/input.h"
#include "platform/services/time.h"
#include "platform/vehicle/driving_line.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {

const char* DriverName(DriverKind kind) {
  switch (kind) {
    case DriverKind::Novice:
      return "novice";
    case DriverKind::HoldUp:
      return "hold-up";
    case DriverKind::Expert:
      break;
  }
  return "expert";
}

AutoplayDriver::AutoplayDriver(DriverKind kind, unsigned seed) : kind_(kind), noise_(seed) {
  // Tuned to win: nitro on the straights, more daring in the turns and later on the brakes
  // than the opponents' default.
  follower_.tuning.useNitro = true;
  follower_.tuning.brakeDeceleration = kind == DriverKind::Novice ? kNoviceBraking : kBraking;
}

DrivingLine* AutoplayDriver::FindLine() {
  DrivingLine* line = line_.get();
  if (line && line->IsLive()) return line;
  line_ = {};
  follower_.Restart();
  for (DrivingLine* candidate : FindAll<DrivingLine>())
    if (candidate->forPlayer && candidate->Valid()) {
      line_ = candidate;
      return candidate;
    }
  return nullptr;
}

DriveInput AutoplayDriver::Decide(const VehicleController& truck) {
  DriveInput in;
  if (kind_ == DriverKind::HoldUp) {
    in.throttle = truck.canControl ? 1.0f : 0.0f;
    return in;
  }
  if (DrivingLine* line = FindLine()) {
    in = follower_.Drive(*line, truck);
  } else {
    in.throttle = truck.canControl ? 1.0f : 0.0f;
  }
  return kind_ == DriverKind::Novice ? Late(in) : in;
}

// The novice acts on what it decided a reaction time ago, and its steering wanders.
DriveInput AutoplayDriver::Late(const DriveInput& now) {
  const double t = Time::GameSeconds();
  pending_.push_back({t, now});
  while (!pending_.empty() && pending_.front().at <= t - kNoviceDelay + 1e-6) {
    due_ = pending_.front().input;
    pending_.pop_front();
  }
  DriveInput acted = due_;
  std::uniform_real_distribution<float> kick(-1, 1);
  wander_ = std::clamp(wander_ * 0.97f + kick(noise_) * kNoviceWander, -0.15f, 0.15f);
  acted.steer = std::clamp(acted.steer + wander_, -1.0f, 1.0f);
  return acted;
}

void AutoplayDriver::Steer(const VehicleController& truck) {
  // Through the bends as fast as the truck's tyres hold, less a margin for the line's wobbles.
  follower_.tuning.cornerGrip = truck.build.cornerLimit() * kCornerShare;
  const DriveInput in = Decide(truck);
  Input::SetKey(Key::Accelerate, in.throttle > 0.5f);
  Input::SetKey(Key::Brake, in.brake > 0.5f);
  Input::SetKey(Key::Nitro, in.nitro);
  Input::SetSteerAxis(in.steer);
}

void AutoplayDriver::Release() {
  for (Key k : {Key::Accelerate, Key::Brake, Key::Nitro, Key::Handbrake}) Input::SetKey(k, false);
  Input::SetSteerAxis(0);
}

}  // namespace rr
