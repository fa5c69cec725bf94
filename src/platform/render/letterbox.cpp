/*
 * Fits the reference canvas into a window and maps pointer positions back through the resulting
 * viewport; both directions need the same window height.
 */
#include "platform/render/letterbox.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/widgets.h"

namespace rr {

Viewport LetterboxViewport(int windowWidth, int windowHeight) {
  Viewport v;
  if (windowWidth <= 0 || windowHeight <= 0) return v;
  constexpr float kW = UiBox::kCanvasWidth, kH = UiBox::kCanvasHeight;
  // The tighter axis decides: a 1000 x 1000 window gives 0.78 and 1.39, so the picture is 1000 x
  // 563 with y = 218.
  v.scale = std::min(windowWidth / kW, windowHeight / kH);
  v.width = std::max(1, static_cast<int>(std::lround(kW * v.scale)));
  v.height = std::max(1, static_cast<int>(std::lround(kH * v.scale)));
  v.width = std::min(v.width, windowWidth);
  v.height = std::min(v.height, windowHeight);
  v.x = (windowWidth - v.width) / 2;
  v.y = (windowHeight - v.height) / 2;
  return v;
}

Vector3 WindowToCanvas(const Viewport& v, int windowHeight, float px, float py) {
  if (v.width <= 0 || v.height <= 0) return {};
  // py counts down from the top, v.y up from the bottom.
  const float fromBottom = static_cast<float>(windowHeight) - py;
  return {
      (px - static_cast<float>(v.x)) * UiBox::kCanvasWidth / static_cast<float>(v.width),
      (fromBottom - static_cast<float>(v.y)) * UiBox::kCanvasHeight / static_cast<float>(v.height),
      0};
}

}  // namespace rr
