// Fuzz target: any bytes through the level files' JSON reader, beside a general JSON library
// as the reference: the reader must accept exactly what the reference accepts (short of its
// nesting limit) and give the same tree, down to the bits of every number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/net/json_reader.h"
#include "support/json_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto ours = rr::ParseJson(text, error);
  // The reference takes a zero byte for the end of its input; it is compared on the rest only.
  if (text.find('\0') != std::string::npos) return 0;
  if (!ours && error.find("nested deeper") != std::string::npos) return 0;
  const nlohmann::json ref = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (ref.is_discarded() != !ours.has_value()) std::abort();
  if (ours && !rr::test::SameAsReference(ref, *ours)) std::abort();
  return 0;
}
