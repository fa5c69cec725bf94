#pragma once
// The house-ads catalogue as the maker's server sends it: a list of the maker's games with
// their store links and pictures. The keys are the server's, spelling included.
#include <optional>
#include <string>
#include <vector>

namespace rr {

// One catalogue entry; every value is a text.
struct games {
  std::string game_name;
  std::string apple_link;
  std::string google_link;
  std::string huwaie_link;
  std::string logo_landscape;
  std::string logo_potrait;
  std::string feature_landscape;
  std::string feature_potrait;
};

// The catalogue as the server sends it.
struct jsonparent {
  std::string response;
  std::vector<rr::games> games;
};

// Reads a catalogue body; nothing when the body is not a JSON object.
std::optional<jsonparent> ReadCatalogue(const std::string& body);

}  // namespace rr
