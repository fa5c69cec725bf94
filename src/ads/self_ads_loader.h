#pragma once
// Hands the scene's house-ad slots to the shared house-ads service when the scene starts and
// asks it for the banner.
#include <vector>

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/object.h"

namespace rr {

class SelfAdsLoader : public Component {
 public:
  std::vector<Ref<GameObject>> banner;
  Ref<GameObject> fullscreen;

  void Start() override;
};

}  // namespace rr
