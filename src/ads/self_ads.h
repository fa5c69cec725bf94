#pragma once
// The house-ads service: the game's own cross-promotion banner and full-screen ad. Once per run
// (tried again at each scene start until it works) it fetches the catalogue of the maker's
// games, downloads the banner and full-screen pictures of the first entry and shows them in the
// image slots the scenes hand over; a click opens the entry's store link. One shared instance
// outlives scene loads.
#include <optional>
#include <string>
#include <vector>

#include "ads/catalogue.h"
#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/objects/routine.h"
#include "platform/objects/scene_object.h"
#include "platform/ui/texture.h"
#include "platform/ui/widgets.h"

namespace rr {

// Storefronts this build can be published on (kept as an int in the scene data).
enum class store : int {
  googleplay = 0,
  applestore = 1,
  huaweistore = 2,
  oppostore = 3,
  mistore = 4,
  amazonstore = 5,
  samsungstore = 6,
  vendorPortal = 7,
};

class SelfAds : public Component {
 public:
  // The maker's catalogue server; scenes may name another (a test or demo server). Until the
  // maker's server has its name, the default is a reserved name that never resolves, so the
  // house ads stay idle without any traffic.
  static constexpr const char* kDefaultCatalogueHost = "https://games.rigrally.invalid";
  static constexpr const char* kCataloguePath = "/admin_dashboard/admin/api/get_android_games/";

  explicit SelfAds(const std::string& catalogueHost = kDefaultCatalogueHost);

  store onlineStores = store::googleplay;
  std::string url;  // catalogue endpoint, fixed at construction
  std::string currentgameID;
  bool isLandscapeOrientation = true;
  SpriteRef bannerSprite;
  SpriteRef InterstialSprite;
  std::vector<Ref<SceneObject>> bannerImage;
  Ref<SceneObject> InterstialImage;
  Ref<SceneObject> exitPanelInterstitialAd;
  static inline Ref<SelfAds> instance;
  bool bannerLoaded = false;
  bool interstialLoaded = false;
  std::optional<jsonparent> player;
  int index = 0;
  bool isBannerLoadingStarted = false;
  bool isCatalogueRequested = false;  // a catalogue request is waiting for its answer

  void OnCreate() override;
  void Inspect(Readout& out) const override;

  void requestAdsBanner();
  void requestAsync();
  // Downloads a picture; *texture is the result, or empty.
  Routine GetRemoteTexture(std::string url, TextureRef* texture);
  void showBanner();
  void hideBanner();
  void requestAdsInterstial();
  void loadAdsInterstial();
  void ShowIntersitialAd();
  void bannerClick();
  void interstialClick();
  std::string getStoreID() const;

 private:
  Routine RequestAsyncRoutine();
  void PrepareInterstitialSlots();
  void OpenLink(const std::string& slotPart);
  // Binds `action` to the slot's button unless this service bound it before.
  void BindOnce(SceneObject& slot, std::vector<Ref<Button>>& bound, void (SelfAds::*action)());

  std::vector<Ref<Button>> bannerBound_;
  std::vector<Ref<Button>> interstitialBound_;
};

}  // namespace rr
