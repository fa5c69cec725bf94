#pragma once
// The boot screen: loads the menu with its own bar and percentage text.
#include "platform/component.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui/widgets.h"

namespace rr {

class GameLoader : public Component {
 public:
  Ref<Text> loaderText;
  Ref<Image> loaderImage;
  float currentValue = 0;
  float targetValue = 0;
  float progressAnimationMultiplier = 0.25f;

  void Start() override;
  Routine LoadScene(int sceneIndex);
};

}  // namespace rr
