#pragma once
// Where a point of the world sits left or right of the picture: the camera the frame is drawn
// from (the enabled camera with the highest depth) is the listener's head, so sounds can be
// placed between the speakers as the player sees their source.
#include "platform/objects/math.h"

namespace rr {

class Camera;

// The camera the picture is drawn from, or null: the live cameras' highest (Camera::Drawing).
const Camera* ViewCamera();

// -1 far left .. 0 straight ahead (or behind, or no camera) .. 1 far right. A source right at
// the camera, or within a couple of metres of it, stays near the centre, and none goes quite
// to one speaker alone, as both ears hear every source.
float PanFromView(const Vector3& world);

}  // namespace rr
