#include "app/race_outcome.h"

#include "platform/engine.h"
#include "race/game_manager.h"

namespace rr {
namespace {
bool Shown(const Ref<GameObject>& panel) {
  return panel && panel->activeInHierarchy();
}
}  // namespace

std::optional<std::string> RaceOutcome() {
  GameManager* race = FindObjectOfType<GameManager>();
  if (!race) return std::nullopt;
  if (Shown(race->completePanel)) return "won";
  if (Shown(race->failPanel)) return "lost";
  if (Shown(race->StuntTimeOutPanel)) return "time up";
  return std::nullopt;
}

}  // namespace rr
