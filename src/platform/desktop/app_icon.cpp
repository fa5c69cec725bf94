/*
 * Draws the icon by testing points against shapes instead of filling pixels. DrawAppIcon takes a
 * grid of samples in each pixel, At colours one sample by painting shapes over each other, and the
 * averages become 8-bit RGBA. The shapes are signed distances in icon units, so their numbers do
 * not depend on the pixel size.
 */
#include "platform/desktop/app_icon.h"

#include <algorithm>
#include <cmath>

namespace rr {
namespace {

struct Rgb {
  float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Signed distances in icon units (0..1 across): below 0 inside.
float RoundedBox(float x, float y, float x0, float y0, float x1, float y1, float radius) {
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  // The half extents leave out the radius, and the return line takes it off the distance, which
  // rounds the corners; the radius must not exceed half the shorter side. For 0.04 to 0.96 with
  // radius 0.18, hx is 0.28 and the centre gives -0.28 - 0.18 = -0.46.
  const float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
  const float dx = std::max(std::fabs(x - cx) - hx, 0.0f);
  const float dy = std::max(std::fabs(y - cy) - hy, 0.0f);
  const float inside = std::min(std::max(std::fabs(x - cx) - hx, std::fabs(y - cy) - hy), 0.0f);
  return std::sqrt(dx * dx + dy * dy) + inside - radius;
}

float Circle(float x, float y, float cx, float cy, float radius) {
  return std::hypot(x - cx, y - cy) - radius;
}

// The colour and opacity of one point of the icon, painted back to front.
struct Sample {
  Rgb colour{0, 0, 0};
  float alpha = 0;
  void Paint(float distance, Rgb c) {
    // A hit replaces the colour outright, so the order of the calls in At decides what shows.
    if (distance >= 0) return;
    colour = c;
    alpha = 1;
  }
};

Sample At(float x, float y) {
  const Rgb skyTop{0.98f, 0.66f, 0.20f}, skyLow{0.85f, 0.22f, 0.12f};
  const Rgb road{0.20f, 0.17f, 0.20f}, stripe{0.98f, 0.86f, 0.35f};
  const Rgb body{0.13f, 0.45f, 0.78f}, bodyDark{0.08f, 0.28f, 0.52f};
  const Rgb glass{0.78f, 0.92f, 0.98f}, tyre{0.08f, 0.08f, 0.09f}, hub{0.80f, 0.80f, 0.78f};
  Sample s;
  const float square = RoundedBox(x, y, 0.04f, 0.04f, 0.96f, 0.96f, 0.18f);
  if (square >= 0) return s;
  s.Paint(square, Mix(skyTop, skyLow, std::clamp((y - 0.04f) / 0.92f, 0.0f, 1.0f)));
  // The sun behind the truck, and the road under it.
  s.Paint(Circle(x, y, 0.50f, 0.46f, 0.26f), {1.0f, 0.88f, 0.45f});
  // The larger of two distances is negative only where both are: this is the part of the square
  // beyond y = 0.74, with y growing downwards.
  s.Paint(std::max(square, 0.74f - y), road);
  s.Paint(RoundedBox(x, y, 0.10f, 0.835f, 0.34f, 0.865f, 0.015f), stripe);
  s.Paint(RoundedBox(x, y, 0.66f, 0.835f, 0.90f, 0.865f, 0.015f), stripe);
  // Box, cab and its window, bumper.
  s.Paint(RoundedBox(x, y, 0.12f, 0.34f, 0.60f, 0.66f, 0.04f), body);
  s.Paint(RoundedBox(x, y, 0.12f, 0.58f, 0.88f, 0.68f, 0.03f), bodyDark);
  s.Paint(RoundedBox(x, y, 0.58f, 0.40f, 0.88f, 0.66f, 0.06f), body);
  s.Paint(RoundedBox(x, y, 0.66f, 0.44f, 0.83f, 0.54f, 0.025f), glass);
  // Two big wheels.
  for (float cx : {0.30f, 0.72f}) {
    s.Paint(Circle(x, y, cx, 0.70f, 0.12f), tyre);
    s.Paint(Circle(x, y, cx, 0.70f, 0.05f), hub);
  }
  return s;
}

}  // namespace

std::vector<std::uint8_t> DrawAppIcon(int size) {
  // A smaller size is raised, so asking for 8 returns 16 × 16 pixels, 1024 bytes.
  size = std::max(size, 16);
  constexpr int kGrid = 4;  // samples per pixel side: smooth edges at every size
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kGrid; ++sy)
        for (int sx = 0; sx < kGrid; ++sx) {
          const Sample s = At((px + (sx + 0.5f) / kGrid) / size, (py + (sy + 0.5f) / kGrid) / size);
          r += s.colour.r * s.alpha;
          g += s.colour.g * s.alpha;
          b += s.colour.b * s.alpha;
          a += s.alpha;
        }
      std::uint8_t* out = &rgba[(static_cast<std::size_t>(py) * size + px) * 4];
      const auto byte = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
      };
      // Straight alpha: the colour of the covered part, the coverage as alpha.
      out[0] = a > 0 ? byte(r / a) : 0;
      out[1] = a > 0 ? byte(g / a) : 0;
      out[2] = a > 0 ? byte(b / a) : 0;
      // With 8 of 16 samples covered, alpha is 0.5 and becomes 128; the colours were divided by 8,
      // not 16, so edges do not darken.
      out[3] = byte(a / (kGrid * kGrid));
    }
  return rgba;
}

}  // namespace rr
