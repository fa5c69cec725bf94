#pragma once
// The heavy part of a level, its meshes and the triangles of its static colliders, made when the
// level is first shown rather than when the scene loads: a race scene holds every level of its
// theme but races only one of them. The track builder creates the parts' objects at load (with
// their renderers and colliders still empty) and lists them here.
//
// A scene being loaded can have the raced level's parts preloaded, off the main thread
// (Prepare): the level then only hands them out when it is shown.
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "content/track/level_data.h"
#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/physics/colliders.h"
#include "platform/render/mesh.h"
#include "platform/services/work_beside.h"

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
  // The part objects a level gets from the track builder, in the order it creates them, and
  // whether each has a mesh collider.
  struct PartSpec {
    Part part;
    bool meshCollider;
  };
  static std::vector<PartSpec> PartsOf(const Level& level);

  // What the parts are made of: the drawn mesh and, for those that collide, the collider's
  // triangles. Made from the level's data alone, on any thread, and shared read-only.
  struct Made {
    std::shared_ptr<const Mesh> drawn;
    bool collides = true;
    std::vector<Vector3> solidVertices;
    std::vector<int> solidIndices;
  };
  using Parts = std::map<Part, Made>;

  // Makes the parts of PartsOf(level) ahead for the next Build of a LevelTrack with this level
  // and theme, and the physics world's static batch of their colliders (the level at the
  // origin). Any thread; the last two levels preloaded are kept.
  static void Prepare(std::shared_ptr<const Level> level, std::shared_ptr<const Theme> theme);
  // The same in steps of a slice each (parts, merged drawing, colliders' search tree and edge
  // data), for work done between frames; the level and theme are taken from `source` in the
  // first step, and the parts are listed for Build once the last is done.
  using Source =
      std::function<std::pair<std::shared_ptr<const Level>, std::shared_ptr<const Theme>>()>;
  static WorkSteps PrepareInSteps(Source source);

  std::shared_ptr<const Level> level;
  std::shared_ptr<const Theme> theme;
  std::vector<Slot> slots;

  void OnCreate() override { Build(); }
  // Makes every part's mesh and collider (or takes those preloaded); does nothing the second
  // time.
  void Build();
  bool built() const { return built_; }

 private:
  bool built_ = false;
};

}  // namespace rr::level
