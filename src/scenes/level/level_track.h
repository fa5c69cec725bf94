#pragma once
// The heavy part of a level, its meshes and the triangles of its static colliders, made when the
// level is first shown rather than when the scene loads: a race scene holds every level of its
// theme but races only one of them. The track builder creates the parts' objects at load (with
// their renderers and colliders still empty) and lists them here.
#include <memory>
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/physics/colliders.h"
#include "platform/render/mesh.h"
#include "scenes/level/level_data.h"

namespace rr::level {

class LevelTrack : public Component {
 public:
  enum class Part {
    Ground,
    Road,
    Barriers,
    Pillars,
    Ramps,
    Obstacles,
    Scenery,
    FinishBanner,
    Fence
  };
  struct Slot {
    Part part;
    Ref<MeshDrawer> renderer;
    Ref<MeshShape> collider;  // may be empty: drawn only
  };

  std::shared_ptr<const Level> level;
  std::shared_ptr<const Theme> theme;
  std::vector<Slot> slots;

  void OnCreate() override { Build(); }
  // Makes every part's mesh and collider; does nothing the second time.
  void Build();
  bool built() const { return built_; }

 private:
  bool built_ = false;
};

}  // namespace rr::level
