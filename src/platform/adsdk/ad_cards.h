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

struct AdError {
  int code = 0;
  std::string message;
  // The text form of a load failure, "error 3: No fill".
  std::string ToString() const;
};

struct BannerSize {
  int width = 320, height = 50;
  static BannerSize Standard() { return {320, 50}; }
};
enum class BannerPlace { Top, Bottom };

struct Reward {
  std::string type = "coins";
  double amount = 1;
};

struct AdNetworkReady {};

enum class AdFormat { Banner, Interstitial, Rewarded, RewardedInterstitial };

// The one entry point (starting the network, its settings, loads and showings) is AdNetwork,
// in ad_network.h.
class AdNetwork;

// Runs work on the main thread during a later frame.
class MainThreadQueue {
 public:
  static void Post(std::function<void()> action);
};

class AdBanner : public std::enable_shared_from_this<AdBanner> {
 public:
  static std::shared_ptr<AdBanner> Create(std::string adUnitId, BannerSize size,
                                          BannerPlace position);
  ~AdBanner();

  std::function<void()> whenLoaded;
  std::function<void(const AdError&)> whenLoadFailed;

  // Loads an ad; once loaded the banner shows itself at its position.
  void Fetch();
  // Removes the banner from the screen; no event reaches it afterwards.
  void Discard();
  bool isLoaded() const { return loaded_; }
  const std::string& adUnitId() const { return unitId_; }
  BannerSize size() const { return size_; }
  BannerPlace position() const { return position_; }

 private:
  friend class AdNetwork;
  AdBanner(std::string adUnitId, BannerSize size, BannerPlace position);
  std::string unitId_;
  BannerSize size_;
  BannerPlace position_;
  bool loaded_ = false, loading_ = false, removed_ = false;
};

class AdCard : public std::enable_shared_from_this<AdCard> {
 public:
  static std::shared_ptr<AdCard> Create(std::string adUnitId);
  ~AdCard();

  std::function<void()> whenLoaded;
  std::function<void(const AdError&)> whenLoadFailed;
  std::function<void()> whenShown;
  std::function<void()> whenClosed;

  void Fetch();
  bool IsLoaded() const { return loaded_ && !removed_; }
  // Shows a loaded ad full screen; does nothing otherwise.
  void Show();
  void Discard();
  const std::string& adUnitId() const { return unitId_; }

 private:
  friend class AdNetwork;
  explicit AdCard(std::string adUnitId);
  std::string unitId_;
  bool loaded_ = false, loading_ = false, removed_ = false;
};

class RewardedCard : public std::enable_shared_from_this<RewardedCard> {
 public:
  static std::shared_ptr<RewardedCard> Create(std::string adUnitId);
  ~RewardedCard();

  std::function<void()> whenLoaded;
  std::function<void(const AdError&)> whenLoadFailed;
  std::function<void()> whenShown;
  std::function<void(const AdError&)> whenShowFailed;
  std::function<void(const Reward&)> whenRewardEarned;
  std::function<void()> whenClosed;

  void Fetch();
  bool IsLoaded() const { return loaded_; }
  // Shows a loaded ad full screen; an ad that is not loaded reports a failure to show.
  void Show();
  const std::string& adUnitId() const { return unitId_; }

 private:
  friend class AdNetwork;
  explicit RewardedCard(std::string adUnitId);
  std::string unitId_;
  bool loaded_ = false, loading_ = false;
};

class RewardedInterstitialCard : public std::enable_shared_from_this<RewardedInterstitialCard> {
 public:
  using LoadCallback =
      std::function<void(std::shared_ptr<RewardedInterstitialCard> ad, const AdError* error)>;
  // Loads one; the callback gets the ad, or an error and no ad.
  static void Fetch(std::string adUnitId, LoadCallback callback);
  ~RewardedInterstitialCard();

  std::function<void()> whenClosed;
  std::function<void(const AdError&)> whenShowFailed;

  // Shows the ad once; onReward is called when it has been watched to the end.
  void Show(std::function<void(const Reward&)> onReward);
  const std::string& adUnitId() const { return unitId_; }

 private:
  friend class AdNetwork;
  explicit RewardedInterstitialCard(std::string adUnitId);
  std::string unitId_;
  bool used_ = false;
};

}  // namespace rr::adsdk
