/*
 * Simulates an ad network inside the game. Loads, shows and plain posts become timed events in one
 * queue, and a runner object calls Tick each frame to run those that are due and then advance the
 * current showing. A load decides its outcome at once but reports it after a random delay. At most
 * one full-screen session exists at a time; it suspends the game, counts down, may earn a reward,
 * and posts its closing event when it ends. The ad classes at the end are thin handles that
 * forward to the shared AdNetwork.
 */
#include "platform/adsdk/ad_network.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "platform/internal/facility_state.h"
#include "platform/objects/object_lookup.h"
#include "platform/objects/scene.h"
#include "platform/objects/scenes.h"
#include "platform/services/platform.h"
#include "platform/services/time.h"
#include "platform/ui/widgets.h"

namespace rr::adsdk {
namespace {

// The simulated network of the running engine: its settings, pending answers, showing and
// banner (made on first use).
struct NetworkState {
  std::shared_ptr<AdNetwork> network;
};

// Error codes of a failed load, as the phone SDKs number them.
constexpr int kInternalError = 0;
constexpr int kNetworkError = 2;
constexpr int kNoFill = 3;
// Seconds a showing stays up when the watch setting is skip.
constexpr double kSkipAfter = 1.0;

// Ticks the network once per frame from the objects that outlive scene loads.
// It keeps running while a card suspends the game: the card's countdown and its events go on.
class AdNetworkRunner : public Component {
 public:
  AdNetworkRunner() { runsWhileSuspended = true; }
  void OnFrame() override { AdNetwork::Instance().Tick(); }
};

// The number must fill the whole text: "0.5x" fails because parsing stops before the end. out may
// already hold a rejected number when this returns false, so the caller must discard it.
bool ParseNumber(const std::string& text, double min, double max, double& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out) && out >= min && out <= max;
}

SceneObject& UiRect(Scene& scene, SceneObject* parent, const std::string& name, Vector3 attachFrom,
                    Vector3 attachTo, Vector3 position, Vector3 size) {
  SceneObject& object = scene.CreateObject(name, parent);
  auto& rect = object.Add<UiBox>();
  rect.attachFrom = attachFrom;
  rect.attachTo = attachTo;
  rect.offset = position;
  rect.size = size;
  return object;
}

Text& UiText(Scene& scene, SceneObject& parent, const std::string& name, const std::string& text,
             Vector3 anchor, Vector3 position, Vector3 size, float fontSize) {
  auto& label = UiRect(scene, &parent, name, anchor, anchor, position, size).Add<Text>();
  label.SetText(text);
  label.fontSize = fontSize;
  return label;
}

// Rounds up, so 4.2 s left reads "5" and "1" stays until the time is over; a negative rest reads
// "0".
std::string Countdown(double left) {
  return std::to_string(static_cast<int>(std::ceil(std::max(0.0, left))));
}

}  // namespace

std::string AdError::ToString() const {
  return "error " + std::to_string(code) + ": " + message;
}

std::optional<AdNetworkSettings> AdNetworkSettings::Parse(const std::string& text,
                                                          std::string& error) {
  // Starts from the defaults, so settings that are not named keep them: "fill=0.5,latency=2"
  // changes just those two. If a key is repeated, the last value wins.
  AdNetworkSettings s;
  if (text == "off") {
    s.off = true;
    return s;
  }
  // Tested separately because std::getline yields no empty item after a final comma, so the loop
  // would not notice it.
  if (!text.empty() && text.back() == ',') {
    error = "--ads: a setting is missing after the last ','";
    return std::nullopt;
  }
  std::stringstream in(text);
  std::string item;
  bool any = false;
  while (std::getline(in, item, ',')) {
    any = true;
    auto eq = item.find('=');
    const std::string key = item.substr(0, eq);
    // The test for npos matters: npos + 1 wraps to 0, and substr(0) would return the whole item as
    // its value.
    const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
    bool good = eq != std::string::npos;
    // The empty branch keeps an item without '=' away from the key tests, so a bare "fill" is
    // reported as a bad value and not as an unknown setting. "off" combined with other settings
    // ends here too.
    if (!good) {
    } else if (key == "fill") {
      good = ParseNumber(value, 0, 1, s.fill);
    } else if (key == "fail") {
      good = ParseNumber(value, 0, 1, s.fail);
    } else if (key == "latency") {
      good = ParseNumber(value, 0, 60, s.latency);
    } else if (key == "length") {
      good = ParseNumber(value, 0.5, 120, s.length);
    } else if (key == "watch") {
      if (value == "player")
        s.watch = Watch::Player;
      else if (value == "complete")
        s.watch = Watch::Complete;
      else if (value == "skip")
        s.watch = Watch::Skip;
      else
        good = false;
    } else {
      error = "--ads: unknown setting '" + key +
              "' (off, or fill=P,fail=P,latency=S,length=S,watch=player|complete|skip)";
      return std::nullopt;
    }
    if (!good) {
      error = "--ads: bad value in '" + item +
              "' (fill and fail 0..1, latency 0..60 s, length 0.5..120 s, "
              "watch player|complete|skip)";
      return std::nullopt;
    }
  }
  // Only an empty text gets here without an item.
  if (!any) {
    error = "--ads needs settings: off, or fill=P,fail=P,latency=S,length=S,watch=W";
    return std::nullopt;
  }
  return s;
}

AdNetwork& AdNetwork::Instance() {
  std::shared_ptr<AdNetwork>& slot = internal::StateOf<NetworkState>().network;
  if (!slot) slot.reset(new AdNetwork);
  return *slot;
}

// The generator is seeded from settings_, so settings_ must be declared before random_ in the
// class.
AdNetwork::AdNetwork() : random_(settings_.seed) {}

void AdNetwork::Configure(const AdNetworkSettings& settings) {
  settings_ = settings;
  // Seeding again restarts the random sequence: the same seed and the same calls give the same
  // outcomes and delays.
  random_.seed(settings.seed);
}

void AdNetwork::Reset() {
  // The queue is emptied first and the session is dropped without EndSession, so no closing event
  // or other pending callback arrives after a reset. The settings themselves stay.
  events_.clear();
  if (session_ && session_->card) Remove(*session_->card);
  if (session_) Suspend(false);
  session_.reset();
  if (banner_) Remove(*banner_);
  banner_ = nullptr;
  bannerOwner_ = nullptr;
  initialized_ = false;
  for (int& n : loads_) n = 0;
  random_.seed(settings_.seed);
}

// A full-screen card covers the game as a phone's covers the app: the game is suspended while
// it shows.
void AdNetwork::Suspend(bool on) {
  if (Scenes::Available()) Scenes::SetSuspended(on);
}

void AdNetwork::EnsureRunner() {
  // Makes the runner once, on the first queued event for which scenes are available.
  if (runner_ || !Scenes::Available()) return;
  SceneObject& object = Scenes::Persistent().CreateObject("AdSdk");
  object.Add<AdNetworkRunner>();
  runner_ = &object;
}

void AdNetwork::After(double seconds, std::function<void()> action) {
  EnsureRunner();
  // The frame number is stored beside the due time so that even a delay of 0 waits for a later
  // frame: something posted in frame 10 runs in frame 11 at the earliest.
  events_.push_back({Time::SecondsSinceLaunch() + seconds, Time::FrameNumber(), std::move(action)});
}

void AdNetwork::Post(std::function<void()> action) {
  After(0, std::move(action));
}

void AdNetwork::Tick() {
  // Only what is due now and was queued before this frame; what the actions queue waits.
  const double now = Time::SecondsSinceLaunch() + 1e-9;
  const long frame = Time::FrameNumber();
  if (events_.empty()) {  // most frames: nothing queued, nothing to make room for
    UpdateSession();
    return;
  }
  // Due events are moved out before any of them runs, because an action may queue new events and
  // so invalidate iterators into events_. Their order in the queue is kept.
  std::deque<Event> due;
  for (auto it = events_.begin(); it != events_.end();) {
    if (it->at <= now && it->afterFrame < frame) {
      due.push_back(std::move(*it));
      it = events_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& e : due) e.action();
  // Runs after the actions, so a showing started by one of them has its countdown updated in the
  // same frame.
  UpdateSession();
}

// --- loads ---------------------------------------------------------------------------------

std::optional<AdError> AdNetwork::DecideLoad() {
  std::uniform_real_distribution<double> chance(0, 1);
  // Both numbers are drawn before any return, so a load uses up the same share of the random
  // sequence whether or not the network is reachable.
  const double failRoll = chance(random_), fillRoll = chance(random_);
  if (settings_.off || Platform::Reachability() == Reachability::Unreachable)
    return AdError{kNetworkError, "Network error"};
  // The draws lie in [0, 1), so a fail of 0 never fails and a fill of 1 always fills. With fail
  // 0.1 and fill 0.8, 0.9 * 0.8 = 72% of the loads succeed.
  if (failRoll < settings_.fail) return AdError{kInternalError, "Internal error"};
  if (fillRoll >= settings_.fill) return AdError{kNoFill, "No fill"};
  return std::nullopt;
}

double AdNetwork::LoadDelay() {
  // A latency of 1 s gives a delay between 0.6 and 1.4 s.
  std::uniform_real_distribution<double> spread(0.6, 1.4);
  return settings_.latency * spread(random_);
}

void AdNetwork::Load(const std::shared_ptr<AdBanner>& ad) {
  ++loads_[static_cast<int>(AdFormat::Banner)];
  ad->loading_ = true;
  auto outcome = DecideLoad();
  // The event holds the banner weakly, so a pending load does not keep it alive. loading_ also
  // guards against two loads in flight: the first answer clears it and the second is dropped.
  After(LoadDelay(), [this, weak = std::weak_ptr<AdBanner>(ad), outcome] {
    auto banner = weak.lock();
    if (!banner || banner->removed_ || !banner->loading_) return;
    banner->loading_ = false;
    if (outcome) {
      if (banner->whenLoadFailed) banner->whenLoadFailed(*outcome);
      return;
    }
    banner->loaded_ = true;
    // Put on screen before the handler runs, so whenLoaded already finds the banner showing.
    ShowBanner(*banner);
    if (banner->whenLoaded) banner->whenLoaded();
  });
}

void AdNetwork::Load(const std::shared_ptr<AdCard>& ad) {
  ++loads_[static_cast<int>(AdFormat::Interstitial)];
  ad->loading_ = true;
  // A new load gives up the ad loaded earlier: IsLoaded is false until the new answer arrives, and
  // stays false if that is a failure.
  ad->loaded_ = false;
  auto outcome = DecideLoad();
  After(LoadDelay(), [weak = std::weak_ptr<AdCard>(ad), outcome] {
    auto inter = weak.lock();
    if (!inter || inter->removed_ || !inter->loading_) return;
    inter->loading_ = false;
    if (outcome) {
      if (inter->whenLoadFailed) inter->whenLoadFailed(*outcome);
      return;
    }
    inter->loaded_ = true;
    if (inter->whenLoaded) inter->whenLoaded();
  });
}

void AdNetwork::Load(const std::shared_ptr<RewardedCard>& ad) {
  ++loads_[static_cast<int>(AdFormat::Rewarded)];
  ad->loading_ = true;
  ad->loaded_ = false;
  auto outcome = DecideLoad();
  After(LoadDelay(), [weak = std::weak_ptr<RewardedCard>(ad), outcome] {
    auto rewarded = weak.lock();
    // This format has no Discard, so only the object's lifetime and loading_ are tested.
    if (!rewarded || !rewarded->loading_) return;
    rewarded->loading_ = false;
    if (outcome) {
      if (rewarded->whenLoadFailed) rewarded->whenLoadFailed(*outcome);
      return;
    }
    rewarded->loaded_ = true;
    if (rewarded->whenLoaded) rewarded->whenLoaded();
  });
}

void AdNetwork::Load(std::string unitId, RewardedInterstitialCard::LoadCallback callback) {
  ++loads_[static_cast<int>(AdFormat::RewardedInterstitial)];
  auto outcome = DecideLoad();
  // No ad object exists until the load succeeds; the callback then receives the first reference to
  // it and has to keep it. On failure the error pointer refers to this event's own copy, so it
  // must not be kept after the callback.
  After(LoadDelay(), [unitId = std::move(unitId), callback = std::move(callback), outcome] {
    if (!callback) return;
    if (outcome) {
      callback(nullptr, &*outcome);
      return;
    }
    // The constructor is private, open to AdNetwork as a friend, which rules out std::make_shared
    // here.
    callback(std::shared_ptr<RewardedInterstitialCard>(new RewardedInterstitialCard(unitId)),
             nullptr);
  });
}

// --- banner --------------------------------------------------------------------------------

void AdNetwork::ShowBanner(AdBanner& ad) {
  if (!Scenes::Available()) return;
  // There is one banner on screen at most: a newly loaded one takes the place of the last, whoever
  // owned it.
  if (banner_) Remove(*banner_);
  Scene& scene = Scenes::Persistent();
  SceneObject& canvas = UiRect(scene, nullptr, kAdBannerName, {0, 0, 0}, {1, 1, 0}, {}, {});
  canvas.Add<Canvas>().drawOrder = 900;
  // The strip is attached to the middle of the top or bottom edge and moved inward by half its
  // height, so a banner 50 high sits 25 from the edge and is fully visible.
  const float y = ad.position() == BannerPlace::Top ? 1.0f : 0.0f;
  const float offset =
      ad.position() == BannerPlace::Top ? -ad.size().height / 2.0f : ad.size().height / 2.0f;
  SceneObject& strip =
      UiRect(scene, &canvas, "AdBannerStrip", {0.5f, y, 0}, {0.5f, y, 0}, {0, offset, 0},
             {static_cast<float>(ad.size().width), static_cast<float>(ad.size().height), 0});
  strip.Add<Image>().color = {0.93f, 0.93f, 0.9f, 1};
  auto& label = UiText(scene, strip, "AdBannerText", "Ad  \xC2\xB7  Test banner", {0.5f, 0.5f, 0},
                       {}, {300, 40, 0}, 20);
  label.color = Color::Black();
  banner_ = &canvas;
  bannerOwner_ = &ad;
}

void AdNetwork::RemoveBanner(AdBanner& ad) {
  // A banner that has been replaced is no longer the owner, so discarding or destroying it must
  // not take down its successor.
  if (bannerOwner_ != &ad) return;
  if (banner_) Remove(*banner_);
  banner_ = nullptr;
  bannerOwner_ = nullptr;
}

bool AdNetwork::bannerOnScreen() const {
  return banner_ && banner_->IsActive();
}

// --- showings ------------------------------------------------------------------------------

void AdNetwork::Show(const std::shared_ptr<AdCard>& ad) {
  // An interstitial that cannot be shown is ignored silently, while the rewarded formats post a
  // failure.
  if (!ad->IsLoaded() || session_) return;
  // Each load is good for one showing; the next needs another Fetch.
  ad->loaded_ = false;
  auto s = std::make_unique<Session>();
  s->title = "Advertisement";
  // The handlers are copied when the showing begins, so changing them on the ad afterwards does
  // not affect it. keepAlive holds the ad until its closing event has run.
  s->opening = ad->whenShown;
  s->closed = ad->whenClosed;
  s->keepAlive = ad;
  Begin(std::move(s));
}

void AdNetwork::Show(const std::shared_ptr<RewardedCard>& ad) {
  if (!ad->loaded_ || session_) {
    AdError error{kInternalError, session_ ? "Another ad is showing" : "The ad is not ready"};
    // The failure is posted rather than called directly, so the handler never runs inside the
    // caller's own Show.
    Post([weak = std::weak_ptr<RewardedCard>(ad), error] {
      if (auto r = weak.lock(); r && r->whenShowFailed) r->whenShowFailed(error);
    });
    return;
  }
  ad->loaded_ = false;
  auto s = std::make_unique<Session>();
  s->title = "Rewarded ad";
  s->rewarded = true;
  s->opening = ad->whenShown;
  s->reward = ad->whenRewardEarned;
  s->closed = ad->whenClosed;
  s->keepAlive = ad;
  Begin(std::move(s));
}

void AdNetwork::Show(const std::shared_ptr<RewardedInterstitialCard>& ad,
                     std::function<void(const Reward&)> onReward) {
  if (ad->used_ || session_) {
    AdError error{kInternalError, session_ ? "Another ad is showing" : "The ad was shown already"};
    Post([weak = std::weak_ptr<RewardedInterstitialCard>(ad), error] {
      if (auto r = weak.lock(); r && r->whenShowFailed) r->whenShowFailed(error);
    });
    return;
  }
  // Set only when the showing really begins; an attempt refused because another ad is up leaves
  // this one usable.
  ad->used_ = true;
  auto s = std::make_unique<Session>();
  s->title = "Rewarded ad";
  s->rewarded = true;
  s->reward = std::move(onReward);
  // Looks whenClosed up at closing time, so a handler set after Show still counts here, unlike
  // with the other two formats.
  s->closed = [weak = std::weak_ptr<RewardedInterstitialCard>(ad)] {
    if (auto r = weak.lock(); r && r->whenClosed) r->whenClosed();
  };
  s->keepAlive = ad;
  Begin(std::move(s));
}

void AdNetwork::Begin(std::unique_ptr<Session> s) {
  s->started = Time::SecondsSinceLaunch();
  // Without scenes no card is built, but the session still begins and its opening event is queued.
  if (Scenes::Available()) {
    Scene& scene = Scenes::Persistent();
    SceneObject& card = UiRect(scene, nullptr, kAdCardName, {0, 0, 0}, {1, 1, 0}, {}, {});
    card.Add<Canvas>().drawOrder = 1000;
    SceneObject& panel = UiRect(scene, &card, "AdCardPanel", {0, 0, 0}, {1, 1, 0}, {}, {});
    panel.Add<Image>().color = {0.05f, 0.05f, 0.08f, 0.97f};
    UiText(scene, panel, "AdCardTitle", s->title, {0.5f, 0.5f, 0}, {0, 80, 0}, {900, 90, 0}, 56);
    s->countdown = &UiText(scene, panel, "AdCountdown", Countdown(settings_.length),
                           {0.5f, 0.5f, 0}, {0, -40, 0}, {600, 60, 0}, 40)
                        .sceneObject();
    SceneObject& close =
        UiRect(scene, &panel, kAdCloseButtonName, {1, 1, 0}, {1, 1, 0}, {-60, -60, 0}, {80, 80, 0});
    close.Add<Image>().color = {0.85f, 0.85f, 0.85f, 1};
    // The button works from the start. Closing before the full length ends the showing without a
    // reward, because only UpdateSession grants one.
    close.Add<Button>().OnClick([this] { CloseShowing(); });
    UiText(scene, close, "Label", "X", {0.5f, 0.5f, 0}, {}, {80, 80, 0}, 40).color = Color::Black();
    s->card = &card;
  }
  session_ = std::move(s);
  Suspend(true);
  // Read from session_ because s has been moved from. The copy lets the opening event arrive even
  // if the showing ends before the next frame.
  Post([opening = session_->opening] {
    if (opening) opening();
  });
}

void AdNetwork::UpdateSession() {
  if (!session_) return;
  Session& s = *session_;
  const double elapsed = Time::SecondsSinceLaunch() - s.started;
  if (s.countdown)
    if (auto* text = s.countdown->Get<Text>())
      text->SetText(elapsed >= settings_.length && s.rewarded
                        ? "Reward earned"
                        : Countdown(settings_.length - elapsed));
  // The earned flag lets the reward be posted once, although this test holds in every later frame.
  // It is queued before EndSession below can queue the closing event, so the reward arrives first.
  if (s.rewarded && !s.earned && elapsed + 1e-9 >= settings_.length) {
    s.earned = true;
    Post([reward = s.reward] {
      if (reward) reward(Reward{});
    });
  }
  // With the player setting neither branch applies and the card waits for its button. EndSession
  // destroys the session that s refers to, so s must not be used after it.
  if (settings_.watch == AdNetworkSettings::Watch::Complete && elapsed + 1e-9 >= settings_.length)
    EndSession();
  else if (settings_.watch == AdNetworkSettings::Watch::Skip && elapsed + 1e-9 >= kSkipAfter &&
           !s.earned)
    EndSession();
}

void AdNetwork::CloseShowing() {
  EndSession();
}

void AdNetwork::EndSession() {
  if (!session_) return;
  // Taking the session out first leaves session_ null, so a second call does nothing and the
  // closing handler may start another showing.
  std::unique_ptr<Session> s = std::move(session_);
  if (s->card) Remove(*s->card);
  Suspend(false);
  // The session's handlers (and the ad they belong to) live on in the posted step.
  Post([closed = s->closed, keepAlive = s->keepAlive] {
    if (closed) closed();
  });
}

void AdNetwork::Initialize(std::function<void(const AdNetworkReady&)> onComplete) {
  AdNetwork& self = Instance();
  // Waits for the latency but no more than 0.3 s: a latency of 0.1 gives 0.1 s, and 2 gives 0.3 s.
  self.After(std::min(self.settings_.latency, 0.3), [&self, onComplete = std::move(onComplete)] {
    self.initialized_ = true;
    if (onComplete) onComplete(AdNetworkReady{});
  });
}

// --- the SDK's objects ---------------------------------------------------------------------

void MainThreadQueue::Post(std::function<void()> action) {
  AdNetwork::Instance().Post(std::move(action));
}

AdBanner::AdBanner(std::string adUnitId, BannerSize size, BannerPlace position)
    : unitId_(std::move(adUnitId)), size_(size), position_(position) {}
std::shared_ptr<AdBanner> AdBanner::Create(std::string adUnitId, BannerSize size,
                                           BannerPlace position) {
  // Create is the way to get a banner, as the constructor is private: Fetch calls
  // shared_from_this, which needs a shared pointer to own the object.
  return std::shared_ptr<AdBanner>(new AdBanner(std::move(adUnitId), size, position));
}
AdBanner::~AdBanner() {
  // The network stores the owner's address, so it has to be cleared before the banner is gone.
  AdNetwork::Instance().RemoveBanner(*this);
}
void AdBanner::Fetch() {
  if (removed_) return;
  AdNetwork::Instance().Load(shared_from_this());
}
void AdBanner::Discard() {
  removed_ = true;
  // With these flags cleared and removed_ set, a load still under way is dropped when its answer
  // comes, and later calls to Fetch do nothing.
  loaded_ = loading_ = false;
  AdNetwork::Instance().RemoveBanner(*this);
}

AdCard::AdCard(std::string adUnitId) : unitId_(std::move(adUnitId)) {}
std::shared_ptr<AdCard> AdCard::Create(std::string adUnitId) {
  return std::shared_ptr<AdCard>(new AdCard(std::move(adUnitId)));
}
AdCard::~AdCard() = default;
void AdCard::Fetch() {
  if (removed_) return;
  AdNetwork::Instance().Load(shared_from_this());
}
void AdCard::Show() {
  AdNetwork::Instance().Show(shared_from_this());
}
void AdCard::Discard() {
  // Does not end a showing that has begun: the session has its own copies of the handlers and
  // still reports its closing.
  removed_ = true;
  loaded_ = loading_ = false;
}

RewardedCard::RewardedCard(std::string adUnitId) : unitId_(std::move(adUnitId)) {}
std::shared_ptr<RewardedCard> RewardedCard::Create(std::string adUnitId) {
  return std::shared_ptr<RewardedCard>(new RewardedCard(std::move(adUnitId)));
}
RewardedCard::~RewardedCard() = default;
void RewardedCard::Fetch() {
  AdNetwork::Instance().Load(shared_from_this());
}
void RewardedCard::Show() {
  AdNetwork::Instance().Show(shared_from_this());
}

RewardedInterstitialCard::RewardedInterstitialCard(std::string adUnitId)
    : unitId_(std::move(adUnitId)) {}
RewardedInterstitialCard::~RewardedInterstitialCard() = default;
void RewardedInterstitialCard::Fetch(std::string adUnitId, LoadCallback callback) {
  AdNetwork::Instance().Load(std::move(adUnitId), std::move(callback));
}
void RewardedInterstitialCard::Show(std::function<void(const Reward&)> onReward) {
  AdNetwork::Instance().Show(shared_from_this(), std::move(onReward));
}

}  // namespace rr::adsdk
