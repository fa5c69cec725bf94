/*
 * Runs each ad format through a cycle: a request method builds a fresh SDK object, hooks its
 * events to the handlers at the bottom and fetches, and a handler leads back to the request when
 * the ad fails or closes. The first round starts when the SDK reports that it is initialized, and
 * only in the copy that holds Instance. Scene code asks whether an ad is ready and shows it, at
 * once or through a routine that waits first. For rewarded ads, comesFrom carries the reason for
 * the showing from ShowRewardedAd to the reward event.
 */
#include "ads/ads_controller.h"

#include "ads/self_ads.h"
#include "platform/adsdk/ad_network.h"
#include "platform/engine.h"
#include "platform/objects/readout.h"
#include "platform/services/log.h"
#include "platform/services/platform.h"

namespace rr {
namespace {

// Wraps a handler of the service so that an event arriving after the service has gone is
// dropped.
template <class F>
auto Guarded(AdsController* controller, F f) {
  // The lambda keeps a Ref instead of the raw pointer and tests it at each call. The live
  // controller goes in as the first argument with the event's own arguments behind it, so one
  // wrapper fits events that carry nothing, an error or a reward.
  return [self = Ref<AdsController>(controller), f](auto&&... args) {
    if (AdsController* c = self.get()) f(*c, args...);
  };
}

}  // namespace

void AdsController::OnCreate() {
  if (Instance) return;  // a later copy leaves the registration alone
  Instance = this;
  KeepAcrossScenes(sceneObject());
}

void AdsController::OnFirstFrame() {
  // A copy that lost the registration in OnCreate stops here, so the SDK is initialized and asked
  // for ads by the registered one alone.
  if (Instance.get() != this) return;
  if (!Reachable()) return;  // no SDK and no ads for this run
  adsdk::AdNetwork::Initialize(Guarded(this, [](AdsController& c, const auto&) {
    // The completion callback only queues the work; the three requests run later from the
    // main-thread queue. The inner Guarded tests the service again, because it may go between the
    // posting and the run.
    adsdk::MainThreadQueue::Post(Guarded(&c, [](AdsController& self) {
      self.RequestBannerAd();
      self.RequestAndLoadInterstitialAd();
      self.RequestAndLoadRewardedAd();
    }));
  }));
}

void AdsController::Inspect(Readout& out) const {
  Readout& ads = out.Child("ads");
  ads.Set("comesFrom", static_cast<double>(comesFrom));
  ads.Set("freeCoinsAdCounter", static_cast<double>(freeCoinsAdCounter));
  ads.Set("interstitialLoaded", interstitialAd && interstitialAd->IsLoaded());
  ads.Set("rewardedLoaded", rewardedAd && rewardedAd->IsLoaded());
  ads.Set("bannerLoaded", bannerView && bannerView->isLoaded());
  // Holding the pointer is enough here: it is set only once a fetch has delivered a card, while
  // the other formats hold their object from the moment of the request.
  ads.Set("rewardedInterstitialHeld", static_cast<bool>(rewardedInterstitialAd));
}

bool AdsController::Reachable() const {
  return Platform::Reachability() != Reachability::Unreachable;
}

// --- operations for the scenes ------------------------------------------------------------

bool AdsController::IsInterstitialAdLoaded() {
  // Offline, the answer is false and the house ad is not tried either.
  if (!Reachable()) return false;
  if (interstitialAd && interstitialAd->IsLoaded()) return true;
  // This check has a side effect: with no network interstitial ready it puts the house ad on
  // screen itself, provided its picture has arrived and a slot is set. It still returns false, so
  // the caller does not go on to ShowInterstitialAd.
  if (SelfAds* house = SelfAds::instance.get()) house->requestAdsInterstial();
  return false;
}

void AdsController::ShowInterstitialAd() {
  // Tests the card itself, so a call without a check before it does nothing when no card is ready.
  // The house ad is not brought up from here.
  if (interstitialAd && interstitialAd->IsLoaded()) interstitialAd->Show();
}

void AdsController::ShowInterstitialAdWithDely(float time) {
  StartRoutine(ShowInterstitialAdWithDelyRoutine(time));
}

Routine AdsController::ShowInterstitialAdWithDelyRoutine(float time) {
  co_await Wait{time};
  // Readiness is asked after the wait, so what counts is the state at the end of the delay, not at
  // the call.
  if (IsInterstitialAdLoaded()) ShowInterstitialAd();
}

bool AdsController::IsRewardedAdLoaded() {
  return Reachable() && rewardedAd && rewardedAd->IsLoaded();
}

void AdsController::ShowRewardedAd(int val) {
  // Only the pointer is tested, not whether the load has finished; ShowVideoAdWithDelyRoutine asks
  // IsRewardedAdLoaded first.
  if (!rewardedAd) return;
  rewardedAd->Show();
  // The reward event switches on this value: a call with 2 ends in GrantDoubleReward, one with 0
  // in no grant.
  comesFrom = val;
}

void AdsController::ShowVideoAdWithDely(float time, int videoAdType) {
  StartRoutine(ShowVideoAdWithDelyRoutine(time, videoAdType));
}

Routine AdsController::ShowVideoAdWithDelyRoutine(float time, int videoAdType) {
  co_await Wait{time};
  // The rewarded ad comes first, with videoAdType as its origin code. The interstitial takes no
  // code and leaves comesFrom as it was. When neither is ready, the second check has already tried
  // the house ad.
  if (IsRewardedAdLoaded())
    ShowRewardedAd(videoAdType);
  else if (IsInterstitialAdLoaded())
    ShowInterstitialAd();
}

// --- loading -------------------------------------------------------------------------------

void AdsController::RequestBannerAd() {
  // Makes the request repeatable: after a failed load the handler comes back here with the old
  // banner still held.
  DestroyBannerAd();
  bannerView = adsdk::AdBanner::Create(androidBannerID, adsdk::BannerSize::Standard(),
                                       adsdk::BannerPlace::Top);
  // Hooked before Fetch, so that an event raised by the fetch finds its handler.
  bannerView->whenLoadFailed = Guarded(
      this, [](AdsController& c, const adsdk::AdError& e) { c.BannerHandleOnAdFailedToLoad(e); });
  bannerView->Fetch();
}

void AdsController::DestroyBannerAd() {
  if (!bannerView) return;
  // The pointer is shared, so reset alone would give up only this owner's share; the banner itself
  // is told to go first.
  bannerView->Discard();
  bannerView.reset();
}

void AdsController::RequestAndLoadInterstitialAd() {
  DestroyInterstitialAd();
  interstitialAd = adsdk::AdCard::Create(androidInterstitialID);
  interstitialAd->whenLoaded = Guarded(this, [](AdsController& c) { c.IntersHandleOnAdLoaded(); });
  interstitialAd->whenLoadFailed = Guarded(
      this, [](AdsController& c, const adsdk::AdError& e) { c.IntersHandleOnAdFailedToLoad(e); });
  interstitialAd->whenShown = Guarded(this, [](AdsController& c) { c.IntersHandleOnAdOpened(); });
  interstitialAd->whenClosed = Guarded(this, [](AdsController& c) { c.IntersHandleOnAdClosed(); });
  interstitialAd->Fetch();
}

void AdsController::DestroyInterstitialAd() {
  if (!interstitialAd) return;
  interstitialAd->Discard();
  interstitialAd.reset();
}

void AdsController::RequestAndLoadRewardedAd() {
  // The assignment gives up this class's share of the previous card, and from here on
  // IsRewardedAdLoaded asks the new one.
  rewardedAd = adsdk::RewardedCard::Create(androidRewardedVideoID);
  rewardedAd->whenLoaded =
      Guarded(this, [](AdsController& c) { c.RewardedHandleRewardedAdLoaded(); });
  rewardedAd->whenLoadFailed = Guarded(this, [](AdsController& c, const adsdk::AdError& e) {
    c.RewardedHandleRewardedAdFailedToLoad(e);
  });
  rewardedAd->whenShown =
      Guarded(this, [](AdsController& c) { c.RewardedHandleRewardedAdOpening(); });
  rewardedAd->whenShowFailed = Guarded(this, [](AdsController& c, const adsdk::AdError& e) {
    c.RewardedHandleRewardedAdFailedToShow(e);
  });
  rewardedAd->whenRewardEarned = Guarded(this, [](AdsController& c, const adsdk::Reward& r) {
    c.RewardedHandleUserEarnedReward(&c, r);
  });
  rewardedAd->whenClosed =
      Guarded(this, [](AdsController& c) { c.RewardedHandleRewardedAdClosed(); });
  rewardedAd->Fetch();
}

void AdsController::RequestAndLoadRewardedInterstitialAd() {
  // Here the fetch delivers the finished card, so there is no object to hook beforehand; the
  // events are hooked on arrival. OnFirstFrame does not request this format. A failed fetch leaves
  // the member as it was.
  adsdk::RewardedInterstitialCard::Fetch(
      androidRewardedInterstitialID,
      Guarded(this, [](AdsController& c, std::shared_ptr<adsdk::RewardedInterstitialCard> ad,
                       const adsdk::AdError* error) {
        if (error || !ad) return;  // no retry
        c.rewardedInterstitialAd = ad;
        // A close and a failed showing end alike: the next fetch is queued and the spent card let
        // go, so ShowRewardedInterstitialAd does nothing until a new card arrives.
        auto reloadAndClear = [](AdsController& self) {
          adsdk::MainThreadQueue::Post(
              Guarded(&self, [](AdsController& s) { s.RequestAndLoadRewardedInterstitialAd(); }));
          self.rewardedInterstitialAd.reset();
        };
        ad->whenClosed = Guarded(&c, reloadAndClear);
        ad->whenShowFailed = Guarded(
            &c,
            [reloadAndClear](AdsController& self, const adsdk::AdError&) { reloadAndClear(self); });
      }));
}

void AdsController::ShowRewardedInterstitialAd() {
  if (rewardedInterstitialAd) rewardedInterstitialAd->Show([](const adsdk::Reward&) {});
}

// --- events --------------------------------------------------------------------------------

void AdsController::BannerHandleOnAdFailedToLoad(const adsdk::AdError&) {
  Log("Banner HandleFailedToReceiveAd event received with message: ");
  RequestBannerAd();
}

void AdsController::IntersHandleOnAdLoaded() {
  Log("HandleAdLoaded event received");
}

void AdsController::IntersHandleOnAdFailedToLoad(const adsdk::AdError&) {
  Log("Interstitial HandleFailedToReceiveAd event received with message: ");
  RequestAndLoadInterstitialAd();
}

void AdsController::IntersHandleOnAdOpened() {
  Log("HandleAdOpened event received");
}

void AdsController::IntersHandleOnAdClosed() {
  Log("HandleAdClosed event received");
  RequestAndLoadInterstitialAd();
}

void AdsController::RewardedHandleRewardedAdLoaded() {
  Log("HandleRewardedAdLoaded event received");
  // Does nothing when the scene has no menu; a menu that starts later catches up through
  // ShowFreeCoinsButtonsIfRewardedAdLoaded.
  FreeCoinsButtonsFollowRewardedAd(true);
}

void AdsController::RewardedHandleRewardedAdFailedToLoad(const adsdk::AdError& error) {
  RequestAndLoadRewardedAd();
  Log("HandleRewardedAdFailedToLoad event received with message: " + error.ToString());
  // The buttons stay hidden until a replacement reports that it has loaded.
  FreeCoinsButtonsFollowRewardedAd(false);
}

void AdsController::RewardedHandleRewardedAdOpening() {
  Log("HandleRewardedAdOpening event received");
}

void AdsController::RewardedHandleRewardedAdFailedToShow(const adsdk::AdError& error) {
  RequestAndLoadRewardedAd();
  Log("HandleRewardedAdFailedToShow event received with message: " + error.message);
}

void AdsController::RewardedHandleRewardedAdClosed() {
  // Only the card is replaced; comesFrom keeps its value until the next ShowRewardedAd.
  RequestAndLoadRewardedAd();
  Log("HandleRewardedAdClosed event received");
}

}  // namespace rr
