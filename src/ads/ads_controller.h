#pragma once
// The ad-network service: keeps a banner, an interstitial and a rewarded ad loaded and shows
// them when a scene asks. One shared instance (Instance) outlives scene loads.
//
// Until the ad SDK is wired in, nothing ever loads: both checks answer "not loaded" and the
// show calls do nothing beyond recording the rewarded ad's origin.
#include "platform/component.h"
#include "platform/object.h"

namespace rr {

class AdsController : public Component {
 public:
  // Origin code of the rewarded ad shown last: 0 no grant, 1 free coins, 2 double reward,
  // 3 more stunt time.
  int comesFrom = 0;
  int freeCoinsAdCounter = 1;
  static inline Ref<AdsController> Instance;

  void Awake() override;

  bool IsInterstitialAdLoaded();
  void ShowInterstitialAd();
  void ShowInterstitialAdWithDely(float time);
  bool IsRewardedAdLoaded();
  void ShowRewardedAd(int val);
  void ShowVideoAdWithDely(float time, int videoAdType);
  void RequestBannerAd();
  void DestroyBannerAd();
  void RequestAndLoadInterstitialAd();
  void DestroyInterstitialAd();
  void RequestAndLoadRewardedAd();
  void RequestAndLoadRewardedInterstitialAd();
  void ShowRewardedInterstitialAd();
};

}  // namespace rr
