#pragma once
// The ad-network service: keeps a banner, an interstitial and a rewarded ad loaded through the
// ad SDK, reloads each after use or failure, and shows interstitials and rewarded ads when a
// scene asks. When no network interstitial is ready the interstitial check falls back to the
// full-screen house ad. One shared instance (Instance) outlives scene loads.
#include <memory>
#include <string>

#include "platform/adsdk/ad_cards.h"
#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/objects/routine.h"

namespace rr {

class AdsController : public Component {
 public:
  std::shared_ptr<adsdk::AdBanner> bannerView;
  std::shared_ptr<adsdk::AdCard> interstitialAd;
  std::shared_ptr<adsdk::RewardedCard> rewardedAd;
  std::shared_ptr<adsdk::RewardedInterstitialCard> rewardedInterstitialAd;
  std::string androidBannerID;
  std::string androidInterstitialID;
  std::string androidRewardedInterstitialID;
  std::string androidRewardedVideoID;
  // Origin code of the rewarded ad shown last: 0 no grant, 1 free coins, 2 double reward,
  // 3 more stunt time.
  int comesFrom = 0;
  int freeCoinsAdCounter = 1;
  static inline Ref<AdsController> Instance;

  void OnCreate() override;
  void OnFirstFrame() override;
  void Inspect(Readout& out) const override;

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

  // SDK events.
  void BannerHandleOnAdFailedToLoad(const adsdk::AdError& error);
  void IntersHandleOnAdLoaded();
  void IntersHandleOnAdFailedToLoad(const adsdk::AdError& error);
  void IntersHandleOnAdOpened();
  void IntersHandleOnAdClosed();
  void RewardedHandleRewardedAdLoaded();
  void RewardedHandleRewardedAdFailedToLoad(const adsdk::AdError& error);
  void RewardedHandleRewardedAdOpening();
  void RewardedHandleRewardedAdFailedToShow(const adsdk::AdError& error);
  void RewardedHandleRewardedAdClosed();
  // A menu scene that starts while a rewarded ad is loaded shows its free-coins buttons at once:
  // the ad's loaded event may have come before the scene existed (reward_routing.cpp).
  void ShowFreeCoinsButtonsIfRewardedAdLoaded();
  // Routes comesFrom to its grant (reward_routing.cpp).
  void RewardedHandleUserEarnedReward(const AdsController* sender, const adsdk::Reward& reward);

 private:
  bool Reachable() const;
  Routine ShowInterstitialAdWithDelyRoutine(float time);
  Routine ShowVideoAdWithDelyRoutine(float time, int videoAdType);
  // The free-coins buttons follow the rewarded ad (reward_routing.cpp).
  void FreeCoinsButtonsFollowRewardedAd(bool loaded);
};

}  // namespace rr
