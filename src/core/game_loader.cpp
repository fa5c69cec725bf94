#include "core/game_loader.h"

#include "core/scene_loading.h"

namespace rr {

void GameLoader::Start() {
  StartCoroutine(LoadScene(1));
}

Routine GameLoader::LoadScene(int sceneIndex) {
  return LoadSceneWithProgress(
      sceneIndex,
      {&loaderText, &loaderImage, &currentValue, &targetValue, &progressAnimationMultiplier},
      nullptr);
}

}  // namespace rr
