#include "platform/render/view_pan.h"

#include <algorithm>

#include "platform/objects/object.h"
#include "platform/objects/object_lookup.h"
#include "platform/objects/scene_object.h"
#include "platform/objects/scenes.h"
#include "platform/render/camera.h"
#include "platform/services/time.h"

namespace rr {
namespace {

constexpr float kWidest = 0.85f;     // the farthest to one side a source is placed
constexpr float kNearMetres = 2.0f;  // closer than this a source drifts to the centre
constexpr long kRecheckFrames = 30;

struct Cached {
  long frame = -1;  // when it was last looked for
  const Scene* scene = nullptr;
  bool found = false;  // a camera was found then (it may have gone since)
  Ref<Camera> camera;
};
Cached& Cache() {
  static Cached cached;
  return cached;
}

Camera* FindViewCamera() {
  Camera* best = nullptr;
  for (Camera* c : FindAll<Camera>())
    if (c->enabled() && (!best || c->priority > best->priority)) best = c;
  return best;
}

}  // namespace

const Camera* ViewCamera() {
  Cached& cache = Cache();
  const Camera* camera = cache.camera.get();
  const Scene* scene = Scenes::Available() ? &Scenes::Running() : nullptr;
  // A search of the scene's objects costs as much as the rest of a race frame, so the camera
  // found is kept while it stays: looked for again when it goes or is switched off, in another
  // scene, and every kRecheckFrames frames in case another one took over meanwhile.
  const bool lost = cache.found && (!camera || !camera->enabled());
  const long frame = Time::FrameNumber();
  if (cache.scene != scene || lost || frame < cache.frame ||
      frame - cache.frame >= kRecheckFrames) {
    cache.frame = frame;
    cache.scene = scene;
    cache.camera = FindViewCamera();
    cache.found = cache.camera.get() != nullptr;
  }
  return cache.camera.get();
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
