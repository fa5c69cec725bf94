#include "race/game_manager.h"

#include <algorithm>
#include <string>

#include "core/build_indices.h"
#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs/player_prefs.h"
#include "platform/time.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {
namespace {

void PlayClip(ClipName clip) {
  if (SoundManager* sound = SoundManager::Instance.get()) sound->PlayClip(clip);
}
void SetActive(const Ref<GameObject>& object, bool active) {
  if (object) object->SetActive(active);
}
}  // namespace

void GameManager::OnEnable() {
  for (auto& level : levelsArr) SetActive(level, false);

  const bool stuntScene = gameObject().scene().buildIndex() == kStuntScene;
  int levelIndex = 0;
  int truckIndex = 0;
  bool activateNow = isTestingOn;
  if (isTestingOn && stuntScene) {
    truckIndex = PlayerPrefs::GetInt(prefs::kSelectedTruck, 0);
  } else if (isTestingOn) {
    levelIndex = testLevelNo;
    truckIndex = testTruckNo;
  } else {
    levelIndex = PlayerPrefs::GetInt(prefs::kCurrentLevel, 0);
    truckIndex = PlayerPrefs::GetInt(prefs::kSelectedTruck, 0);
  }
  levelIndex_ = ValidLevel(levelIndex);
  if (levelIndex_ < 0) return;  // no track at all: the scene runs without a player truck
  if (activateNow) SetActive(levelsArr[levelIndex_], true);

  GameObject* start = levelIndex_ < static_cast<int>(startPointArr.size())
                          ? startPointArr[levelIndex_].get()
                          : nullptr;
  if (!start) {
    Log("Level " + std::to_string(levelIndex_) +
        " has no start point; running without a player truck");
    return;
  }
  // The truck wakes (and its body enters the physics world) at the start point.
  const Quaternion heading =
      Quaternion::AngleAxis(start->transform().rotation().Heading(), Vector3::Up());
  GameObject* truck = Instantiate("PlayerTrucks/Player" + std::to_string(truckIndex),
                                  start->transform().position(), heading);
  if (!truck) return;
  playerTruck_ = truck;
}

int GameManager::ValidLevel(int levelIndex) const {
  // A saved index outside this scene's levels would leave the race without a track.
  auto exists = [this](int i) {
    return i >= 0 && i < static_cast<int>(levelsArr.size()) && levelsArr[i];
  };
  if (exists(levelIndex)) return levelIndex;
  if (!exists(0)) {
    Log("This race scene has no level " + std::to_string(levelIndex) +
        (levelIndex == 0 ? "" : " and no level 0") + "; running without a player truck");
    return -1;
  }
  Log("Level " + std::to_string(levelIndex) + " is not in this race scene; playing level 0");
  return 0;
}

void GameManager::Start() {
  Time::SetTimeScale(1);
  SetupGPMusics();
  IsNextLevelRequested = false;
  IsNextMapRequested = false;
  if (!isTestingOn && levelIndex_ >= 0) SetActive(levelsArr[levelIndex_], true);
  SetAllTrucksControl(false);
  StartCoroutine(StartCountdownFun());
  // The double-reward button shows only when a rewarded ad is ready at the start; no ad
  // service answers yet, so it stays hidden.
  if (doubleRewardBtn) doubleRewardBtn->gameObject().SetActive(false);
}

void GameManager::SetupGPMusics() {
  if (gameObject().scene().buildIndex() == kStuntScene) {
    PlayClip(ClipName::OpenStuntBGMusic);
    return;
  }
  switch (PlayerPrefs::GetInt(prefs::kCurrentTheme, 0)) {
    case 0:
      PlayClip(ClipName::MountainBGMusic);
      break;
    case 1:
      PlayClip(ClipName::CastleBGMusic);
      break;
    case 2:
      PlayClip(ClipName::StadiumBGMusic);
      break;
    case 3:
      PlayClip(ClipName::CityBGMusic);
      break;
    default:
      break;
  }
}

Routine GameManager::StartCountdownFun() {
  co_await Wait(0.1);
  SetActive(startPointCamera, true);
  SetActive(mainCamera, false);
  SetActive(startPointAnimPanel, true);
  co_await Wait(6.0);
  SetActive(startPointCamera, false);
  SetActive(mainCamera, true);
  co_await Wait(1.5);
  EndCountdownFun();
}

void GameManager::EndCountdownFun() {
  PlayClip(ClipName::StartBtnSound);
  isRacing = true;
  SetActive(startPointCamera, false);
  SetActive(mainCamera, true);
  SetActive(gamePlayPanel, true);
  SetActive(startPointAnimPanel, false);
  SetAllTrucksControl(true);
}

void GameManager::SetAllTrucksControl(bool canControl) {
  for (VehicleController* vehicle : FindObjectsOfType<VehicleController>())
    vehicle->canControl = canControl;
}

}  // namespace rr
