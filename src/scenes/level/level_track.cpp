#include "scenes/level/level_track.h"

#include <algorithm>
#include <deque>
#include <future>
#include <mutex>
#include <utility>

#include "content/track/track_mesh.h"
#include "platform/physics/physics_world.h"
#include "platform/render/static_batch.h"
#include "platform/services/work_beside.h"

namespace rr::level {
namespace {

using Part = LevelTrack::Part;

// Every part is drawn in its vertex colours, and MeshBuilder winds every face outward.
Material PartMaterial() {
  Material m;
  m.doubleSided = false;
  return m;
}

struct Pieces {
  Mesh drawn;
  Mesh solid;  // empty: collide with the drawn mesh
  bool collides = true;
  Mesh coarse;  // the drawn mesh's look from far away, if it has one
  float coarseFrom = kCoarseSceneryFrom;
  Mesh far;  // the coarse level of detail's own look from farther still, if it has one
};

template <class Want>
LevelTrack::Parts MakeParts(const Level& level, const Theme& theme, Want want) {
  const TrackGeometry track(level);
  const float groundY = GroundHeight(track, level.arenaSize <= 0);

  std::map<Part, Pieces> made;
  if (want(Part::Ground)) {
    Pieces& g = made[Part::Ground];
    g.collides = false;  // the ground's box collider is set at load
    if (level.arenaSize > 0) {
      AddArena(g.drawn, made[Part::Fence].drawn, level.arenaSize, groundY, theme);
    } else {
      Vector3 centre, size;
      AddGround(g.drawn, track, groundY, kGroundMargin, theme.ground, centre, size);
    }
  }
  if (want(Part::Road) || want(Part::Barriers) || want(Part::Pillars)) {
    TrackMeshes meshes = BuildTrackMeshes(track, theme, groundY);
    made[Part::Road] = {std::move(meshes.road),       std::move(meshes.surface), true,
                        std::move(meshes.roadCoarse), kCoarseTrackFrom,          {}};
    made[Part::Barriers] = {std::move(meshes.barriers),       std::move(meshes.walls), true,
                            std::move(meshes.barriersCoarse), kCoarseTrackFrom,        {}};
    made[Part::Pillars].drawn = std::move(meshes.supports);
  }
  for (const Ramp& r : level.ramps) AddRamp(made[Part::Ramps].drawn, track, r, theme.ramp);
  for (const StuntPiece& p : level.stunts) AddStuntPiece(made[Part::Ramps].drawn, track, p, theme);
  for (const Obstacle& o : level.obstacles)
    AddObstacle(made[Part::Obstacles].drawn, track, o, theme.obstacle);
  if (want(Part::Scenery)) {
    AddScenery(made[Part::Scenery].drawn, track, level, theme, groundY, &made[Part::Scenery].coarse,
               &made[Part::Scenery].far);
    made[Part::Scenery].collides = false;
  }
  if (level.finishStation >= 0 && want(Part::FinishBanner)) {
    AddFinishBanner(made[Part::FinishBanner].drawn, track, level.finishStation);
    made[Part::FinishBanner].collides = false;
  }

  LevelTrack::Parts parts;
  for (auto& [part, m] : made) {
    LevelTrack::Made& out = parts[part];
    out.collides = m.collides;
    if (m.collides) {
      const Mesh& solid = m.solid.indices.empty() ? m.drawn : m.solid;
      out.solidVertices = solid.positions;
      out.solidIndices = ColliderIndices(solid);
    }
    auto drawn = std::make_shared<Mesh>(std::move(m.drawn));
    if (!m.coarse.indices.empty()) {
      auto coarse = std::make_shared<Mesh>(std::move(m.coarse));
      if (!m.far.indices.empty()) {
        coarse->coarse = std::make_shared<const Mesh>(std::move(m.far));
        coarse->coarseFrom = kFarSceneryFrom;
      }
      drawn->coarse = std::move(coarse);
      drawn->coarseFrom = m.coarseFrom;
    }
    out.drawn = std::move(drawn);
  }
  return parts;
}

// Parts preloaded (or being made), by the level and theme they are made from.
struct Preload {
  std::shared_ptr<const Level> level;
  std::shared_ptr<const Theme> theme;
  std::shared_future<std::shared_ptr<const LevelTrack::Parts>> parts;
};
std::mutex preloadMutex;
std::deque<Preload>& Preloaded() {
  static std::deque<Preload> kept;
  return kept;
}
constexpr std::size_t kKeptPreloads = 2;

std::shared_future<std::shared_ptr<const LevelTrack::Parts>> FindPreloadLocked(const Level* level,
                                                                               const Theme* theme) {
  for (const Preload& a : Preloaded())
    if (a.level.get() == level && a.theme.get() == theme) return a.parts;
  return {};
}

// Those preloaded, waiting for them if they are still being made; null if none are.
std::shared_ptr<const LevelTrack::Parts> FindPreload(const Level* level, const Theme* theme) {
  std::shared_future<std::shared_ptr<const LevelTrack::Parts>> parts;
  {
    std::lock_guard lock(preloadMutex);
    parts = FindPreloadLocked(level, theme);
  }
  return parts.valid() ? parts.get() : nullptr;
}

}  // namespace

std::vector<LevelTrack::PartSpec> LevelTrack::PartsOf(const Level& level) {
  std::vector<PartSpec> parts{{Part::Ground, false}};
  if (level.arenaSize > 0) parts.push_back({Part::Fence, true});
  parts.push_back({Part::Road, true});
  parts.push_back({Part::Barriers, true});
  if (std::any_of(level.track.begin(), level.track.end(),
                  [](const TrackPoint& p) { return p.bridge; }))
    parts.push_back({Part::Pillars, true});
  if (!level.ramps.empty() || !level.stunts.empty()) parts.push_back({Part::Ramps, true});
  if (!level.obstacles.empty()) parts.push_back({Part::Obstacles, true});
  parts.push_back({Part::Scenery, false});
  if (level.finishStation >= 0) parts.push_back({Part::FinishBanner, false});
  return parts;
}

namespace {

bool Lists(const std::vector<LevelTrack::PartSpec>& specs, Part p) {
  return std::any_of(specs.begin(), specs.end(),
                     [p](const LevelTrack::PartSpec& s) { return s.part == p; });
}

// The level's colliders, as they join the world: in the order of its parts, at the origin.
std::vector<PhysicsWorld::StaticMesh> ColliderBatch(const std::vector<LevelTrack::PartSpec>& specs,
                                                    const LevelTrack::Parts& parts) {
  std::vector<PhysicsWorld::StaticMesh> batch;
  for (const LevelTrack::PartSpec& spec : specs) {
    auto it = parts.find(spec.part);
    if (!spec.meshCollider || it == parts.end() || !it->second.collides) continue;
    batch.push_back({&it->second.solidVertices, &it->second.solidIndices, {}, Quaternion{}});
  }
  return batch;
}

// The parts' drawn meshes merged for the renderer. The ground goes last: it lies under
// everything else, so most of it is hidden by what is drawn before it.
std::vector<StaticBatch::Member> DrawnBatch(const std::vector<LevelTrack::PartSpec>& specs,
                                            const LevelTrack::Parts& parts) {
  std::vector<StaticBatch::Member> drawn;
  for (const LevelTrack::PartSpec& spec : specs)
    if (auto it = parts.find(spec.part); it != parts.end() && it->second.drawn)
      drawn.push_back({it->second.drawn, it->second.drawn->revision, PartMaterial(), {}});
  std::stable_partition(drawn.begin(), drawn.end(), [&](const StaticBatch::Member& m) {
    auto ground = parts.find(Part::Ground);
    return ground == parts.end() || m.mesh != ground->second.drawn;
  });
  return drawn;
}

}  // namespace

void LevelTrack::Prepare(std::shared_ptr<const Level> level, std::shared_ptr<const Theme> theme) {
  if (!level || !theme) return;
  std::promise<std::shared_ptr<const Parts>> making;
  {
    std::lock_guard lock(preloadMutex);
    if (FindPreloadLocked(level.get(), theme.get()).valid()) return;  // made or being made
    Preloaded().push_front({level, theme, making.get_future().share()});
    if (Preloaded().size() > kKeptPreloads) Preloaded().pop_back();
  }
  const std::vector<PartSpec> specs = PartsOf(*level);
  auto parts = std::make_shared<const Parts>(
      MakeParts(*level, *theme, [&](Part p) { return Lists(specs, p); }));
  // The parts are handed out as soon as the colliders' batch is listed: a world that batches
  // them before it is made waits for it there, while the level is built meanwhile. The drawn
  // meshes are merged beside the colliders' search tree.
  auto merging = std::async(kBesideLaunch, [drawn = DrawnBatch(specs, *parts)]() mutable {
    StaticBatch::Prepare(drawn);
  });
  PhysicsWorld::PrepareStaticBatch(ColliderBatch(specs, *parts), [&] { making.set_value(parts); });
  merging.get();
}

WorkSteps LevelTrack::PrepareInSteps(Source source) {
  struct Making {
    std::shared_ptr<const Level> level;
    std::shared_ptr<const Theme> theme;
    std::vector<PartSpec> specs;
    std::shared_ptr<const Parts> parts;
  };
  auto m = std::make_shared<Making>();
  WorkSteps steps{[m, source = std::move(source)] {
                    auto [level, theme] = source();
                    if (!level || !theme || FindPreload(level.get(), theme.get())) return;
                    m->level = std::move(level);
                    m->theme = std::move(theme);
                    m->specs = PartsOf(*m->level);
                    m->parts = std::make_shared<const Parts>(MakeParts(
                        *m->level, *m->theme, [&](Part p) { return Lists(m->specs, p); }));
                  },
                  [m] {
                    if (m->parts) StaticBatch::Prepare(DrawnBatch(m->specs, *m->parts));
                  }};
  // The colliders' batch, in steps of its own.
  for (auto& step : PhysicsWorld::PrepareStaticBatchInSteps([m] {
         return m->parts ? ColliderBatch(m->specs, *m->parts)
                         : std::vector<PhysicsWorld::StaticMesh>{};
       }))
    steps.push_back(std::move(step));
  steps.push_back([m] {
    if (!m->parts) return;
    // Listed only once made: nothing runs beside these steps that could wait for it.
    std::promise<std::shared_ptr<const Parts>> made;
    made.set_value(m->parts);
    std::lock_guard lock(preloadMutex);
    if (FindPreloadLocked(m->level.get(), m->theme.get()).valid()) return;
    Preloaded().push_front({m->level, m->theme, made.get_future().share()});
    if (Preloaded().size() > kKeptPreloads) Preloaded().pop_back();
  });
  return steps;
}

void LevelTrack::Build() {
  if (built_ || !level || !theme) return;
  built_ = true;
  auto want = [&](Part p) {
    for (const Slot& s : slots)
      if (s.part == p) return true;
    return false;
  };
  // Preloaded for the parts the track builder gives a level: these slots, or fewer.
  std::shared_ptr<const Parts> ahead = FindPreload(level.get(), theme.get());
  if (ahead) {
    const std::vector<PartSpec> specs = PartsOf(*level);
    for (const Slot& s : slots)
      if (std::none_of(specs.begin(), specs.end(),
                       [&](const PartSpec& spec) { return spec.part == s.part; }))
        ahead = nullptr;
  }
  Parts own;
  if (!ahead) own = MakeParts(*level, *theme, want);
  const Parts& parts = ahead ? *ahead : own;

  for (Slot& slot : slots) {
    auto it = parts.find(slot.part);
    if (it == parts.end()) continue;
    const Made& m = it->second;
    MeshShape* collider = slot.collider.get();
    if (collider && m.collides) collider->SetMesh(m.solidVertices, m.solidIndices);
    if (MeshDrawer* renderer = slot.renderer.get()) {
      renderer->mesh = m.drawn;
      renderer->material = PartMaterial();
      renderer->staticScenery = true;
    }
  }
}

}  // namespace rr::level
