#pragma once
// The house-ads service: the game's own cross-promotion banner and full-screen ad, shown in the
// image slots that each scene hands over. One shared instance outlives scene loads.
//
// Until the catalogue client is wired in, no picture ever arrives, so the slots stay hidden.
#include <vector>

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/object.h"

namespace rr {

class SelfAds : public Component {
 public:
  std::vector<Ref<GameObject>> bannerImage;
  Ref<GameObject> InterstialImage;
  Ref<GameObject> exitPanelInterstitialAd;
  bool bannerLoaded = false;
  bool interstialLoaded = false;
  static inline Ref<SelfAds> instance;

  void Awake() override;

  void requestAdsBanner();
  void showBanner();
  void hideBanner();
  void requestAdsInterstial();
  void loadAdsInterstial();
  void ShowIntersitialAd();
};

}  // namespace rr
