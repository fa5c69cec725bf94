#pragma once
// Scrolls the texture of its object's renderer sideways with game time since launch.
#include "platform/component.h"
#include "platform/object.h"
#include "platform/render/mesh.h"

namespace rr {

class MoveTexture : public Component {
 public:
  float scrollSpeed = 0.5f;  // texture widths per second
  Ref<MeshRenderer> rend;

  void Start() override;
  void Update() override;
};

}  // namespace rr
