/*
 * Keeps the list of live cameras in the facility state: activation appends a camera, deactivation
 * takes it out, and choosing the one to draw from only reads that list.
 */
#include "platform/render/camera.h"

#include <algorithm>

#include "platform/internal/facility_state.h"

namespace rr {
namespace {

struct LiveCameras {
  std::vector<Ref<Camera>> cameras;
};

}  // namespace

const std::vector<Ref<Camera>>& Camera::Live() {
  return internal::StateOf<LiveCameras>().cameras;
}

Camera* Camera::Drawing() {
  Camera* best = nullptr;
  for (const Ref<Camera>& ref : Live())
    if (Camera* c = ref.get(); c && c->enabled() && (!best || c->priority > best->priority))
      best = c;
  return best;
}

void Camera::OnActivate() {
  auto& cameras = internal::StateOf<LiveCameras>().cameras;
  // Taking itself out first keeps a camera from being listed twice; emptied references go too.
  std::erase_if(cameras, [&](const Ref<Camera>& c) { return !c || c == this; });
  cameras.emplace_back(this);
}

void Camera::OnDeactivate() {
  auto& cameras = internal::StateOf<LiveCameras>().cameras;
  std::erase_if(cameras, [&](const Ref<Camera>& c) { return !c || c.get() == this; });
}

}  // namespace rr
