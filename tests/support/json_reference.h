#pragma once
// A JSON tree against the same document as a general JSON library reads it: its objects keep
// their members by name, the last of a repeated name winning, as JsonValue does.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/net/json_reader.h"

namespace rr::test {

// Equal down to the bits of every number; `where`, when given, gets the path of a difference.
inline bool SameAsReference(const nlohmann::json& ref, const JsonValue& v,
                            std::string* where = nullptr) {
  using K = JsonValue::Kind;
  using T = nlohmann::json::value_t;
  const auto bits = [](double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
  };
  const auto differs = [&](const std::string& step) {
    if (where) *where = step + *where;
    return false;
  };
  switch (ref.type()) {
    case T::null:
      return v.kind() == K::Null;
    case T::boolean:
      return v.kind() == K::Bool && v.Bool() == ref.get<bool>();
    case T::number_integer:
      return v.kind() == K::Integer && v.Integer() == ref.get<long long>() &&
             bits(v.Number()) == bits(static_cast<double>(ref.get<long long>()));
    case T::number_unsigned: {
      const auto u = ref.get<unsigned long long>();
      return v.kind() == K::Integer &&
             v.Integer() == static_cast<long long>(std::min<unsigned long long>(
                                u, std::numeric_limits<long long>::max())) &&
             bits(v.Number()) == bits(static_cast<double>(u));
    }
    case T::number_float:
      return v.kind() == K::Number && bits(v.Number()) == bits(ref.get<double>());
    case T::string:
      return v.kind() == K::String && v.String() == ref.get<std::string>();
    case T::array:
      if (v.kind() != K::Array || v.size() != ref.size()) return false;
      for (std::size_t i = 0; i < ref.size(); ++i)
        if (!SameAsReference(ref[i], v[i], where)) return differs("[" + std::to_string(i) + "]");
      return true;
    case T::object: {
      if (v.kind() != K::Object || v.size() != ref.size()) return false;
      std::size_t i = 0;
      for (auto it = ref.begin(); it != ref.end(); ++it, ++i)
        if (v.Members()[i].first != it.key() ||
            !SameAsReference(it.value(), v.Members()[i].second, where))
          return differs("." + it.key());
      return true;
    }
    default:
      return false;
  }
}

}  // namespace rr::test
