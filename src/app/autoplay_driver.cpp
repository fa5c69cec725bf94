#include "app/autoplay_driver.h"

#include "platform/engine.h"
#include "platform/services/input.h"
#include "platform/vehicle/driving_line.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {

AutoplayDriver::AutoplayDriver() {
  // Tuned to win: nitro on the straights and a little more daring in the turns than the
  // opponents' default (every level still finishes; about 3 to 5 s faster on the long ones).
  follower_.tuning.useNitro = true;
  follower_.tuning.cornerGrip = 8.5f;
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

void AutoplayDriver::Steer(const VehicleController& truck) {
  DriveInput in;
  if (DrivingLine* line = FindLine()) {
    in = follower_.Drive(*line, truck);
  } else {
    in.throttle = truck.canControl ? 1.0f : 0.0f;
  }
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
