#include "core/game_loader.h"

namespace rr {

void GameLoader::Start() {
  StartCoroutine(LoadScene(1));
}

}  // namespace rr
