#pragma once
// Scrolls the texture of its object's renderer sideways with game time since launch.
#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/render/mesh.h"

namespace rr {

class MoveTexture : public Component {
 public:
  float scrollSpeed = 0.5f;  // texture widths per second
  Ref<MeshDrawer> rend;

  void OnFirstFrame() override;
  void OnFrame() override;
};

}  // namespace rr
