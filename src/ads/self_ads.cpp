#include "ads/self_ads.h"

#include "platform/engine.h"

namespace rr {

void SelfAds::Awake() {
  if (instance) return;
  instance = this;
  bannerLoaded = false;
  interstialLoaded = false;
  DontDestroyOnLoad(gameObject());
}

void SelfAds::requestAdsBanner() {
  if (bannerLoaded)
    showBanner();
  else
    hideBanner();
}

void SelfAds::showBanner() {
  for (auto& slot : bannerImage)
    if (slot) slot->SetActive(true);
}

void SelfAds::hideBanner() {
  for (auto& slot : bannerImage)
    if (slot) slot->SetActive(false);
}

void SelfAds::requestAdsInterstial() {
  if (interstialLoaded && InterstialImage) InterstialImage->SetActive(true);
}

void SelfAds::loadAdsInterstial() {}

void SelfAds::ShowIntersitialAd() {
  if (interstialLoaded && InterstialImage) InterstialImage->SetActive(true);
}

}  // namespace rr
