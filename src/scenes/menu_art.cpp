/*
 * Paints the menu's small pictures pixel by pixel and hands each one out as a sprite. The three
 * public functions work alike: they create a Canvas2D, lay shapes on it from back to front and
 * pass its texture to CreateSprite. Later shapes cover earlier ones, so the order of the calls is
 * part of each picture. Row 0 is the top of a picture, with y growing downwards. Nothing is cached
 * here: each call paints a new texture.
 */
#include "scenes/menu_art.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace rr {
namespace {

class Canvas2D {
 public:
  Canvas2D(int w, int h) : tex_(std::make_shared<Texture>()) {
    tex_->width = w;
    tex_->height = h;
    tex_->rgba.assign(static_cast<std::size_t>(w * h * 4), 0);
  }
  // Blends c over the pixel by its alpha: half-opaque white on an untouched pixel gives 127 in all
  // four bytes. Points outside the texture are dropped, so the shape loops may run past its edges.
  void Put(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= tex_->width || y >= tex_->height) return;
    auto* p = &tex_->rgba[static_cast<std::size_t>((y * tex_->width + x) * 4)];
    const float a = c.a, keep = 1 - a;
    p[0] = static_cast<std::uint8_t>(std::clamp(c.r * 255 * a + p[0] * keep, 0.0f, 255.0f));
    p[1] = static_cast<std::uint8_t>(std::clamp(c.g * 255 * a + p[1] * keep, 0.0f, 255.0f));
    p[2] = static_cast<std::uint8_t>(std::clamp(c.b * 255 * a + p[2] * keep, 0.0f, 255.0f));
    p[3] = static_cast<std::uint8_t>(std::clamp(255 * a + p[3] * keep, 0.0f, 255.0f));
  }
  void Disc(float cx, float cy, float r, Color c) {
    for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r) + 1; ++y)
      for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r) + 1; ++x)
        if (std::hypot(x + 0.5f - cx, y + 0.5f - cy) <= r) Put(x, y, c);
  }
  void Box(int x0, int y0, int x1, int y1, Color c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Put(x, y, c);
  }
  // A rectangle with rounded corners of radius r.
  void RoundBox(int x0, int y0, int x1, int y1, float r, Color c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        // How far the pixel's centre lies outside the box shrunk by r; 0 along the straight sides.
        // For corner pixel (2, 2) of a box from 2 to 62 with r 10, dx and dy are both 9.5, and
        // 180.5 exceeds 100, so it stays unpainted.
        const float dx = std::max({x0 + r - (x + 0.5f), 0.0f, (x + 0.5f) - (x1 - r)});
        const float dy = std::max({y0 + r - (y + 0.5f), 0.0f, (y + 0.5f) - (y1 - r)});
        if (dx * dx + dy * dy <= r * r) Put(x, y, c);
      }
  }
  TextureRef Done() { return tex_; }

 private:
  std::shared_ptr<Texture> tex_;
};

constexpr Color kAvatarColors[kAvatarCount] = {{0.95f, 0.62f, 0.10f, 1}, {0.25f, 0.55f, 0.90f, 1},
                                               {0.35f, 0.75f, 0.40f, 1}, {0.85f, 0.30f, 0.35f, 1},
                                               {0.60f, 0.40f, 0.85f, 1}, {0.20f, 0.75f, 0.75f, 1}};
constexpr Color kSkin[3] = {
    {0.98f, 0.85f, 0.70f, 1}, {0.80f, 0.60f, 0.45f, 1}, {0.55f, 0.38f, 0.25f, 1}};
constexpr Color kInk{0.1f, 0.1f, 0.12f, 1};

}  // namespace

SpriteRef AvatarSprite(int index) {
  // Wraps any index into range, negative ones too: 7 becomes 1 and -1 becomes 5.
  index = ((index % kAvatarCount) + kAvatarCount) % kAvatarCount;
  Canvas2D c(64, 64);
  c.Disc(32, 32, 31, kAvatarColors[index]);
  c.Disc(32, 30, 19, kSkin[index % 3]);
  // Hair or helmet: a cap over the top of the face, each avatar its own style.
  const Color hair = index % 2 ? Color{0.25f, 0.15f, 0.08f, 1} : Color{0.15f, 0.15f, 0.2f, 1};
  if (index < 3) {
    // The fringe ends at row 16, 18 or 20 for avatars 0, 1 and 2.
    c.Box(13, 10, 51, 10 + 6 + index * 2, hair);
  } else {
    c.Disc(32, 16, 15, hair);
    c.Box(12, 18, 52, 22, kAvatarColors[(index + 2) % kAvatarCount]);  // visor
  }
  c.Disc(25, 30, 2.5f, kInk);
  c.Disc(39, 30, 2.5f, kInk);
  c.Box(26, 40, 38, 42 + index % 2, kInk);  // mouth
  return CreateSprite(c.Done(), "Avatar" + std::to_string(index));
}

SpriteRef TruckPictureSprite(Color paint, int index) {
  Canvas2D c(128, 64);
  c.RoundBox(8, 22, 86, 46, 5, paint);                      // cargo bed
  c.RoundBox(84, 14, 120, 46, 6, paint);                    // cab
  c.RoundBox(92, 18, 114, 30, 3, {0.7f, 0.85f, 0.95f, 1});  // window
  for (float x : {28.0f, 100.0f}) {
    c.Disc(x, 48, 12, kInk);
    c.Disc(x, 48, 5, {0.7f, 0.7f, 0.72f, 1});
  }
  return CreateSprite(c.Done(), "TruckPicture" + std::to_string(index));
}

SpriteRef LevelButtonSprite(bool unlocked) {
  Canvas2D c(64, 64);
  if (unlocked) {
    c.RoundBox(2, 2, 62, 62, 10, {0.95f, 0.62f, 0.1f, 1});
    c.RoundBox(6, 6, 58, 30, 8, {1, 0.75f, 0.3f, 1});
  } else {
    c.RoundBox(2, 2, 62, 62, 10, {0.3f, 0.34f, 0.4f, 1});
    c.RoundBox(22, 30, 42, 48, 3, {0.75f, 0.75f, 0.78f, 1});  // padlock body
    c.Disc(32, 26, 8, {0.75f, 0.75f, 0.78f, 1});
    // A smaller disc in the tile's own colour hollows the grey one into the padlock's ring.
    c.Disc(32, 26, 4.5f, {0.3f, 0.34f, 0.4f, 1});
  }
  return CreateSprite(c.Done(), unlocked ? "LevelOpen" : "LevelLocked");
}

}  // namespace rr
