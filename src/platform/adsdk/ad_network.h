#pragma once
// The simulated ad network behind the SDK: every load is answered after a latency, filled or
// failed by chance; a shown interstitial or rewarded ad is a full-screen card with a countdown
// and a close button, and the game is suspended while it shows (Engine::SetSuspended); a loaded
// banner is a strip at the top of the screen.
//
// Settings (--ads=SETTINGS): "off" (every load fails, after the latency, as without a network)
// or a comma list of
//   fill=P      chance that a load that did not fail gets an ad (0..1, default 0.9)
//   fail=P      chance that a load fails with an error (0..1, default 0.05)
//   latency=S   seconds until a load is answered (0..60, default 1.5; each load takes
//               between 0.6 and 1.4 times this)
//   length=S    seconds an ad runs before a rewarded ad has been watched (0.5..120, default 5)
//   watch=W     who closes a shown ad: "player" (default: the close button), "complete" (the
//               viewer watches it to the end, then closes it) or "skip" (the viewer closes it
//               after one second, before a reward)
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "platform/adsdk/ad_cards.h"
#include "platform/objects/object.h"
#include "platform/objects/scene_object.h"

namespace rr::adsdk {

struct AdNetworkSettings {
  enum class Watch { Player, Complete, Skip };
  bool off = false;
  double fill = 0.9;
  double fail = 0.05;
  double latency = 1.5;
  double length = 5;
  Watch watch = Watch::Player;
  std::uint32_t seed = 1;

  // Parses the text of --ads; on a bad setting returns nothing and sets `error` to one line.
  static std::optional<AdNetworkSettings> Parse(const std::string& text, std::string& error);
};

// Names of the on-screen objects, for --click and tests.
inline constexpr const char* kAdCardName = "AdCard";
inline constexpr const char* kAdCloseButtonName = "AdCloseButton";
inline constexpr const char* kAdBannerName = "AdBanner";

class AdNetwork {
 public:
  static AdNetwork& Instance();

  void Configure(const AdNetworkSettings& settings);
  const AdNetworkSettings& settings() const { return settings_; }
  // Forgets every pending answer, showing and banner (a new run, a test).
  void Reset();

  // Delivers what is due; the SDK's own object calls it once per frame.
  void Tick();

  // What the network has done, for tests and the inspector.
  int loadsRequested(AdFormat format) const { return loads_[static_cast<int>(format)]; }
  bool showing() const { return static_cast<bool>(session_); }
  bool bannerOnScreen() const;
  // Closes the card on screen as the player's close button does.
  void CloseShowing();

  // SDK side.
  // Starts the network; onComplete is called on the main thread during a later frame.
  static void Initialize(std::function<void(const AdNetworkReady&)> onComplete);
  static bool initialized() { return Instance().initialized_; }
  void Post(std::function<void()> action);
  void Load(const std::shared_ptr<AdBanner>& ad);
  void Load(const std::shared_ptr<AdCard>& ad);
  void Load(const std::shared_ptr<RewardedCard>& ad);
  void Load(std::string unitId, RewardedInterstitialCard::LoadCallback callback);
  void Show(const std::shared_ptr<AdCard>& ad);
  void Show(const std::shared_ptr<RewardedCard>& ad);
  void Show(const std::shared_ptr<RewardedInterstitialCard>& ad,
            std::function<void(const Reward&)> onReward);
  void RemoveBanner(AdBanner& ad);

 private:
  AdNetwork();
  struct Event {
    double at;        // realtime since startup
    long afterFrame;  // delivered in a later frame than this
    std::function<void()> action;
  };
  // One showing of a full-screen ad: the events go to these handlers even if the ad object
  // has been dropped.
  struct Session {
    std::string title;
    std::function<void()> opening;
    std::function<void(const Reward&)> reward;
    std::function<void()> closed;
    std::shared_ptr<void> keepAlive;
    bool rewarded = false;
    bool earned = false;
    double started = 0;
    Ref<SceneObject> card;
    Ref<SceneObject> countdown;
  };

  // Decides a load's outcome now; the answer arrives after the latency.
  std::optional<AdError> DecideLoad();
  double LoadDelay();
  void After(double seconds, std::function<void()> action);
  void Begin(std::unique_ptr<Session> session);
  void UpdateSession();
  void EndSession();
  void Suspend(bool on);
  void EnsureRunner();
  void ShowBanner(AdBanner& ad);

  AdNetworkSettings settings_;
  std::mt19937 random_;
  std::deque<Event> events_;
  std::unique_ptr<Session> session_;
  Ref<SceneObject> runner_;
  Ref<SceneObject> banner_;
  const AdBanner* bannerOwner_ = nullptr;
  bool initialized_ = false;
  int loads_[4] = {};
};

}  // namespace rr::adsdk
