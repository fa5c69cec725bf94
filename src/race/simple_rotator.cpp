#include "race/simple_rotator.h"

#include "platform/game_object.h"
#include "platform/time.h"

namespace rr {

void SimpleRotator::Update() {
  if (!shouldRotate) return;
  const Vector3 degrees = angleRot * (Time::deltaTime() * speedRot);
  Transform& t = transform();
  t.localRotation = t.localRotation * Quaternion::Euler(degrees.x, degrees.y, degrees.z);
}

}  // namespace rr
