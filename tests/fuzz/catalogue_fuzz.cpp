// Fuzz target: any response body through the JSON reader and the catalogue record, and then
// through what the house ads do with an entry (the addresses they compose).
#include <cstddef>
#include <cstdint>
#include <string>

#include "ads/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  if (auto catalogue = rr::ReadCatalogue(body)) {
    if (!catalogue->games.empty()) {
      const rr::games& first = catalogue->games.front();
      volatile std::size_t n = (first.google_link + "/banner/" + "play-store").size() +
                               first.logo_landscape.size() + first.feature_potrait.size();
      (void)n;
    }
  }
  return 0;
}
