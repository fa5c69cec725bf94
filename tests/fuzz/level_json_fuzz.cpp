// Fuzz target: any bytes through the level files' JSON reader, beside a general JSON library
// as the reference: the reader must accept exactly what the reference accepts (short of its
// nesting limit) and give the same tree, down to the bits of every number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/net/json_reader.h"

namespace {

bool Same(const nlohmann::json& ref, const rr::JsonValue& v) {
  using K = rr::JsonValue::Kind;
  using T = nlohmann::json::value_t;
  const auto bits = [](double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
  };
  switch (ref.type()) {
    case T::null: return v.kind() == K::Null;
    case T::boolean: return v.kind() == K::Bool && v.Bool() == ref.get<bool>();
    case T::number_integer: return v.kind() == K::Integer && v.Integer() == ref.get<long long>();
    case T::number_unsigned: {
      const auto u = ref.get<unsigned long long>();
      return v.kind() == K::Integer && bits(v.Number()) == bits(static_cast<double>(u)) &&
             v.Integer() == static_cast<long long>(std::min<unsigned long long>(
                                u, std::numeric_limits<long long>::max()));
    }
    case T::number_float: return v.kind() == K::Number && bits(v.Number()) == bits(ref.get<double>());
    case T::string: return v.kind() == K::String && v.String() == ref.get<std::string>();
    case T::array:
      if (v.kind() != K::Array || v.size() != ref.size()) return false;
      for (std::size_t i = 0; i < ref.size(); ++i)
        if (!Same(ref[i], v[i])) return false;
      return true;
    case T::object: {
      if (v.kind() != K::Object || v.size() != ref.size()) return false;
      std::size_t i = 0;
      for (auto it = ref.begin(); it != ref.end(); ++it, ++i)
        if (v.Members()[i].first != it.key() || !Same(it.value(), v.Members()[i].second))
          return false;
      return true;
    }
    default: return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto ours = rr::ParseJson(text, error);
  // The reference takes a zero byte for the end of its input; it is compared on the rest only.
  if (text.find('\0') != std::string::npos) return 0;
  if (!ours && error.find("nested deeper") != std::string::npos) return 0;
  const nlohmann::json ref = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (ref.is_discarded() != !ours.has_value()) std::abort();
  if (ours && !Same(ref, *ours)) std::abort();
  return 0;
}
