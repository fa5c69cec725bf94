#pragma once
// Hands the scene's house-ad slots to the shared house-ads service when the scene starts and
// asks it for the banner.
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/objects/scene_object.h"

namespace rr {

class SelfAdsLoader : public Component {
 public:
  std::vector<Ref<SceneObject>> banner;
  Ref<SceneObject> fullscreen;

  void OnFirstFrame() override;
};

}  // namespace rr
