/*
 * Turns the text of a server reply into catalogue records, copying each value under the server's
 * own key.
 */
#include "ads/catalogue.h"

#include "platform/net/json_reader.h"

namespace rr {

std::optional<jsonparent> ReadCatalogue(const std::string& body) {
  std::optional<JsonRecord> root = ReadJsonObject(body);
  if (!root) return std::nullopt;
  jsonparent catalogue;
  root->Read("response", catalogue.response);
  // Entries keep the order in which Records yields them, and SelfAds::index later picks one by
  // that position.
  for (const JsonRecord& entry : root->Records("games")) {
    games& g = catalogue.games.emplace_back();
    entry.Read("game_name", g.game_name);
    entry.Read("apple_link", g.apple_link);
    entry.Read("google_link", g.google_link);
    entry.Read("huwaie_link", g.huwaie_link);
    entry.Read("logo_landscape", g.logo_landscape);
    entry.Read("logo_potrait", g.logo_potrait);
    entry.Read("feature_landscape", g.feature_landscape);
    entry.Read("feature_potrait", g.feature_potrait);
  }
  return catalogue;
}

}  // namespace rr
