/*
 * Runs a scene load as a per-frame routine: each pass reads the load's progress, eases the shown
 * value toward it and writes both into the display. Activation stays blocked until the shown value
 * arrives at 1, and a later pass sees the load done and ends the routine.
 */
#include "core/scene_loading.h"

#include "platform/objects/math.h"
#include "platform/objects/scenes.h"
#include "platform/services/time.h"

namespace rr {

std::string LoadingPercentText(float progress) {
  return std::to_string(RoundHalfEven(progress * 100.0f)) + " %";
}

namespace {
constexpr float kDefaultSpeed = 0.25f;

// Writes the routine's values into the display, when there is one.
void Show(const Ref<LoadingDisplay>& display, float currentValue, float targetValue,
          bool withText) {
  LoadingDisplay* d = display.get();
  if (!d) return;
  d->currentValue = currentValue;
  d->targetValue = targetValue;
  if (withText && d->loaderText) d->loaderText->SetText(LoadingPercentText(currentValue));
  if (d->loaderImage) d->loaderImage->SetFillAmount(currentValue);
}
}  // namespace

Routine LoadSceneWithProgress(int sceneIndex, Ref<LoadingDisplay> display) {
  if (display && display->panel) display->panel->SetActive(true);
  co_await Wait(0.1);

  float currentValue = 0;
  float targetValue = 0;
  Show(display, currentValue, targetValue, false);

  auto operation = Scenes::Load(sceneIndex);
  operation->activateWhenReady = false;
  while (true) {
    if (operation->done()) co_return;
    // Progress of 0.9 counts as a full bar, so 0.45 gives a target of 0.5.
    targetValue = operation->progress() / 0.9f;
    const float speed = display ? display->progressAnimationMultiplier : kDefaultSpeed;
    // At 0.25 per second a full bar takes at least four seconds, however fast the load is.
    currentValue = MoveTowards(currentValue, targetValue, speed * Time::FrameSeconds());
    Show(display, currentValue, targetValue, true);
    if (NearlyEqual(currentValue, 1.0f)) operation->activateWhenReady = true;
    co_await NextFrame();
  }
}

}  // namespace rr
