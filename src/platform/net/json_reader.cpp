#include "platform/net/json_reader.h"

#include <limits>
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

class JsonValueBuilder {
 public:
  // False when the document nests deeper than kMaxJsonValueDepth.
  static bool Build(const nlohmann::json& from, JsonValue& to, int depth) {
    if (depth > kMaxJsonValueDepth) return false;
    using K = JsonValue::Kind;
    switch (from.type()) {
      case nlohmann::json::value_t::boolean:
        to.kind_ = K::Bool;
        to.bool_ = from.get<bool>();
        break;
      case nlohmann::json::value_t::number_integer:
        to.kind_ = K::Integer;
        to.integer_ = from.get<long long>();
        to.number_ = static_cast<double>(to.integer_);
        break;
      case nlohmann::json::value_t::number_unsigned: {
        const auto u = from.get<unsigned long long>();
        to.kind_ = K::Integer;
        to.integer_ = u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                          ? std::numeric_limits<long long>::max()
                          : static_cast<long long>(u);
        to.number_ = static_cast<double>(u);
        break;
      }
      case nlohmann::json::value_t::number_float:
        to.kind_ = K::Number;
        to.number_ = from.get<double>();
        break;
      case nlohmann::json::value_t::string:
        to.kind_ = K::String;
        to.string_ = from.get<std::string>();
        break;
      case nlohmann::json::value_t::array:
        to.kind_ = K::Array;
        to.items_.resize(from.size());
        for (std::size_t i = 0; i < from.size(); ++i)
          if (!Build(from[i], to.items_[i], depth + 1)) return false;
        break;
      case nlohmann::json::value_t::object:
        to.kind_ = K::Object;
        to.members_.reserve(from.size());
        for (auto it = from.begin(); it != from.end(); ++it) {
          to.members_.emplace_back(it.key(), JsonValue{});
          if (!Build(it.value(), to.members_.back().second, depth + 1)) return false;
        }
        break;
      default:
        to.kind_ = K::Null;
        break;
    }
    return true;
  }
};

const JsonValue* JsonValue::Find(std::string_view name) const {
  for (const auto& [key, value] : members_)
    if (key == name) return &value;
  return nullptr;
}

std::optional<JsonValue> ParseJson(std::string_view text, std::string& error) {
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    error = "not valid JSON (at byte " + std::to_string(e.byte) + ")";
    return std::nullopt;
  } catch (const nlohmann::json::exception&) {  // a number too large for any type, and the like
    error = "not valid JSON";
    return std::nullopt;
  }
  JsonValue value;
  if (!JsonValueBuilder::Build(document, value, 0)) {
    error = "not valid JSON (nested deeper than " + std::to_string(kMaxJsonValueDepth) + ")";
    return std::nullopt;
  }
  return value;
}

}  // namespace rr
