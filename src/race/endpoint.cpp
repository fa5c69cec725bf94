/*
 * Settles the race at the first tagged truck through the trigger: it records the result, swaps
 * panels and cameras, and leaves the timed panels to routines that run on GameManager.
 * isLevelComplete is set last and turns later arrivals into a plain stop.
 */
#include "race/endpoint.h"

#include "core/sound_manager.h"
#include "platform/engine.h"
#include "platform/services/log.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/game_manager.h"
#include "race/race_vehicles.h"

namespace rr {
void endpoint::OnTriggerContact(SceneObject& other) {
  const bool player = other.HasTag("Player");
  if (!player && !other.HasTag("AITruck")) return;
  if (isLevelComplete) {
    StopAllTrucks();
    return;
  }
  GameManager* race = FindFirst<GameManager>();
  if (player) {
    Log("Player Won");
    PlayClip(ClipName::VictoryMusic);
    if (race) {
      // Read now because the clock runs on until ShowWinPanel's wait is over. 1 minute and 23.5
      // seconds give 83.5.
      race->finishSeconds = static_cast<float>(race->minuteCount) * 60 + race->secondsCount;
      SetActive(race->completeCamera, true);
      SetActive(race->mainCamera, false);
      SetActive(race->gamePlayPanel, false);
    }
    // The player's truck stops at the line; the opponents race on to it.
    if (auto* vehicle = other.Get<VehicleController>()) StopTruck(*vehicle);
    if (race) race->StartRoutine(race->ShowWinPanel(5));
  } else {
    StopAllTrucks();
    Log("AI WOn " + other.name());
    PlayClip(ClipName::DefeatMusic);
    if (race) {
      SetActive(race->gamePlayPanel, false);
      race->StartRoutine(race->ShowFailPanel());
    }
  }
  isLevelComplete = true;
}

}  // namespace rr
