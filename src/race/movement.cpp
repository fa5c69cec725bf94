#include "race/movement.h"

#include "platform/game_object.h"
#include "platform/time.h"

namespace rr {

void Movement::Update() {
  Transform& t = transform();
  t.SetPosition(t.position() + movementVector * Time::deltaTime());
}

}  // namespace rr
