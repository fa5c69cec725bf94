#include "platform/render/view_pan.h"

#include <algorithm>

#include "platform/objects/scene_object.h"
#include "platform/render/camera.h"

namespace rr {
namespace {

constexpr float kWidest = 0.85f;     // the farthest to one side a source is placed
constexpr float kNearMetres = 2.0f;  // closer than this a source drifts to the centre

}  // namespace

const Camera* ViewCamera() {
  return Camera::Drawing();
}

float PanFromView(const Vector3& world) {
  const Camera* camera = ViewCamera();
  if (!camera) return 0;
  const Transform& view = camera->transform();
  const Vector3 offset = world - view.position();
  const Vector3 right = view.rotation() * Vector3{1, 0, 0};
  const float across = Dot(offset, right);
  return std::clamp(across / std::max(offset.Length(), kNearMetres), -1.0f, 1.0f) * kWidest;
}

}  // namespace rr
