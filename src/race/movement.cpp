/*
 * Adds velocity times frame time to the position, so speed does not depend on frame rate.
 */
#include "race/movement.h"

#include "platform/objects/scene_object.h"
#include "platform/services/time.h"

namespace rr {

void Movement::OnFrame() {
  Transform& t = transform();
  t.SetPosition(t.position() + movementVector * Time::FrameSeconds());
}

}  // namespace rr
