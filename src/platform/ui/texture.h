#pragma once
// Pictures the UI shows: an RGBA texture and a sprite that names it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rr {

struct Texture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};
using TextureRef = std::shared_ptr<const Texture>;

struct Sprite {
  std::string name;
  TextureRef texture;  // may be empty: a plain coloured rectangle
};
using SpriteRef = std::shared_ptr<const Sprite>;

inline SpriteRef CreateSprite(TextureRef texture, std::string name = {}) {
  return std::make_shared<Sprite>(Sprite{std::move(name), std::move(texture)});
}

}  // namespace rr
