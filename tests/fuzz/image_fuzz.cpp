// Fuzz target: any downloaded bytes through the picture decoder with its caps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/net/image_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rr::TextureRef texture = rr::DecodeTexture(data, size);
  // A null texture is a valid refusal. An accepted one must match its size at four bytes a pixel,
  // widened before multiplying; abort turns a broken rule into a reported crash.
  if (texture) {
    const std::size_t expected =
        static_cast<std::size_t>(texture->width) * static_cast<std::size_t>(texture->height) * 4;
    if (texture->width <= 0 || texture->height <= 0 || texture->width > rr::kMaxImageDimension ||
        texture->height > rr::kMaxImageDimension || texture->rgba.size() != expected)
      std::abort();
  }
  return 0;
}
