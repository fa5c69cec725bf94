/*
 * Looks up the scene's GameManager and the saved prefs afresh on each call and turns them into
 * text, keeping no state between calls.
 */
#include "app/race_outcome.h"

#include "core/build_indices.h"
#include "core/prefs_keys.h"
#include "platform/engine.h"
#include "platform/prefs/prefs.h"
#include "race/game_manager.h"

namespace rr {
namespace {
// A panel reference that is not set counts as not shown.
bool Shown(const Ref<SceneObject>& panel) {
  return panel && panel->IsActive();
}
}  // namespace

std::optional<std::string> RaceOutcome() {
  GameManager* race = FindFirst<GameManager>();
  if (!race) return std::nullopt;
  // The first panel shown decides, so a win takes precedence over the other two.
  if (Shown(race->completePanel)) return "won";
  if (Shown(race->failPanel)) return "lost";
  if (Shown(race->StuntTimeOutPanel)) return "time up";
  return std::nullopt;
}

std::string RaceName() {
  const int scene = Engine::Current().runningScene().buildIndex();
  const std::string level = " level " + std::to_string(Prefs::ReadInt(prefs::kCurrentLevel, 0));
  // Tested before the subtraction below, which only suits theme scenes: the first one gives 0.
  if (scene == kStuntScene) return "stunt map" + level;
  return "theme " + std::to_string(scene - kFirstThemeScene) + level;
}

// Without a GameManager the clock reads "-" and the coins 0, while the wallet still comes from the
// prefs.
std::string RaceFigures() {
  GameManager* race = FindFirst<GameManager>();
  std::string clock = "-";
  int coins = 0;
  if (race) {
    clock = RaceClockText(race->minuteCount, race->secondsCount);
    coins = race->coinsCounter;
  }
  return "race time " + clock + ", coins " + std::to_string(coins) + ", wallet " +
         std::to_string(Prefs::ReadInt(prefs::kTotalCoins, 0));
}

}  // namespace rr
