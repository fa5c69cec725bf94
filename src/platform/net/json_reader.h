#pragma once
// Reading JSON documents into records by key name. A record keeps the string values and the
// arrays of objects it holds; a key that is missing, or holds another kind of value, reads as
// empty. Anything that is not a JSON object at the top gives no record at all.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// A whole JSON document as a tree of values, for readers that check every value themselves
// (the level files). An object's members are kept in the order of their names.
class JsonValue {
 public:
  enum class Kind { Null, Bool, Integer, Number, String, Array, Object };
  Kind kind() const { return kind_; }
  bool IsObject() const { return kind_ == Kind::Object; }
  bool IsArray() const { return kind_ == Kind::Array; }
  bool IsString() const { return kind_ == Kind::String; }
  bool IsBool() const { return kind_ == Kind::Bool; }
  // A whole number written without a fraction or exponent.
  bool IsInteger() const { return kind_ == Kind::Integer; }
  // Any number, whole or not.
  bool IsNumber() const { return kind_ == Kind::Integer || kind_ == Kind::Number; }

  bool Bool() const { return bool_; }
  // Whole numbers beyond the range of long long read as its nearest end.
  long long Integer() const { return integer_; }
  double Number() const { return number_; }
  const std::string& String() const { return string_; }

  // Elements of an array, members of an object (0 for anything else).
  std::size_t size() const { return kind_ == Kind::Object ? members_.size() : items_.size(); }
  const JsonValue& operator[](std::size_t i) const { return items_[i]; }
  // The member called `name` of an object, or null.
  const JsonValue* Find(std::string_view name) const;
  const std::vector<std::pair<std::string, JsonValue>>& Members() const { return members_; }

 private:
  friend class JsonValueBuilder;
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  long long integer_ = 0;
  double number_ = 0;
  std::string string_;
  std::vector<JsonValue> items_;
  std::vector<std::pair<std::string, JsonValue>> members_;
};

// Nesting deeper than this is refused.
constexpr int kMaxJsonValueDepth = 128;

// Parses a document; on failure returns nothing and sets `error` to one line ("not valid JSON
// (at byte 12)").
std::optional<JsonValue> ParseJson(std::string_view text, std::string& error);

}  // namespace rr
