#include "platform/camera_rig/orbit_camera.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/internal/facility_state.h"
#include "platform/objects/readout.h"
#include "platform/objects/scene_object.h"
#include "platform/services/input.h"
#include "platform/services/time.h"
#include "platform/ui/widgets.h"

namespace rr {
namespace {

// The zoom steps (mouse wheel) not yet taken by an orbit camera.
struct ZoomState {
  float steps = 0;
};

// Moves `value` toward `goal` by the share `rate * dt` of the way (at most all of it).
float Settle(float value, float goal, float rate, float dt) {
  // At rate 6 and a frame of 1/60 s this covers a tenth of the remaining way. The clamp keeps a
  // long frame from overshooting the goal.
  const float share = std::clamp(rate * dt, 0.0f, 1.0f);
  return value + (goal - value) * share;
}

float WrapDegrees(float degrees) {
  degrees = std::fmod(degrees, 360.0f);
  return degrees < 0 ? degrees + 360.0f : degrees;
}

// The signed difference a - b folded into (-180, 180].
float DeltaDegrees(float a, float b) {
  // Works across the 0/360 seam: 10 - 350 gives -340, which folds to 20.
  float d = std::fmod(a - b, 360.0f);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

}  // namespace

void OrbitCamera::AddZoomInput(float steps) {
  if (std::isfinite(steps)) internal::StateOf<ZoomState>().steps += steps;
}

void OrbitCamera::OnCreate() {
  ResetView();
}

void OrbitCamera::ResetView() {
  yaw_ = WrapDegrees(homeYaw);
  pitch_ = homePitch;
  currentDistance_ = distance;
  // A pointer still held down no longer turns the view; that takes a new press.
  dragging_ = false;
  ApplyPose();
}

void OrbitCamera::OnAfterFrame() {
  const float dt = Time::UnscaledFrameSeconds();
  const Vector3 pointer = Input::PointerPosition();
  if (Input::PointerPressed()) {
    // A press on a button or a panel is the UI's, not a turn of the view.
    dragging_ = !IsTouchTargetAt(pointer.x, pointer.y);
    lastPointer_ = pointer;
  } else if (!Input::PointerHeld()) {
    dragging_ = false;
  }
  if (dragging_) {
    const Vector3 moved = pointer - lastPointer_;
    lastPointer_ = pointer;
    yaw_ = WrapDegrees(yaw_ + moved.x * dragDegreesPerPixel);
    pitch_ -= moved.y * dragDegreesPerPixel;
    if (moved.x != 0) idleSign_ = moved.x > 0 ? 1.0f : -1.0f;
  } else {
    yaw_ = WrapDegrees(yaw_ + idleSign_ * idleTurnDegreesPerSecond * dt);
  }

  const float zoom = std::exchange(internal::StateOf<ZoomState>().steps, 0.0f);
  if (zoomEnabled) {
    currentDistance_ =
        std::clamp(currentDistance_ - zoom * zoomMetresPerStep, minDistance, maxDistance);
  } else {
    currentDistance_ = Settle(currentDistance_, distance, settleRate, dt);
  }

  if (limitXAxis) {
    const float off = DeltaDegrees(yaw_, homeYaw);
    const float held = std::clamp(off, -xLimit, xLimit);
    if (dragging_) {
      yaw_ = WrapDegrees(homeYaw + held);
    } else {
      yaw_ = WrapDegrees(homeYaw + Settle(off, held, settleRate, dt));
      // The idle drift swings back and forth inside the range.
      if (off >= xLimit) idleSign_ = -1;
      if (off <= -xLimit) idleSign_ = 1;
    }
  }
  const float low = limitYAxis ? yMinLimit : freePitchMin;
  const float high = limitYAxis ? yMaxLimit : freePitchMax;
  const float heldPitch = std::clamp(pitch_, low, high);
  pitch_ = dragging_ ? heldPitch : Settle(pitch_, heldPitch, settleRate, dt);
  ApplyPose();
}

void OrbitCamera::ApplyPose() {
  const Quaternion turn = Quaternion::FromEuler(pitch_, yaw_, 0);
  Transform& t = transform();
  // Steps back from the target along the view direction, which keeps the target centred: yaw 0,
  // pitch 0 and distance 9 put the camera 9 behind it on Z.
  t.SetPosition(target - turn * Vector3::Forward() * currentDistance_);
  t.SetRotation(turn);
}

void OrbitCamera::Inspect(Readout& out) const {
  Readout& orbit = out.Child("orbit");
  orbit.Set("zoom", zoomEnabled);
  orbit.Set("limitX", limitXAxis);
  orbit.Set("limitY", limitYAxis);
  orbit.Set("yaw", static_cast<double>(yaw_));
  orbit.Set("pitch", static_cast<double>(pitch_));
  orbit.Set("distance", static_cast<double>(currentDistance_));
}

}  // namespace rr
