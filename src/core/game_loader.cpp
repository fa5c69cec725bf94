/*
 * Starts the shared loading routine for build index 1, the menu.
 */
#include "core/game_loader.h"

namespace rr {

void GameLoader::OnFirstFrame() {
  StartRoutine(LoadScene(1));
}

}  // namespace rr
