/*
 * Draws four icons in code, each from a function that gives the colour at a point of a square.
 * Shapes are signed distances, negative inside, which Cover turns into soft-edged alpha; Over then
 * stacks the layers from back to front. Each sprite is a function-local static, painted on the
 * first call and shared by later ones.
 */
#include "platform/ui/builtin_sprites.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace rr {
namespace {

constexpr int kSide = 128;

struct Rgba {
  float r, g, b, a;
};

// Paints a square picture from a function of the pixel centre in -1..1 (y up).
TextureRef Paint(const std::function<Rgba(float, float)>& shade) {
  auto t = std::make_shared<Texture>();
  t->width = t->height = kSide;
  t->rgba.resize(kSide * kSide * 4);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      // Samples at pixel centres: x = 0 gives u = -0.992, and y = 0 gives v = 0.992, so row 0 is
      // the top of the picture.
      const float u = (x + 0.5f) / kSide * 2 - 1, v = 1 - (y + 0.5f) / kSide * 2;
      const Rgba c = shade(u, v);
      auto* p = &t->rgba[static_cast<std::size_t>(y * kSide + x) * 4];
      // Shading can push a channel past 1 (the coin's light reaches almost 1.1), so it is clamped
      // before scaling; adding 0.5 rounds to the nearest byte.
      p[0] = static_cast<std::uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
      p[1] = static_cast<std::uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
      p[2] = static_cast<std::uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
      p[3] = static_cast<std::uint8_t>(std::clamp(c.a, 0.0f, 1.0f) * 255 + 0.5f);
    }
  return t;
}

// Coverage of an edge at signed distance d (negative inside), about one pixel wide.
float Cover(float d) {
  // The picture is 2 units wide, so d * kSide / 2 is the distance in pixels: alpha is 0.5 on the
  // edge, 1 from half a pixel inside and 0 from half a pixel outside.
  return std::clamp(0.5f - d * kSide / 2, 0.0f, 1.0f);
}

// Colours are not premultiplied, so the weighted sum is divided by the resulting alpha. A
// half-transparent top over an opaque layer gives alpha 1 and an even mix; two empty layers return
// early, before a division by zero.
Rgba Over(Rgba top, Rgba under) {
  const float a = top.a + under.a * (1 - top.a);
  if (a <= 0) return {0, 0, 0, 0};
  const auto mix = [&](float t, float u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
  return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

}  // namespace

SpriteRef CoinSprite() {
  static const SpriteRef sprite = CreateSprite(
      Paint([](float u, float v) {
        const float r = std::sqrt(u * u + v * v);
        const float light = 0.85f + 0.25f * v;                          // brighter towards the top
        Rgba c{0.72f * light, 0.45f * light, 0.05f, Cover(r - 0.96f)};  // rim
        c = Over({1.0f * light, 0.78f * light, 0.16f, Cover(r - 0.8f)}, c);  // face
        // A thin ring: the distance is negative between radii 0.57 and 0.67.
        c = Over({0.85f * light, 0.58f * light, 0.08f, Cover(std::fabs(r - 0.62f) - 0.05f)}, c);
        // A raised star in the middle.
        const float angle = std::atan2(v, u);
        // The outline radius swings between 0.20 and 0.52 five times a turn; 1.5708 is a quarter
        // turn, which points one tip straight up.
        const float star = 0.36f + 0.16f * std::cos(5 * (angle - 1.5708f));
        c = Over({1.0f, 0.93f, 0.5f, Cover(r - star)}, c);
        return c;
      }),
      "Coin");
  return sprite;
}

SpriteRef LockSprite() {
  static const SpriteRef sprite = CreateSprite(
      Paint([](float u, float v) {
        // The shackle: a ring's upper half; the body: a rounded box.
        const float ring = std::fabs(std::sqrt(u * u + (v - 0.15f) * (v - 0.15f)) - 0.42f) - 0.09f;
        // Above v = 0.15 this is the half ring; below it, two upright legs centred on u = ±0.42
        // that end at v = -0.1. The body reaches up to v = 0.2 and is painted later, so it hides
        // their ends.
        const float shackle =
            v > 0.15f ? ring : std::max(std::fabs(std::fabs(u) - 0.42f) - 0.09f, -(v + 0.1f));
        const float bx = std::fabs(u) - 0.62f, by = std::fabs(v + 0.38f) - 0.5f;
        // Distance to a box of half size 0.62 by 0.5, grown by 0.08, which rounds the corners and
        // makes it 0.70 by 0.58.
        const float body = std::min(std::max(bx, by), 0.0f) +
                           std::sqrt(std::max(bx, 0.0f) * std::max(bx, 0.0f) +
                                     std::max(by, 0.0f) * std::max(by, 0.0f)) -
                           0.08f;
        Rgba c{0.78f, 0.8f, 0.85f, Cover(shackle)};
        const float light = 0.85f + 0.2f * v;
        c = Over({1.0f * light, 0.72f * light, 0.12f, Cover(body)}, c);
        const float hole = std::sqrt(u * u + (v + 0.3f) * (v + 0.3f)) - 0.12f;
        c = Over({0.25f, 0.15f, 0.05f, Cover(hole)}, c);
        return c;
      }),
      "Lock");
  return sprite;
}

SpriteRef SteeringWheelSprite() {
  static const SpriteRef sprite = CreateSprite(
      Paint([](float u, float v) {
        const float r = std::sqrt(u * u + v * v);
        const float light = 0.8f + 0.2f * v;
        Rgba c{0, 0, 0, 0};
        // Three spokes: left, right and down from the hub to the rim.
        auto spoke = [&](float dx, float dy) {
          // How far the point lies along the spoke's direction, and how far to its side. The along
          // > 0 test keeps the spoke from running on through the hub, and 1.0 is far enough
          // outside to give no coverage. The end at 0.8 falls under the rim, painted next.
          const float along = u * dx + v * dy, across = std::fabs(u * dy - v * dx);
          return along > 0 && along < 0.8f ? across - 0.09f : 1.0f;
        };
        const float spokes = std::min({spoke(-1, -0.15f), spoke(1, -0.15f), spoke(0, -1)});
        c = Over({0.55f * light, 0.58f * light, 0.62f * light, Cover(spokes)}, c);
        c = Over({0.85f * light, 0.87f * light, 0.9f * light, Cover(std::fabs(r - 0.8f) - 0.13f)},
                 c);
        // Grip marks on the rim and the hub with its badge.
        const float angle = std::atan2(v, u);
        // sin(10 * angle) crosses zero 20 times a turn, giving 20 darker marks.
        const float grip = std::fabs(std::sin(angle * 10)) < 0.25f ? 0.75f : 1.0f;
        // Narrower than the rim's half width of 0.13, so the rim's edges keep their full
        // brightness.
        if (std::fabs(r - 0.8f) < 0.11f) c = {c.r * grip, c.g * grip, c.b * grip, c.a};
        c = Over({0.3f, 0.32f, 0.36f, Cover(r - 0.24f)}, c);
        c = Over({0.95f, 0.62f, 0.1f, Cover(r - 0.1f)}, c);
        return c;
      }),
      "SteeringWheel");
  return sprite;
}

SpriteRef CloseSprite() {
  static const SpriteRef sprite = CreateSprite(
      Paint([](float u, float v) {
        const float r = std::sqrt(u * u + v * v);
        const float light = 0.9f + 0.15f * v;
        Rgba c{0.95f * light, 0.62f * light, 0.1f, Cover(r - 0.95f)};
        // The cross: two bars at 45 degrees, with rounded ends.
        const float a = std::fabs(u - v) * 0.7071f, b = std::fabs(u + v) * 0.7071f;
        // max intersects a strip's width with its length; the min below joins both bars.
        const float bar1 = std::max(a - 0.09f, b - 0.45f), bar2 = std::max(b - 0.09f, a - 0.45f);
        c = Over({1, 1, 1, Cover(std::min(bar1, bar2))}, c);
        return c;
      }),
      "Close");
  return sprite;
}

}  // namespace rr
