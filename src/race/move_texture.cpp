#include "race/move_texture.h"

#include "platform/game_object.h"
#include "platform/time.h"

namespace rr {

void MoveTexture::Start() {
  rend = gameObject().GetComponent<MeshRenderer>();
}

void MoveTexture::Update() {
  if (rend) rend->material.textureOffset = {static_cast<float>(Time::time() * scrollSpeed), 0};
}

}  // namespace rr
