/*
 * Sets the slots before requesting the banner, since the request shows or hides them at once.
 */
#include "ads/self_ads_loader.h"

#include "ads/self_ads.h"

namespace rr {

void SelfAdsLoader::OnFirstFrame() {
  SelfAds* ads = SelfAds::instance.get();
  if (!ads) return;
  ads->bannerImage = banner;
  ads->InterstialImage = fullscreen;
  ads->requestAdsBanner();
}

}  // namespace rr
