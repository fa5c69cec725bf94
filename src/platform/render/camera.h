#pragma once
// A camera in the scene: the renderer draws from the active camera with the highest priority,
// clearing to the sky colour and fading distant surfaces into the fog.
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/math.h"
#include "platform/objects/object.h"

namespace rr {

class Camera : public Component {
 public:
  float verticalFov = 60;  // vertical, degrees
  float priority = 0;      // the live camera with the highest is drawn from
  float nearPlane = 0.3f, farPlane = 2000;
  Color skyColor{0.53f, 0.72f, 0.92f, 1};
  bool fog = true;
  Color fogColor{0.7f, 0.8f, 0.9f, 1};
  float fogStart = 120, fogEnd = 900;  // metres from the camera

  // The cameras that are live (enabled, on an active object of a running scene), in the order
  // they went live; kept as they go live and stop, so finding the one drawn from needs no scene
  // search. A camera removed without stopping first reads empty.
  static const std::vector<Ref<Camera>>& Live();
  // The live camera with the highest priority (the first of equals), or null.
  static Camera* Drawing();

  void OnActivate() override;
  void OnDeactivate() override;
};

}  // namespace rr
