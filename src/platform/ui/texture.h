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
  // The part of the texture shown, in pixels from its bottom-left corner; the pivot in 0..1 of
  // that rectangle; texture pixels per world unit.
  struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
  } rect;
  float pivotX = 0.5f, pivotY = 0.5f;
  float pixelsPerUnit = 100;
};
using SpriteRef = std::shared_ptr<const Sprite>;

inline SpriteRef CreateSprite(TextureRef texture, std::string name = {}) {
  auto sprite = std::make_shared<Sprite>();
  sprite->name = std::move(name);
  if (texture)
    sprite->rect = {0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height)};
  sprite->texture = std::move(texture);
  return sprite;
}

// A sprite over part of a texture with the given pivot and pixels per unit.
inline SpriteRef CreateSprite(TextureRef texture, Sprite::Rect rect, float pivotX, float pivotY,
                              float pixelsPerUnit) {
  auto sprite = std::make_shared<Sprite>();
  sprite->texture = std::move(texture);
  sprite->rect = rect;
  sprite->pivotX = pivotX;
  sprite->pivotY = pivotY;
  sprite->pixelsPerUnit = pixelsPerUnit;
  return sprite;
}

}  // namespace rr
