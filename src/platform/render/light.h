#pragma once
// The scene's light: one directional light along its object's forward axis, and the ambient
// colour that lights what the sun does not reach. The renderer uses the first live one.
#include "platform/objects/component.h"
#include "platform/objects/math.h"

namespace rr {

class Light : public Component {
 public:
  Color color{1, 0.97f, 0.9f, 1};
  float intensity = 1;
  Color ambient{0.35f, 0.38f, 0.45f, 1};
  bool shadows = true;
};

}  // namespace rr
