#pragma once
// The one loading routine behind every LoadScene(sceneIndex): it starts the load with the
// activation held back, moves the bar toward the load's progress at a fixed speed, and lets the
// new scene in only when the bar is full.
#include "platform/game_object.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui/widgets.h"

namespace rr {

// The loading display of the controller that runs the routine (its own fields).
struct LoadingDisplay {
  Ref<Text>* loaderText;
  Ref<Image>* loaderImage;
  float* currentValue;
  float* targetValue;
  const float* progressAnimationMultiplier;
};

// `panel`, when set, is activated as the routine's first step.
Routine LoadSceneWithProgress(int sceneIndex, LoadingDisplay display, Ref<GameObject> panel);

// The percentage text of the loading bar: progress x 100, halves to even, then " %".
std::string LoadingPercentText(float progress);

}  // namespace rr
