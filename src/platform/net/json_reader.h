#pragma once
// Reading JSON documents into records by key name. A record keeps the string values and the
// arrays of objects it holds; a key that is missing, or holds another kind of value, reads as
// empty. Anything that is not a JSON object at the top gives no record at all.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rr {

class JsonRecord {
 public:
  // The string at `key`, or empty.
  std::string String(const std::string& key) const;
  // The objects of the array at `key` (elements that are not objects are left out), or none.
  const std::vector<JsonRecord>& Records(const std::string& key) const;
  bool Has(const std::string& key) const { return keys_.count(key) != 0; }

  // Fills `field` from the string at `key` when there is one; leaves it alone otherwise.
  void Read(const std::string& key, std::string& field) const {
    if (auto it = strings_.find(key); it != strings_.end()) field = it->second;
  }

 private:
  friend class JsonRecordBuilder;
  std::map<std::string, std::string> strings_;
  std::map<std::string, std::vector<JsonRecord>> records_;
  std::map<std::string, bool> keys_;
};

// Limits that keep a hostile document from costing much.
constexpr std::size_t kMaxJsonBytes = std::size_t{4} << 20;
constexpr int kMaxJsonRecordDepth = 16;

std::optional<JsonRecord> ReadJsonObject(std::string_view text);

}  // namespace rr
