#pragma once
// Decoding downloaded pictures (PNG) into RGBA textures; any other format gives no texture. The
// file size and the picture's dimensions are checked before any pixels are decoded, and the
// decoder's memory is capped; a picture that is too large or broken gives an empty texture.
#include <cstddef>
#include <cstdint>

#include "platform/ui/texture.h"

namespace rr {

constexpr std::size_t kMaxImageBytes = std::size_t{8} << 20;
constexpr int kMaxImageDimension = 2048;

TextureRef DecodeTexture(const std::uint8_t* data, std::size_t size);

}  // namespace rr
