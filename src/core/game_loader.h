#pragma once
// The boot screen: loads the menu with its own bar and percentage text (its loading display).
#include "core/scene_loading.h"
#include "platform/objects/component.h"

namespace rr {

class GameLoader : public Component, public SceneLoader {
 public:
  void OnFirstFrame() override;
};

}  // namespace rr
