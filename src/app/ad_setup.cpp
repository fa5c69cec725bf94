/*
 * Passes the ad options on to the simulated network, the house-ads host and the HTTP client; empty
 * ad text means default settings, and a missing seed becomes 1.
 */
#include "app/ad_setup.h"

#include <string>

#include "platform/adsdk/ad_network.h"
#include "platform/net/http_client.h"
#include "scenes/game_content.h"

namespace rr {

void ConfigureAds(const Options& options) {
  std::string error;
  auto settings = options.ads.empty() ? adsdk::AdNetworkSettings{}
                                      : *adsdk::AdNetworkSettings::Parse(options.ads, error);
  settings.seed = options.seed.value_or(1);
  adsdk::AdNetwork::Instance().Configure(settings);
  SetHouseAdsHost(options.houseAdsHost);
  HttpClient::SetExtraCaFile(options.houseAdsCa);
}

}  // namespace rr
