#include "platform/net/image_decoder.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace rr {
namespace {

// Every allocation of one decode comes out of a budget: a file that claims huge chunks or
// inflates far beyond its picture is refused instead of taking the memory.
constexpr std::size_t kDecodeBudget = std::size_t{64} << 20;
thread_local std::size_t decodeBytesInUse = 0;
constexpr std::size_t kHeader = 16;  // keeps the caller's block aligned as malloc's is

void* BudgetRealloc(void* old, std::size_t size) {
  std::size_t oldSize = 0;
  std::uint8_t* base = old ? static_cast<std::uint8_t*>(old) - kHeader : nullptr;
  if (base) std::memcpy(&oldSize, base, sizeof oldSize);
  if (size > kDecodeBudget || decodeBytesInUse - oldSize + size > kDecodeBudget) return nullptr;
  auto* grown = static_cast<std::uint8_t*>(std::realloc(base, size + kHeader));
  if (!grown) return nullptr;
  decodeBytesInUse = decodeBytesInUse - oldSize + size;
  std::memcpy(grown, &size, sizeof size);
  return grown + kHeader;
}

void BudgetFree(void* block) {
  if (!block) return;
  std::uint8_t* base = static_cast<std::uint8_t*>(block) - kHeader;
  std::size_t size = 0;
  std::memcpy(&size, base, sizeof size);
  decodeBytesInUse -= size;
  std::free(base);
}

}  // namespace
}  // namespace rr

#define STBI_MALLOC(size) ::rr::BudgetRealloc(nullptr, size)
#define STBI_REALLOC(block, size) ::rr::BudgetRealloc(block, size)
#define STBI_FREE(block) ::rr::BudgetFree(block)

// The decoder is compiled here, with its functions private to this file and only the format
// the house ads use, so no other part of the program shares its code or its surface. PNG only:
// fuzzing kept finding memory faults in the packaged JPEG decoder on corrupt files (tables of
// too many codes, inconsistent codes, reads past a table), so a JPEG picture is not decoded.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 2048
// A bad download must not end the game in a debug build through one of the decoder's internal
// assertions, so they are off everywhere, as in the packaged release build. The fuzz test runs
// the decoder under the sanitizers.
#define STBI_ASSERT(x) ((void)0)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace rr {
namespace {

// The decoder copies an image-data chunk into a buffer it has not made yet when the first such
// chunk is empty. Empty image-data chunks carry nothing, so they are left out of what it reads.
// Returns true and fills `out` when the file had any.
bool DropEmptyPngDataChunks(const std::uint8_t* data, std::size_t size, std::string& out) {
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return false;
  bool dropped = false;
  std::size_t at = 8;
  out.assign(reinterpret_cast<const char*>(data), 8);
  while (at + 8 <= size) {
    const std::size_t length = (std::size_t{data[at]} << 24) | (std::size_t{data[at + 1]} << 16) |
                               (std::size_t{data[at + 2]} << 8) | data[at + 3];
    if (length == 0 && std::memcmp(data + at + 4, "IDAT", 4) == 0) {
      dropped = true;
      at += std::min<std::size_t>(12, size - at);  // even one cut short before its checksum
      continue;
    }
    if (at + 12 > size || length > size - at - 12) break;  // cut short: left to the decoder
    out.append(reinterpret_cast<const char*>(data + at), length + 12);
    at += length + 12;
  }
  out.append(reinterpret_cast<const char*>(data + at), size - at);
  return dropped;
}

}  // namespace

TextureRef DecodeTexture(const std::uint8_t* data, std::size_t size) {
  if (!data || size == 0 || size > kMaxImageBytes || size > static_cast<std::size_t>(INT_MAX))
    return nullptr;
  std::string cleaned;
  if (DropEmptyPngDataChunks(data, size, cleaned)) {
    data = reinterpret_cast<const std::uint8_t*>(cleaned.data());
    size = cleaned.size();
  }
  const int length = static_cast<int>(size);
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return nullptr;
  if (width <= 0 || height <= 0 || width > kMaxImageDimension || height > kMaxImageDimension)
    return nullptr;

  stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
  if (!pixels) return nullptr;
  std::unique_ptr<stbi_uc, void (*)(void*)> owned(pixels, stbi_image_free);
  if (width <= 0 || height <= 0 || width > kMaxImageDimension || height > kMaxImageDimension)
    return nullptr;
  auto texture = std::make_shared<Texture>();
  texture->width = width;
  texture->height = height;
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  texture->rgba.assign(pixels, pixels + bytes);
  return texture;
}

}  // namespace rr
