#include "scenes/level/level_track.h"

#include <map>

#include "scenes/level/track_mesh.h"

namespace rr::level {
namespace {

struct Made {
  Mesh drawn;
  Mesh solid;  // empty: collide with the drawn mesh
  bool collides = true;
  Mesh coarse;  // the drawn mesh's look from far away, if it has one
};

}  // namespace

void LevelTrack::Build() {
  if (built_ || !level || !theme) return;
  built_ = true;
  const TrackGeometry track(*level);
  const float groundY = GroundHeight(track, level->arenaSize <= 0);

  std::map<Part, Made> made;
  auto want = [&](Part p) {
    for (const Slot& s : slots)
      if (s.part == p) return true;
    return false;
  };
  if (want(Part::Ground)) {
    Made& g = made[Part::Ground];
    g.collides = false;  // the ground's box collider is set at load
    if (level->arenaSize > 0) {
      AddArena(g.drawn, made[Part::Fence].drawn, level->arenaSize, groundY, *theme);
    } else {
      Vector3 centre, size;
      AddGround(g.drawn, track, groundY, kGroundMargin, theme->ground, centre, size);
    }
  }
  if (want(Part::Road) || want(Part::Barriers) || want(Part::Pillars)) {
    TrackMeshes meshes = BuildTrackMeshes(track, *theme, groundY);
    made[Part::Road] = {std::move(meshes.road), std::move(meshes.surface), true, {}};
    made[Part::Barriers] = {std::move(meshes.barriers), std::move(meshes.walls), true, {}};
    made[Part::Pillars].drawn = std::move(meshes.supports);
  }
  for (const Ramp& r : level->ramps) AddRamp(made[Part::Ramps].drawn, track, r, theme->ramp);
  for (const StuntPiece& p : level->stunts)
    AddStuntPiece(made[Part::Ramps].drawn, track, p, *theme);
  for (const Obstacle& o : level->obstacles)
    AddObstacle(made[Part::Obstacles].drawn, track, o, theme->obstacle);
  if (want(Part::Scenery)) {
    AddScenery(made[Part::Scenery].drawn, track, *level, *theme, groundY,
               &made[Part::Scenery].coarse);
    made[Part::Scenery].collides = false;
  }
  if (level->finishStation >= 0 && want(Part::FinishBanner)) {
    AddFinishBanner(made[Part::FinishBanner].drawn, track, level->finishStation);
    made[Part::FinishBanner].collides = false;
  }

  for (Slot& slot : slots) {
    auto it = made.find(slot.part);
    if (it == made.end()) continue;
    Made& m = it->second;
    MeshShape* collider = slot.collider.get();
    if (collider && m.collides) {
      const Mesh& solid = m.solid.indices.empty() ? m.drawn : m.solid;
      collider->SetMesh(solid.positions, ColliderIndices(solid));
    }
    if (MeshDrawer* renderer = slot.renderer.get()) {
      auto drawn = std::make_shared<Mesh>(std::move(m.drawn));
      if (!m.coarse.indices.empty()) {
        drawn->coarse = std::make_shared<const Mesh>(std::move(m.coarse));
        drawn->coarseFrom = kCoarseSceneryFrom;
      }
      renderer->mesh = std::move(drawn);
      renderer->material.doubleSided = false;  // MeshBuilder winds every face outward
    }
  }
}

}  // namespace rr::level
