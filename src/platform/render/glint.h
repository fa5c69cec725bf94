#pragma once
// A glint on something shiny that turns (a coin): a soft halo of its colour always, and a bright
// star each time its face turns to the camera. Kept at least a few pixels across however far
// away, so a coin reads as gold down the road. Drawn by the renderer; nothing to simulate.
#include "platform/objects/component.h"
#include "platform/objects/math.h"

namespace rr {

class Glint : public Component {
 public:
  Color color{1, 0.84f, 0.3f, 1};
  float size = 1.6f;      // metres across the star at full flash
  float minPixels = 7;    // the halo is never drawn smaller
  float halo = 0.35f;     // the halo's strength between flashes
  float sharpness = 30;   // how briefly the face's flash lasts as it turns
  Vector3 face{0, 0, 1};  // the shiny face's normal, in the object's space (both sides shine)
};

}  // namespace rr
