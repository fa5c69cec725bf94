#pragma once
// What one object shows to the inspector (--inspect-at): named values that the inspector turns
// into JSON. Components add their own fields in Component::Inspect.
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "platform/objects/math.h"

namespace rr {

class Readout {
 public:
  using Value = std::variant<std::string, double, bool, Vector3, std::shared_ptr<Readout>>;

  void Set(const std::string& key, std::string value) { fields_[key] = std::move(value); }
  void Set(const std::string& key, const char* value) { fields_[key] = std::string(value); }
  void Set(const std::string& key, double value) { fields_[key] = value; }
  void Set(const std::string& key, bool value) { fields_[key] = value; }
  void Set(const std::string& key, Vector3 value) { fields_[key] = value; }
  // A nested object, created on first use.
  Readout& Child(const std::string& key) {
    auto& v = fields_[key];
    if (!std::holds_alternative<std::shared_ptr<Readout>>(v)) v = std::make_shared<Readout>();
    return *std::get<std::shared_ptr<Readout>>(v);
  }
  bool Has(const std::string& key) const { return fields_.count(key) > 0; }
  const std::map<std::string, Value>& fields() const { return fields_; }

 private:
  std::map<std::string, Value> fields_;
};

}  // namespace rr
