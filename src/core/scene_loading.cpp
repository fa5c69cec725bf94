#include "core/scene_loading.h"

#include "platform/math.h"
#include "platform/scene_manager.h"
#include "platform/time.h"

namespace rr {

std::string LoadingPercentText(float progress) {
  return std::to_string(RoundToInt(progress * 100.0f)) + " %";
}

Routine LoadSceneWithProgress(int sceneIndex, LoadingDisplay display, Ref<GameObject> panel) {
  if (panel) panel->SetActive(true);
  co_await Wait(0.1);

  float& currentValue = *display.currentValue;
  float& targetValue = *display.targetValue;
  targetValue = 0;
  currentValue = 0;
  if (*display.loaderImage) (*display.loaderImage)->SetFillAmount(0);

  auto operation = SceneManager::LoadSceneAsync(sceneIndex);
  operation->allowSceneActivation = false;
  while (true) {
    if (operation->isDone()) co_return;
    targetValue = operation->progress() / 0.9f;
    currentValue = MoveTowards(currentValue, targetValue,
                               *display.progressAnimationMultiplier * Time::deltaTime());
    if (*display.loaderText) (*display.loaderText)->SetText(LoadingPercentText(currentValue));
    if (*display.loaderImage) (*display.loaderImage)->SetFillAmount(currentValue);
    if (Approximately(currentValue, 1.0f)) operation->allowSceneActivation = true;
    co_await NextFrame();
  }
}

}  // namespace rr
