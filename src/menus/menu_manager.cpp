#include "menus/menu_manager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "ads/ads_controller.h"
#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "platform/prefs/player_prefs.h"
#include "platform/time.h"

namespace rr {
namespace {

// One frame's step of a count-up display: the target over the number of frames in `duration`,
// truncated toward zero, at least 1.
int CounterStep(float targetVal, float duration, float frameTime) {
  const double frames = static_cast<double>(duration) / static_cast<double>(frameTime);
  double step = static_cast<double>(targetVal) / frames;
  if (!(duration > 0)) step = targetVal;
  if (std::isnan(step)) step = 1;
  step = std::trunc(std::clamp(step, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
  return step == 0 ? 1 : static_cast<int>(step);
}

}  // namespace

void MenuManager::GrantFreeCoinsByAd(int amount, int adCounter) {
  // The label announces the next reward: 200 and 300 on the rising steps, then 100 a time.
  int next = adCounter < 3 ? (adCounter + 1) * 100 : 100;
  if (AdsController::Instance && AdsController::Instance->freeCoinsAdCounter > 3) next = 100;
  const std::string label = "GET " + std::to_string(next) + " Free coins";
  if (watchAdCoinsAmount) watchAdCoinsAmount->SetText(label);
  if (watchAdCoinsAmountGarage) watchAdCoinsAmountGarage->SetText(label);

  const int start = PlayerPrefs::GetInt(prefs::kTotalCoins, 0);
  const int balance = start + amount;
  if (totalCoinsText)
    StartCoroutine(ShowCounterNumbers(0.5f, static_cast<float>(start), static_cast<float>(balance),
                                      1.5f, totalCoinsText));
  if (totalCoinsTextGarage)
    StartCoroutine(ShowCounterNumbers(0.5f, static_cast<float>(start), static_cast<float>(balance),
                                      1.5f, totalCoinsTextGarage));
  PlayerPrefs::SetInt(prefs::kTotalCoins, balance);
}

Routine MenuManager::ShowCounterNumbers(float delyTime, float startfrom, float targetVal,
                                        float duration, Ref<Text> scoreText) {
  co_await Wait{delyTime};
  float current = startfrom;
  while (current < targetVal) {
    const int step = CounterStep(targetVal, duration, Time::deltaTime());
    current = std::clamp(current + static_cast<float>(step), 0.0f, targetVal);
    if (scoreText) scoreText->SetText(std::to_string(static_cast<long long>(current)));
    if (SoundManager* sound = SoundManager::Instance.get())
      sound->PlayClip(ClipName::CountingCoinSound);
    co_await NextFrame();
  }
}

}  // namespace rr
