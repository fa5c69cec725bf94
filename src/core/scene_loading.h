#pragma once
// The one loading routine behind every LoadScene(sceneIndex): it starts the load
// with the activation held back, moves the bar toward the load's progress at a fixed speed, and
// lets the new scene in only when the bar is full.
//
// The loading display (bar, text and the shown and target values) is a small component of its
// own, wired by the scene; the controllers that offer LoadScene (GameLoader, GameManager,
// MapSelection, LevelSelection) hold a reference to it through SceneLoader.
#include <string>

#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/objects/routine.h"
#include "platform/objects/scene_object.h"
#include "platform/ui/widgets.h"

namespace rr {

class LoadingDisplay : public Component {
 public:
  Ref<Text> loaderText;
  Ref<Image> loaderImage;
  float currentValue = 0;                     // shown progress, 0..1
  float targetValue = 0;                      // the progress the bar moves towards, 0..1
  float progressAnimationMultiplier = 0.25f;  // fill per second of game time
  // When set, activated as the routine's first step (the race scene's loading panel).
  Ref<SceneObject> panel;
};

// The routine, for the display it is given (by reference: it reads empty if the display goes
// before the routine does, and the load then goes on without a display at the same pace).
Routine LoadSceneWithProgress(int sceneIndex, Ref<LoadingDisplay> display);

// What the controllers with a LoadScene(sceneIndex) share: the display they drive and the one
// implementation of the routine. The caller starts the routine on its own controller.
class SceneLoader {
 public:
  Ref<LoadingDisplay> loadingDisplay;
  Routine LoadScene(int sceneIndex) const {
    return LoadSceneWithProgress(sceneIndex, loadingDisplay);
  }
};

// The percentage text of the loading bar: progress x 100, halves to even, then " %".
std::string LoadingPercentText(float progress);

}  // namespace rr
