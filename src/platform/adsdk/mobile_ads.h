#pragma once
// The mobile advertising SDK as the game sees it: initialisation, a main-thread executor, and
// the four ad formats (banner view, interstitial, rewarded, rewarded interstitial) with their
// loads, shows and events.
//
// Every event and callback is delivered on the main thread during a later frame than the call
// that caused it, once per occurrence; a rewarded showing earns its reward at most once. Ad
// objects live in shared pointers: an event only reaches an object that still exists, except
// that the events of a showing that has begun (opening, reward, closed) are delivered even when
// the game has dropped the object meanwhile, as the phone SDKs do.
//
// On this platform the ads come from the simulated ad network (ad_network.h).
#include <functional>
#include <memory>
#include <string>

namespace rr::adsdk {

// The default request: no keywords, no extras, no test devices.
struct AdRequest {};

struct AdError {
  int code = 0;
  std::string message;
  // The text form of a load failure, "Code: 3, Message: No fill".
  std::string ToString() const;
};

struct AdSize {
  int width = 320, height = 50;
  static AdSize Banner() { return {320, 50}; }
};
enum class AdPosition { Top, Bottom };

struct Reward {
  std::string type = "coins";
  double amount = 1;
};

struct InitializationStatus {};

enum class AdFormat { Banner, Interstitial, Rewarded, RewardedInterstitial };

class MobileAds {
 public:
  // Starts the SDK; onComplete is called on the main thread during a later frame.
  static void Initialize(std::function<void(const InitializationStatus&)> onComplete);
  static bool initialized();
};

// Runs work on the main thread during a later frame.
class MobileAdsEventExecutor {
 public:
  static void ExecuteInUpdate(std::function<void()> action);
};

class BannerView : public std::enable_shared_from_this<BannerView> {
 public:
  static std::shared_ptr<BannerView> Create(std::string adUnitId, AdSize size, AdPosition position);
  ~BannerView();

  std::function<void()> OnAdLoaded;
  std::function<void(const AdError&)> OnAdFailedToLoad;

  // Loads an ad; once loaded the banner shows itself at its position.
  void LoadAd(const AdRequest& request);
  // Removes the banner from the screen; no event reaches it afterwards.
  void Destroy();
  bool isLoaded() const { return loaded_; }
  const std::string& adUnitId() const { return unitId_; }
  AdSize size() const { return size_; }
  AdPosition position() const { return position_; }

 private:
  friend class AdNetwork;
  BannerView(std::string adUnitId, AdSize size, AdPosition position);
  std::string unitId_;
  AdSize size_;
  AdPosition position_;
  bool loaded_ = false, loading_ = false, destroyed_ = false;
};

class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
 public:
  static std::shared_ptr<InterstitialAd> Create(std::string adUnitId);
  ~InterstitialAd();

  std::function<void()> OnAdLoaded;
  std::function<void(const AdError&)> OnAdFailedToLoad;
  std::function<void()> OnAdOpening;
  std::function<void()> OnAdClosed;

  void LoadAd(const AdRequest& request);
  bool IsLoaded() const { return loaded_ && !destroyed_; }
  // Shows a loaded ad full screen; does nothing otherwise.
  void Show();
  void Destroy();
  const std::string& adUnitId() const { return unitId_; }

 private:
  friend class AdNetwork;
  explicit InterstitialAd(std::string adUnitId);
  std::string unitId_;
  bool loaded_ = false, loading_ = false, destroyed_ = false;
};

class RewardedAd : public std::enable_shared_from_this<RewardedAd> {
 public:
  static std::shared_ptr<RewardedAd> Create(std::string adUnitId);
  ~RewardedAd();

  std::function<void()> OnAdLoaded;
  std::function<void(const AdError&)> OnAdFailedToLoad;
  std::function<void()> OnAdOpening;
  std::function<void(const AdError&)> OnAdFailedToShow;
  std::function<void(const Reward&)> OnUserEarnedReward;
  std::function<void()> OnAdClosed;

  void LoadAd(const AdRequest& request);
  bool IsLoaded() const { return loaded_; }
  // Shows a loaded ad full screen; an ad that is not loaded reports a failure to show.
  void Show();
  const std::string& adUnitId() const { return unitId_; }

 private:
  friend class AdNetwork;
  explicit RewardedAd(std::string adUnitId);
  std::string unitId_;
  bool loaded_ = false, loading_ = false;
};

class RewardedInterstitialAd : public std::enable_shared_from_this<RewardedInterstitialAd> {
 public:
  using LoadCallback =
      std::function<void(std::shared_ptr<RewardedInterstitialAd> ad, const AdError* error)>;
  // Loads one; the callback gets the ad, or an error and no ad.
  static void Load(std::string adUnitId, const AdRequest& request, LoadCallback callback);
  ~RewardedInterstitialAd();

  std::function<void()> OnAdDidDismissFullScreenContent;
  std::function<void(const AdError&)> OnAdFailedToPresentFullScreenContent;

  // Shows the ad once; onReward is called when it has been watched to the end.
  void Show(std::function<void(const Reward&)> onReward);
  const std::string& adUnitId() const { return unitId_; }

 private:
  friend class AdNetwork;
  explicit RewardedInterstitialAd(std::string adUnitId);
  std::string unitId_;
  bool used_ = false;
};

}  // namespace rr::adsdk
