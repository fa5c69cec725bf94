#include "ads/ads_controller.h"

#include "platform/engine.h"

namespace rr {

void AdsController::Awake() {
  if (Instance) return;  // a later copy leaves the registration alone
  Instance = this;
  DontDestroyOnLoad(gameObject());
}

bool AdsController::IsInterstitialAdLoaded() {
  return false;
}
void AdsController::ShowInterstitialAd() {}
void AdsController::ShowInterstitialAdWithDely(float) {}
bool AdsController::IsRewardedAdLoaded() {
  return false;
}
void AdsController::ShowRewardedAd(int val) {
  comesFrom = val;
}
void AdsController::ShowVideoAdWithDely(float, int) {}
void AdsController::RequestBannerAd() {}
void AdsController::DestroyBannerAd() {}
void AdsController::RequestAndLoadInterstitialAd() {}
void AdsController::DestroyInterstitialAd() {}
void AdsController::RequestAndLoadRewardedAd() {}
void AdsController::RequestAndLoadRewardedInterstitialAd() {}
void AdsController::ShowRewardedInterstitialAd() {}

}  // namespace rr
