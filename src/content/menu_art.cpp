/*
 * Paints small pictures in memory, pixel by pixel, and hands each out as a named sprite. The
 * sprite functions share one path: create a Canvas2D of a fixed size, paint shapes on it from back
 * to front, then pass Done() to CreateSprite. Later shapes cover earlier ones, so the order of the
 * calls is the layering. The shapes reach the pixels through Put, which blends and clips, while
 * RoundCorners writes the alpha bytes itself. Coordinates are pixels, with row 0 at the top.
 */
#include "content/menu_art.h"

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
    // Four bytes per pixel, all zero: what no shape touches stays fully transparent.
    tex_->rgba.assign(static_cast<std::size_t>(w * h * 4), 0);
  }
  // Blends c over the pixel by its alpha. Pixels outside the picture are dropped, so shapes may
  // overhang the edge, as the near mountain does with a corner at x 120 on a picture 112 wide.
  void Put(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= tex_->width || y >= tex_->height) return;
    auto* p = &tex_->rgba[static_cast<std::size_t>((y * tex_->width + x) * 4)];
    const float a = c.a, keep = 1 - a;
    p[0] = static_cast<std::uint8_t>(std::clamp(c.r * 255 * a + p[0] * keep, 0.0f, 255.0f));
    p[1] = static_cast<std::uint8_t>(std::clamp(c.g * 255 * a + p[1] * keep, 0.0f, 255.0f));
    p[2] = static_cast<std::uint8_t>(std::clamp(c.b * 255 * a + p[2] * keep, 0.0f, 255.0f));
    // Alpha blends like the colours: 0.18 over an opaque pixel gives 45.9 + 209.1 = 255, so a glow
    // leaves the sky behind it opaque.
    p[3] = static_cast<std::uint8_t>(std::clamp(255 * a + p[3] * keep, 0.0f, 255.0f));
  }
  void Disc(float cx, float cy, float r, Color c) {
    // The casts round toward zero, which can only skip columns or rows left of or above the
    // picture: a disc at 11.5 with radius 12 starts at 0 instead of -0.5.
    for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r) + 1; ++y)
      for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r) + 1; ++x)
        if (std::hypot(x + 0.5f - cx, y + 0.5f - cy) <= r) Put(x, y, c);
  }
  // x1 and y1 are exclusive, so boxes sharing an edge coordinate touch without overlapping.
  void Box(int x0, int y0, int x1, int y1, Color c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Put(x, y, c);
  }
  // A rectangle with rounded corners of radius r.
  void RoundBox(int x0, int y0, int x1, int y1, float r, Color c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        // dx and dy measure how far the pixel's centre lies outside the rectangle shrunk by r. For
        // a box from 2 to 62 with r 10, pixel (2, 2) gives 9.5 and 9.5, and 180.5 > 100 leaves it
        // out; pixel (2, 32) gives 9.5 and 0 and is painted.
        const float dx = std::max({x0 + r - (x + 0.5f), 0.0f, (x + 0.5f) - (x1 - r)});
        const float dy = std::max({y0 + r - (y + 0.5f), 0.0f, (y + 0.5f) - (y1 - r)});
        if (dx * dx + dy * dy <= r * r) Put(x, y, c);
      }
  }
  // A filled triangle (corners in any order).
  void Triangle(float ax, float ay, float bx, float by, float cx, float cy, Color c) {
    const int x0 = static_cast<int>(std::floor(std::min({ax, bx, cx})));
    const int x1 = static_cast<int>(std::ceil(std::max({ax, bx, cx})));
    const int y0 = static_cast<int>(std::floor(std::min({ay, by, cy})));
    const int y1 = static_cast<int>(std::ceil(std::max({ay, by, cy})));
    // Twice the signed area of the triangle p, q, r: its sign tells on which side of the edge from
    // p to q the point r lies.
    auto side = [](float px, float py, float qx, float qy, float rx, float ry) {
      return (qx - px) * (ry - py) - (qy - py) * (rx - px);
    };
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const float px = x + 0.5f, py = y + 0.5f;
        const float d0 = side(ax, ay, bx, by, px, py), d1 = side(bx, by, cx, cy, px, py),
                    d2 = side(cx, cy, ax, ay, px, py);
        // Inside means that no two edges disagree in sign, whichever way round the corners run. A
        // zero counts for neither sign, so centres exactly on an edge are painted.
        const bool neg = d0 < 0 || d1 < 0 || d2<0, pos = d0> 0 || d1 > 0 || d2 > 0;
        if (!(neg && pos)) Put(x, y, c);
      }
  }
  // Top to bottom from one colour to another.
  void Gradient(int y0, int y1, Color top, Color bottom) {
    for (int y = y0; y < y1; ++y) {
      // Dividing by the rows minus one lets the last row reach `bottom` exactly: for rows 0 to 61,
      // t is 61 / 61 = 1. A single row would divide by zero, so it takes `top`.
      const float t =
          y1 > y0 + 1 ? static_cast<float>(y - y0) / static_cast<float>(y1 - y0 - 1) : 0;
      Box(0, y, tex_->width, y + 1,
          {top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
           top.b + (bottom.b - top.b) * t, 1});
    }
  }
  // Clears everything outside a rectangle with rounded corners of radius r over the whole
  // picture.
  void RoundCorners(float r) {
    const int w = tex_->width, h = tex_->height;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const float dx = std::max({r - (x + 0.5f), 0.0f, (x + 0.5f) - (w - r)});
        const float dy = std::max({r - (y + 0.5f), 0.0f, (y + 0.5f) - (h - r)});
        // Only alpha is cleared, and painting afterwards would fill the corner again, so this
        // comes after the last shape.
        if (dx * dx + dy * dy > r * r)
          tex_->rgba[static_cast<std::size_t>((y * w + x) * 4 + 3)] = 0;
      }
  }
  TextureRef Done() { return tex_; }

 private:
  std::shared_ptr<Texture> tex_;
};

// Badge colours by avatar index. The helmets' visors read the same table two places further on, so
// it needs an entry for each of the kAvatarCount avatars.
constexpr Color kAvatarColors[kAvatarCount] = {{0.95f, 0.62f, 0.10f, 1}, {0.25f, 0.55f, 0.90f, 1},
                                               {0.35f, 0.75f, 0.40f, 1}, {0.85f, 0.30f, 0.35f, 1},
                                               {0.60f, 0.40f, 0.85f, 1}, {0.20f, 0.75f, 0.75f, 1}};
constexpr Color kSkin[3] = {
    {0.98f, 0.85f, 0.70f, 1}, {0.80f, 0.60f, 0.45f, 1}, {0.55f, 0.38f, 0.25f, 1}};
constexpr Color kInk{0.1f, 0.1f, 0.12f, 1};

}  // namespace

SpriteRef AvatarSprite(int index) {
  // Wraps any index into range. The remainder of a negative number is negative in C++, hence the
  // second step: -1 gives -1, then 5; 7 gives 1.
  index = ((index % kAvatarCount) + kAvatarCount) % kAvatarCount;
  Canvas2D c(64, 64);
  c.Disc(32, 32, 31, kAvatarColors[index]);
  c.Disc(32, 30, 19, kSkin[index % 3]);
  // Hair or helmet: a cap over the top of the face, each avatar its own style.
  const Color hair = index % 2 ? Color{0.25f, 0.15f, 0.08f, 1} : Color{0.15f, 0.15f, 0.2f, 1};
  // Avatars 0 to 2 get a flat fringe 6, 8 or 10 rows deep; the others get a round helmet with a
  // visor.
  if (index < 3) {
    c.Box(13, 10, 51, 10 + 6 + index * 2, hair);
  } else {
    c.Disc(32, 16, 15, hair);
    c.Box(12, 18, 52, 22, kAvatarColors[(index + 2) % kAvatarCount]);  // visor
  }
  // The eyes come after the helmet, whose disc reaches down to row 30 and would cover part of
  // them.
  c.Disc(25, 30, 2.5f, kInk);
  c.Disc(39, 30, 2.5f, kInk);
  c.Box(26, 40, 38, 42 + index % 2, kInk);  // mouth
  return CreateSprite(c.Done(), "Avatar" + std::to_string(index));
}

// The look depends on `paint` alone; `index` only goes into the sprite's name.
SpriteRef TruckPictureSprite(Color paint, int index) {
  Canvas2D c(128, 64);
  c.RoundBox(8, 22, 86, 46, 5, paint);                      // cargo bed
  // Starts two pixels inside the bed, so the two parts join without a gap.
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
    // The shackle's hole is painted in the tile's own slate, since blending cannot erase; the two
    // colours must stay equal. It ends at row 29, just above the padlock's body.
    c.Disc(32, 26, 4.5f, {0.3f, 0.34f, 0.4f, 1});
  }
  return CreateSprite(c.Done(), unlocked ? "LevelOpen" : "LevelLocked");
}

SpriteRef MedalSprite() {
  Canvas2D c(64, 64);
  c.Disc(32, 32, 30, {0.62f, 0.62f, 0.62f, 1});  // the rim, darker once tinted
  c.Disc(32, 32, 24, {1, 1, 1, 1});
  c.Disc(32, 32, 16, {0.86f, 0.86f, 0.86f, 1});
  c.Disc(25, 24, 6, {1, 1, 1, 1});  // a glint
  return CreateSprite(c.Done(), "Medal");
}

// Themes 0 to 2 have their own case, and any other number gets the city. The sky fills the rows
// above kHorizon; the ground is painted from there or a few rows lower.
SpriteRef ThemeViewSprite(int theme) {
  constexpr int W = 112, H = 90, kHorizon = 62;
  Canvas2D c(W, H);
  const Color white{1, 1, 1, 1};
  switch (theme) {
    case 0: {  // mountain: snowy peaks over a green valley, a pine in front
      c.Gradient(0, kHorizon, {0.45f, 0.66f, 0.95f, 1}, {0.75f, 0.86f, 0.97f, 1});
      const Color rock{0.45f, 0.45f, 0.5f, 1}, far{0.6f, 0.62f, 0.7f, 1};
      c.Triangle(52, 18, 10, kHorizon, 94, kHorizon, far);
      // The snow shares the peak's tip but stays within its slopes: at row 30 the rock spans about
      // x 40.5 to 63.5, the snow 44 to 60.
      c.Triangle(52, 18, 44, 30, 60, 30, white);
      c.Triangle(80, 8, 40, kHorizon, 120, kHorizon, rock);
      c.Triangle(80, 8, 70, 23, 90, 23, white);
      c.Box(0, kHorizon, W, H, {0.36f, 0.55f, 0.3f, 1});
      c.Box(22, 70, 26, 80, {0.35f, 0.24f, 0.15f, 1});
      // Three overlapping tiers with tips at rows 44, 52 and 60 and bases at 62, 68 and 74; the
      // lowest hides the top of the trunk.
      for (int i = 0; i < 3; ++i)
        c.Triangle(24, 44.0f + i * 8, 13.0f, 62.0f + i * 6, 35.0f, 62.0f + i * 6,
                   {0.14f, 0.36f, 0.18f, 1});
      break;
    }
    case 1: {  // castle: a wall with two towers and red roofs on a hill
      c.Gradient(0, kHorizon, {0.52f, 0.62f, 0.8f, 1}, {0.8f, 0.84f, 0.9f, 1});
      c.Box(0, kHorizon, W, H, {0.42f, 0.55f, 0.28f, 1});
      const Color stone{0.7f, 0.66f, 0.58f, 1}, dark{0.5f, 0.46f, 0.4f, 1},
          roof{0.7f, 0.2f, 0.16f, 1};
      c.Box(24, 42, 88, kHorizon + 4, stone);
      for (int x = 24; x < 88; x += 10) c.Box(x, 37, x + 5, 42, stone);  // battlements
      c.RoundBox(48, 50, 64, kHorizon + 4, 6, dark);                     // gate
      // The towers overlap the wall's ends by six pixels and also cover the last battlement, which
      // runs to x 89, one pixel past the wall.
      for (int tx : {14, 82}) {
        c.Box(tx, 28, tx + 16, kHorizon + 6, stone);
        c.Triangle(tx - 3.0f, 28, tx + 19.0f, 28, tx + 8.0f, 8, roof);
        c.Box(tx + 6, 36, tx + 10, 44, dark);  // window
      }
      break;
    }
    case 2: {  // stadium at night: stands, floodlights and the bright pitch
      c.Gradient(0, kHorizon, {0.06f, 0.07f, 0.18f, 1}, {0.2f, 0.22f, 0.38f, 1});
      // Each row of the stands is 6 pixels lower and 6 narrower at both ends. The last runs to row
      // 64, and the pitch painted later covers what lies below the horizon.
      for (int i = 0; i < 4; ++i)
        c.Box(8 + i * 6, 40 + i * 6, W - 8 - i * 6, 46 + i * 6,
              i % 2 ? Color{0.25f, 0.35f, 0.75f, 1} : Color{0.85f, 0.85f, 0.9f, 1});
      for (int px : {10, 98}) {
        c.Box(px, 14, px + 3, kHorizon, {0.55f, 0.55f, 0.6f, 1});
        c.RoundBox(px - 5, 8, px + 8, 16, 2, {1, 0.97f, 0.75f, 1});
        c.Disc(px + 1.5f, 12, 12, {1, 1, 0.8f, 0.18f});  // glow
      }
      c.Box(0, kHorizon, W, H, {0.2f, 0.6f, 0.24f, 1});
      for (int x = 0; x < W; x += 16) c.Box(x, kHorizon, x + 8, H, {0.24f, 0.66f, 0.28f, 1});
      c.Box(54, kHorizon, 57, H, white);
      break;
    }
    default: {  // city: a skyline with lit windows under a sunset
      c.Gradient(0, kHorizon, {0.98f, 0.55f, 0.35f, 1}, {1, 0.8f, 0.55f, 1});
      c.Disc(78, 50, 12, {1, 0.9f, 0.6f, 1});  // the setting sun
      // Left edge, top row and width of each block. The second overlaps the first by two columns
      // (4 + 20 = 24 against 22) and is painted over it.
      const int blocks[][3] = {{4, 30, 20},  {22, 14, 18}, {42, 36, 14},
                               {58, 22, 20}, {80, 40, 12}, {94, 26, 16}};
      for (const auto& b : blocks) {
        const int x = b[0], top = b[1], w = b[2];
        c.Box(x, top, x + w, kHorizon + 4, {0.25f, 0.28f, 0.38f, 1});
        // Windows are 3 pixels square, and `wx + 3 < x + w` keeps some wall to their right: the
        // block at 80, 12 wide, gets one column at 83, because 89 + 3 reaches its edge at 92.
        for (int wy = top + 4; wy < kHorizon; wy += 7)
          for (int wx = x + 3; wx + 3 < x + w; wx += 6)
            c.Box(wx, wy, wx + 3, wy + 3, {1, 0.85f, 0.45f, 1});
      }
      c.Box(0, kHorizon + 4, W, H, {0.3f, 0.3f, 0.33f, 1});
      for (int x = 4; x < W; x += 18) c.Box(x, 76, x + 9, 78, {1, 0.85f, 0.2f, 1});
      break;
    }
  }
  c.RoundCorners(9);
  return CreateSprite(c.Done(), "ThemeView" + std::to_string(theme));
}

}  // namespace rr
