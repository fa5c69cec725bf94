#include "platform/net/json_reader.h"

#include <nlohmann/json.hpp>

namespace rr {

class JsonRecordBuilder {
 public:
  static JsonRecord Build(const nlohmann::json& object, int depth) {
    JsonRecord record;
    for (auto it = object.begin(); it != object.end(); ++it) {
      record.keys_[it.key()] = true;
      const nlohmann::json& value = it.value();
      if (value.is_string()) {
        record.strings_[it.key()] = value.get<std::string>();
      } else if (value.is_array() && depth < kMaxJsonRecordDepth) {
        auto& list = record.records_[it.key()];
        for (const auto& element : value)
          if (element.is_object()) list.push_back(Build(element, depth + 1));
      }
    }
    return record;
  }
};

std::string JsonRecord::String(const std::string& key) const {
  auto it = strings_.find(key);
  return it == strings_.end() ? std::string() : it->second;
}

const std::vector<JsonRecord>& JsonRecord::Records(const std::string& key) const {
  static const std::vector<JsonRecord> none;
  auto it = records_.find(key);
  return it == records_.end() ? none : it->second;
}

std::optional<JsonRecord> ReadJsonObject(std::string_view text) {
  if (text.size() > kMaxJsonBytes) return std::nullopt;
  // The parser keeps its own stack on the heap; only building records recurses, and that is
  // bounded by kMaxJsonRecordDepth.
  nlohmann::json document =
      nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded() || !document.is_object()) return std::nullopt;
  return JsonRecordBuilder::Build(document, 0);
}

}  // namespace rr
