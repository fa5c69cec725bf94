/*
 * Circles the camera around the target at a steady rate and, while the pointer is held, adds a
 * drag that turns the rotation first and then rebuilds the position from it at distanceToTarget.
 */
#include "race/camera_movement.h"

#include <algorithm>

#include "platform/services/input.h"
#include "platform/services/time.h"
#include "platform/ui/widgets.h"

namespace rr {
namespace {
constexpr float kMinHeight = 2, kMaxHeight = 4.1f;

// The pointer in viewport coordinates: the camera covers the whole canvas.
Vector3 PointerViewport() {
  const Vector3 p = Input::PointerPosition();
  return {p.x / UiBox::kCanvasWidth, p.y / UiBox::kCanvasHeight, 0};
}
}  // namespace

void CameraMovement::OnFrame() {
  if (!target) return;
  Transform& t = transform();
  const Vector3 centre = target->transform().position();

  // The slow orbit about the vertical axis through the target.
  const Quaternion orbit = Quaternion::FromAxisAngle(-20 * Time::FrameSeconds(), Vector3::Up());
  t.SetPosition(centre + orbit * (t.position() - centre));
  t.SetRotation(orbit * t.rotation());

  // The first frame of a press only records the pointer, so the drag starts without a jump.
  if (Input::PointerPressed()) {
    previousPosition = PointerViewport();
  } else if (Input::PointerHeld()) {
    const Vector3 p = PointerViewport();
    const Vector3 d = previousPosition - p;
    t.SetPosition(centre);
    // Pitch turns about the camera's own x axis and yaw about the vertical, which keeps the
    // horizon level. A drag across half the canvas width yaws 90 degrees.
    Quaternion r = t.rotation() * Quaternion::FromAxisAngle(d.y * 40, {1, 0, 0});
    r = Quaternion::FromAxisAngle(d.x * -180, Vector3::Up()) * r;
    t.SetRotation(r);
    t.SetPosition(centre + r * Vector3{0, 0, -distanceToTarget});
    previousPosition = p;
    Vector3 at = t.position();
    at.y = std::clamp(at.y, kMinHeight, kMaxHeight);
    t.SetPosition(at);
  }
}

}  // namespace rr
