#pragma once
// The 16:9 reference canvas in a window of any size: the largest centred 16:9 rectangle, with
// bars on the sides that are left over. Pointer positions go back through the same mapping.
#include "platform/objects/math.h"

namespace rr {

struct Viewport {
  int x = 0, y = 0;  // bottom-left corner in window pixels, counted from the bottom (GL)
  int width = 0, height = 0;
  float scale = 1;  // window pixels per reference pixel
};

Viewport LetterboxViewport(int windowWidth, int windowHeight);
// A window pixel position (origin top left, as window systems give it) on the reference canvas
// (1280x720, origin bottom left). Points on the bars lie outside 0..1280 x 0..720.
Vector3 WindowToCanvas(const Viewport& viewport, int windowHeight, float px, float py);

}  // namespace rr
