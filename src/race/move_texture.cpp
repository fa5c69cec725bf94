/*
 * Computes the horizontal offset from total game time, not per-frame steps: at 0.5, two seconds
 * give 1.0.
 */
#include "race/move_texture.h"

#include "platform/objects/scene_object.h"
#include "platform/services/time.h"

namespace rr {

void MoveTexture::OnFirstFrame() {
  rend = sceneObject().Get<MeshDrawer>();
}

void MoveTexture::OnFrame() {
  if (rend)
    rend->material.textureOffset = {static_cast<float>(Time::GameSeconds() * scrollSpeed), 0};
}

}  // namespace rr
