#include "race/game_manager.h"

#include <algorithm>
#include <string>

#include "core/prefs_keys.h"
#include "core/scene_loading.h"
#include "core/sound_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs/player_prefs.h"
#include "platform/time.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {
namespace {
constexpr int kStuntSceneIndex = 6;

void PlayClip(ClipName clip) {
  if (SoundManager* sound = SoundManager::Instance.get()) sound->PlayClip(clip);
}
void SetActive(const Ref<GameObject>& object, bool active) {
  if (object) object->SetActive(active);
}
}  // namespace

void GameManager::OnEnable() {
  for (auto& level : levelsArr) SetActive(level, false);

  const bool stuntScene = gameObject().scene().buildIndex() == kStuntSceneIndex;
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
  if (activateNow) SetActive(levelsArr[levelIndex_], true);

  GameObject* truck = Instantiate("PlayerTrucks/Player" + std::to_string(truckIndex), Vector3{},
                                  Quaternion::Identity());
  if (!truck) return;
  const Transform& start = startPointArr[levelIndex_]->transform();
  truck->transform().SetRotation(Quaternion::AngleAxis(start.rotation().Heading(), Vector3::Up()));
  truck->transform().SetPosition(start.position());
  truck->SetActive(true);
  playerTruck_ = truck;
}

int GameManager::ValidLevel(int levelIndex) const {
  // A saved index outside this scene's levels would leave the race without a track.
  const int count = static_cast<int>(std::min(levelsArr.size(), startPointArr.size()));
  if (levelIndex >= 0 && levelIndex < count && levelsArr[levelIndex] && startPointArr[levelIndex])
    return levelIndex;
  Log("Level " + std::to_string(levelIndex) + " is not in this race scene; playing level 0");
  return 0;
}

void GameManager::Start() {
  Time::SetTimeScale(1);
  SetupGPMusics();
  IsNextLevelRequested = false;
  IsNextMapRequested = false;
  if (!isTestingOn) SetActive(levelsArr[levelIndex_], true);
  SetAllTrucksControl(false);
  StartCoroutine(StartCountdownFun());
  // The double-reward button shows only when a rewarded ad is ready at the start; no ad
  // service answers yet, so it stays hidden.
  if (doubleRewardBtn) doubleRewardBtn->gameObject().SetActive(false);
}

void GameManager::SetupGPMusics() {
  if (gameObject().scene().buildIndex() == kStuntSceneIndex) {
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

Routine GameManager::LoadScene(int sceneIndex) {
  return LoadSceneWithProgress(
      sceneIndex,
      {&loaderText, &loaderImage, &currentValue, &targetValue, &progressAnimationMultiplier},
      LoadingPanel);
}

// --- Rewarded-ad grants ----------------------------------------------------------------------

Routine GameManager::ShowCounterNumbers(float delyTime, float startfrom, float targetVal,
                                        float duration, Ref<Text> scoreText) {
  co_await Wait{delyTime};
  float v = startfrom;
  while (v < targetVal) {
    const float frames = duration / std::max(Time::deltaTime(), 1e-6f);
    const int step = std::max(1, static_cast<int>(targetVal / std::max(frames, 1.0f)));
    v = std::min(v + static_cast<float>(step), targetVal);
    if (scoreText) scoreText->SetText(std::to_string(static_cast<long long>(v)));
    PlayClip(ClipName::CountingCoinSound);
    co_await NextFrame();
  }
}

void GameManager::GrantDoubleReward() {
  constexpr int kDoubleReward = 250;
  StartCoroutine(ShowCounterNumbers(1, 0, kDoubleReward, 1, RaceBonusWinText));
  const int total = PlayerPrefs::GetInt(prefs::kTotalCoins, 0);
  StartCoroutine(
      ShowCounterNumbers(2, 0, static_cast<float>(total + kDoubleReward), 1, TotalWinText));
  PlayerPrefs::SetInt(prefs::kTotalCoins,
                      PlayerPrefs::GetInt(prefs::kTotalCoins, 0) + kDoubleReward);
}

void GameManager::GrantMoreStuntTime() {
  PlayClip(ClipName::StartBtnSound);
  SetActive(StuntTimeOutPanel, false);
  // The player's truck: the opponents carry vehicle controllers too.
  GameObject* player = FindWithTag("Player");
  auto* vehicle = player ? player->GetComponent<VehicleController>() : nullptr;
  if (!vehicle) vehicle = FindObjectOfType<VehicleController>();
  if (vehicle) vehicle->canControl = true;
  SetActive(gamePlayPanel, true);
  isRacing = true;
  secondsCountStunt = 90.0f;
}

}  // namespace rr
