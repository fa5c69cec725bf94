/*
 * Applies a small turn each frame while shouldRotate is set; multiplying it on the right keeps the
 * axes the object's own.
 */
#include "race/simple_rotator.h"

#include "platform/objects/scene_object.h"
#include "platform/services/time.h"

namespace rr {

void SimpleRotator::OnFrame() {
  if (!shouldRotate) return;
  const Vector3 degrees = angleRot * (Time::FrameSeconds() * speedRot);
  Transform& t = transform();
  t.SetLocalRotation(t.localRotation() * Quaternion::FromEuler(degrees.x, degrees.y, degrees.z));
}

}  // namespace rr
