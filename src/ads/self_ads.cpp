/*
 * Fetches a catalogue, turns two pictures of one entry into sprites and places them in the scene's
 * image slots. requestAdsBanner shows a banner that is ready or starts the routine that fetches
 * everything; that routine raises bannerLoaded and interstialLoaded as each picture arrives. The
 * full-screen methods only use what has already loaded and do nothing before that. Clicks are
 * bound through BindOnce and end in OpenLink, which reads the same catalogue entry again.
 */
#include "ads/self_ads.h"

#include <algorithm>
#include <memory>

#include "platform/engine.h"
#include "platform/net/http_request.h"
#include "platform/net/texture_request.h"
#include "platform/objects/readout.h"
#include "platform/services/log.h"
#include "platform/services/platform.h"
#include "platform/services/text_escape.h"

namespace rr {
namespace {

constexpr long kCatalogueTimeoutMs = 5000;
// 1 << 20 is 1,048,576 bytes, the largest catalogue body the request is told to accept.
constexpr std::size_t kMaxCatalogueBytes = std::size_t{1} << 20;
// The pause between two looks at a running picture download, about 30 looks a second.
constexpr double kPollSeconds = 0.033;
// Of a catalogue body, the log shows this much (escaped, on one line).
constexpr std::size_t kLoggedBodyBytes = 4096;

// The cut comes before the escaping, so the limit counts raw bytes and the logged line can be
// longer. A body of 4096 bytes is logged whole; one of 5000 shows its first 4096 and then "...
// (5000 bytes in all)".
std::string BodyLogLine(const std::string& body) {
  if (body.size() <= kLoggedBodyBytes) return EscapeControls(body);
  return EscapeControls(std::string_view(body).substr(0, kLoggedBodyBytes)) + " ... (" +
         std::to_string(body.size()) + " bytes in all)";
}

// A sprite over the whole texture, pivot at its bottom-left corner, 0.01 pixels per unit.
SpriteRef SpriteOver(const TextureRef& texture) {
  // The texture must not be null, which the callers test first. At this scale a 512 by 256 picture
  // gives a sprite of 5.12 by 2.56 units.
  return CreateSprite(
      texture,
      Sprite::Rect{0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height)},
      0, 0, 0.01f);
}

Image* SlotImage(SceneObject& slot) {
  return slot.FindInChildren<Image>();
}

}  // namespace

// The parts are joined as they are: the path brings its own leading slash, so the host must not
// end in one, and its trailing slash is ready for the game id.
SelfAds::SelfAds(const std::string& catalogueHost) : url(catalogueHost + kCataloguePath) {}

void SelfAds::OnCreate() {
  isBannerLoadingStarted = false;
  if (instance) return;  // a later copy leaves the registration alone and is never called
  instance = this;
  bannerLoaded = false;
  interstialLoaded = false;
  KeepAcrossScenes(sceneObject());
}

void SelfAds::Inspect(Readout& out) const {
  Readout& ads = out.Child("houseAds");
  ads.Set("catalogue", player.has_value());
  ads.Set("isBannerLoadingStarted", isBannerLoadingStarted);
  ads.Set("bannerLoaded", bannerLoaded);
  ads.Set("interstialLoaded", interstialLoaded);
}

void SelfAds::requestAdsBanner() {
  if (bannerLoaded) {
    showBanner();
  } else {
    // Slots stay hidden while there is no picture for them; the routine calls showBanner itself
    // once the banner has arrived.
    hideBanner();
    requestAsync();
  }
}

void SelfAds::requestAsync() {
  StartRoutine(RequestAsyncRoutine());
}

Routine SelfAds::RequestAsyncRoutine() {
  // Leaves before any flag is set, so a later call can try again.
  if (Platform::Reachability() == Reachability::Unreachable) co_return;
  Log("net check");
  // A request still waiting for its answer (from an earlier scene start) is the one tried.
  if (bannerLoaded || player || isBannerLoadingStarted || isCatalogueRequested) co_return;

  // With the game id "7" and huaweistore the address ends in "/get_android_games/7/huawei-store".
  const std::string address = url + currentgameID + "/" + getStoreID();
  Log(address);
  // The answer is waited for on a worker thread, for at most the timeout; frames go on, and
  // what came is taken here, on the main thread, in the frame after it arrived.
  HttpRequestOptions options;
  options.timeoutMs = kCatalogueTimeoutMs;
  options.maxBodyBytes = kMaxCatalogueBytes;
  options.httpsOnly = true;
  // Raised before the first wait, so a second start of the routine during that wait ends at the
  // check above.
  isCatalogueRequested = true;
  struct Pending {  // cleared however the routine ends, its scene's end included
    bool& flag;
    ~Pending() { flag = false; }
  } pending{isCatalogueRequested};
  std::unique_ptr<HttpRequest> request = HttpRequest::Get(address, options);
  while (!request->done()) co_await NextFrame();
  const HttpResponse response = request->response();
  request.reset();
  // Cleared here already, because pending lives until the routine ends, which is after both
  // picture downloads.
  isCatalogueRequested = false;
  // A failed answer, like an unreadable body below, leaves player empty, so the next call asks the
  // server again.
  if (!response.ok()) co_return;
  std::optional<jsonparent> catalogue = ReadCatalogue(response.body);
  if (!catalogue) co_return;
  // From here on player holds a value, and that alone stops later starts of this routine.
  player = std::move(catalogue);
  Log(BodyLogLine(response.body));

  // Read once, so both pictures have the same orientation even if the member changes during the
  // downloads.
  const bool landscape = isLandscapeOrientation;
  if (landscape) Log("in landscape ort");
  isBannerLoadingStarted = true;
  // Also covers an empty list: index 0 is not below a size of 0.
  if (index < 0 || index >= static_cast<int>(player->games.size())) co_return;
  // A copy, because a reference into player would have to stay valid across the waits below.
  const games entry = player->games[static_cast<std::size_t>(index)];
  const std::string bannerAddress = landscape ? entry.logo_landscape : entry.logo_potrait;
  const std::string featureAddress = landscape ? entry.feature_landscape : entry.feature_potrait;

  TextureRef banner;
  // The result is written into a local of this routine, which stays alive while it waits. The two
  // pictures are independent: if the banner fails, the feature picture is still tried.
  co_await GetRemoteTexture(bannerAddress, &banner);
  if (banner) {
    bannerSprite = SpriteOver(banner);
    bannerLoaded = true;
    showBanner();
  }
  TextureRef feature;
  co_await GetRemoteTexture(featureAddress, &feature);
  if (feature) {
    InterstialSprite = SpriteOver(feature);
    // Nothing is shown at this point; the full-screen picture waits until one of the interstitial
    // methods is called.
    interstialLoaded = true;
  }
}

// The address is taken by value, so the routine owns its text across the waits and does not depend
// on the caller's string.
Routine SelfAds::GetRemoteTexture(std::string address, TextureRef* texture) {
  *texture = nullptr;
  if (address.empty()) co_return;
  std::unique_ptr<TextureRequest> request = TextureRequest::Get(address);
  while (!request->done()) co_await WaitRealtime{kPollSeconds};
  if (request->result() == TextureRequest::Result::Success) *texture = request->texture();
}

void SelfAds::showBanner() {
  for (auto& slot : bannerImage) {
    // A slot may be unset or belong to a scene that has gone.
    if (!slot) continue;
    if (Image* image = SlotImage(*slot)) image->sprite = bannerSprite;
    slot->SetActive(true);
    BindOnce(*slot, bannerBound_, &SelfAds::bannerClick);
  }
}

void SelfAds::hideBanner() {
  for (auto& slot : bannerImage)
    if (slot) slot->SetActive(false);
}

void SelfAds::PrepareInterstitialSlots() {
  // InterstialImage is used without a test here, so callers must check it first, as both do.
  if (Image* image = SlotImage(*InterstialImage)) image->sprite = InterstialSprite;
  BindOnce(*InterstialImage, interstitialBound_, &SelfAds::interstialClick);
  if (exitPanelInterstitialAd) {
    // Shares the list and the action of the main slot, so a click in the exit panel also hides
    // InterstialImage.
    BindOnce(*exitPanelInterstitialAd, interstitialBound_, &SelfAds::interstialClick);
    if (Image* image = SlotImage(*exitPanelInterstitialAd)) image->sprite = InterstialSprite;
    // The exit panel's slot waits hidden for its picture; with it, it shows whenever the exit
    // panel does.
    exitPanelInterstitialAd->SetActive(true);
  }
}

void SelfAds::requestAdsInterstial() {
  if (!interstialLoaded || !InterstialImage) return;
  InterstialImage->SetActive(true);
  PrepareInterstitialSlots();
}

void SelfAds::loadAdsInterstial() {
  if (!interstialLoaded || !InterstialImage) return;
  // Fills the slots without activating InterstialImage, so that ShowIntersitialAd can later bring
  // it up with its picture in place; requestAdsInterstial does both at once.
  PrepareInterstitialSlots();
}

void SelfAds::ShowIntersitialAd() {
  if (interstialLoaded && InterstialImage) InterstialImage->SetActive(true);
}

void SelfAds::bannerClick() {
  OpenLink("/banner/");
}

void SelfAds::interstialClick() {
  OpenLink("/feature/");
  if (InterstialImage) InterstialImage->SetActive(false);
}

void SelfAds::OpenLink(const std::string& slotPart) {
  // Checked again at each click, since index is a public member and may have changed since the
  // pictures were loaded.
  if (!player || index < 0 || index >= static_cast<int>(player->games.size())) return;
  // The slot part brings both slashes: a link L clicked in the banner opens L/banner/play-store
  // for the default store.
  Platform::OpenAddress(player->games[static_cast<std::size_t>(index)].google_link + slotPart +
                        getStoreID());
}

std::string SelfAds::getStoreID() const {
  switch (onlineStores) {
    case store::googleplay:
    case store::applestore:
      return "play-store";
    case store::huaweistore:
      return "huawei-store";
    case store::oppostore:
      return "oppo-store";
    case store::mistore:
      return "mi-store";
    case store::amazonstore:
      return "amazon-store";
    case store::samsungstore:
      return "samsung-store";
    case store::vendorPortal:
      return "portal-store";
  }
  // Reached when the stored int matches none of the enumerators.
  return "play-store";
}

void SelfAds::BindOnce(SceneObject& slot, std::vector<Ref<Button>>& bound,
                       void (SelfAds::*action)()) {
  Button* button = slot.FindInChildren<Button>();
  if (!button) return;
  // Buttons of unloaded scenes are dropped first, so the list does not grow with each scene.
  std::erase_if(bound, [](const Ref<Button>& b) { return !b; });
  // showBanner and the interstitial methods come through here repeatedly; without this test each
  // pass would add a handler, and one click would open the link several times. The test looks at
  // the button, not the action.
  if (std::find(bound.begin(), bound.end(), Ref<Button>(button)) != bound.end()) return;
  bound.push_back(button);
  // Holds a Ref, so a click after the service has gone does nothing.
  button->OnClick([self = Ref<SelfAds>(this), action] {
    if (SelfAds* ads = self.get()) (ads->*action)();
  });
}

}  // namespace rr
