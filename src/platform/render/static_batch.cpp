#include "platform/render/static_batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <mutex>
#include <tuple>

#include "platform/render/mesh_cells.h"
#include "platform/render/mesh_weld.h"

namespace rr {
namespace {

constexpr float kAreaCell = 64;      // metres; small enough to leave out what is out of view
constexpr float kMaxAreaCells = 40;  // along the longer side

struct Grid {
  Vector3 origin;
  float cell = 1;
  int columns = 1;
  int CellOf(const Vector3& p) const {
    const int cx = std::clamp(static_cast<int>((p.x - origin.x) / cell), 0, columns - 1);
    const int cz = std::max(0, static_cast<int>((p.z - origin.z) / cell));
    return cz * columns + cx;
  }
};

void Grow(Vector3& lo, Vector3& hi, const Vector3& p) {
  lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
  hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
}

// The mesh moved into world space. A mirroring pose turns the faces over: their corners are
// put back in counter-clockwise order (each piece keeps its first corner).
Mesh ToWorld(Mesh mesh, const Mat4& world) {
  if (world.m == Mat4{}.m) return mesh;
  const auto n = world.NormalMatrix();
  for (Vector3& p : mesh.positions) p = world.TransformPoint(p);
  for (Vector3& v : mesh.normals) {
    const Vector3 turned{n[0] * v.x + n[3] * v.y + n[6] * v.z, n[1] * v.x + n[4] * v.y + n[7] * v.z,
                         n[2] * v.x + n[5] * v.y + n[8] * v.z};
    const float length = turned.Length();
    v = length > 1e-9f ? turned * (1 / length) : Vector3::Up();
  }
  const float det =
      world.at(0, 0) * (world.at(1, 1) * world.at(2, 2) - world.at(1, 2) * world.at(2, 1)) -
      world.at(0, 1) * (world.at(1, 0) * world.at(2, 2) - world.at(1, 2) * world.at(2, 0)) +
      world.at(0, 2) * (world.at(1, 0) * world.at(2, 1) - world.at(1, 1) * world.at(2, 0));
  if (det < 0)
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
      std::swap(mesh.indices[t + 1], mesh.indices[t + 2]);
  return mesh;
}

bool Drawable(const Mesh* mesh) {
  return mesh && !mesh->positions.empty() && !mesh->indices.empty() && mesh->Valid();
}

// The members that were merged, each with its GPU copies in world space: the mesh itself, then
// its coarse levels of detail, each drawn from `from` metres on.
struct Drawn {
  std::vector<Mesh> looks;
  std::vector<float> from;
};

// A look's bounds over every member's meshes, and the grid of areas over them.
Grid AreasOf(StaticBatch::Look& look, const std::vector<std::uint32_t>& memberIds,
             const std::vector<Drawn>& drawn) {
  bool any = false;
  for (std::uint32_t id : memberIds)
    for (const Mesh& m : drawn[id].looks)
      for (const Vector3& p : m.positions) {
        if (!any) look.lo = look.hi = p, any = true;
        Grow(look.lo, look.hi, p);
      }
  const Vector3 extent = look.hi - look.lo;
  Grid grid;
  grid.origin = look.lo;
  grid.cell = std::max(kAreaCell, std::max(extent.x, extent.z) / kMaxAreaCells);
  grid.columns = std::max(1, static_cast<int>(extent.x / grid.cell) + 1);
  return grid;
}

// The floor under the rest, if one member is (the ground; what stands on it may reach a metre
// into it): it hides nothing of them from a camera above it, so its indices go last and what
// stands on it hides most of it before it is shaded.
std::vector<bool> FloorMembers(const std::vector<std::uint32_t>& memberIds,
                               const std::vector<Drawn>& drawn) {
  constexpr float kSunk = 1;
  std::vector<float> lowest(memberIds.size(), 1e30f);
  for (std::size_t i = 0; i < memberIds.size(); ++i)
    for (const Mesh& m : drawn[memberIds[i]].looks)
      for (const Vector3& p : m.positions) lowest[i] = std::min(lowest[i], p.y);
  std::vector<bool> under(memberIds.size());
  for (std::size_t i = 0; i < memberIds.size(); ++i) {
    constexpr float kFlat = 1e-3f;
    const Mesh& fine = drawn[memberIds[i]].looks.front();
    under[i] =
        std::all_of(fine.positions.begin(), fine.positions.end(),
                    [&](const Vector3& p) { return p.y <= lowest[i] + kFlat; }) &&
        std::all_of(fine.normals.begin(), fine.normals.end(),
                    [](const Vector3& n) { return n.y > 0.999f; }) &&
        std::all_of(lowest.begin(), lowest.end(), [&](float y) { return y >= lowest[i] - kSunk; });
  }
  return under;
}

// A triangle of a member's mesh, with where it goes among the look's indices.
struct Entry {
  bool floor;
  int kind, cell;
  std::uint32_t member, base, triangle;
  const Mesh* mesh;
  int level;
};

// Appends every member's vertices to the look and lists every triangle as (floor, kind, area,
// member, triangle): first the runs of the members with one level of detail, area by area, then
// the detailed runs of those with coarse ones, then each coarser level's, and the floor's last.
// The areas in view of one level then make long stretches of indices.
std::vector<Entry> SortedTriangles(StaticBatch::Look& look,
                                   const std::vector<std::uint32_t>& memberIds,
                                   const std::vector<Drawn>& drawn, const Grid& grid,
                                   const std::vector<bool>& under) {
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < memberIds.size(); ++i) {
    const std::uint32_t id = memberIds[i];
    const Drawn& d = drawn[id];
    auto base = static_cast<std::uint32_t>(look.vertices.size());
    for (std::size_t level = 0; level < d.looks.size(); ++level) {
      const Mesh& m = d.looks[level];
      for (std::size_t i = 0; i < m.positions.size(); ++i) {
        const Vector3& p = m.positions[i];
        const Vector3& n = m.normals[i];
        const Vector2 uv = m.uvs.empty() ? Vector2{} : m.uvs[i];
        const Color c = m.colors.empty() ? Color::White() : m.colors[i];
        look.vertices.push_back(
            {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv.x, uv.y}, {c.r, c.g, c.b, c.a}});
      }
      const std::vector<int> cells = TriangleCells(m, grid);
      const int kind = d.looks.size() > 1 ? 1 + static_cast<int>(level) : 0;
      for (std::uint32_t t = 0; t < cells.size(); ++t)
        entries.push_back({under[i], kind, cells[t], id, base, t, &m, static_cast<int>(level)});
      base += static_cast<std::uint32_t>(m.positions.size());
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.floor, a.kind, a.cell, a.member) <
           std::tie(b.floor, b.kind, b.cell, b.member);
  });
  return entries;
}

// A run of one member's triangles in one area at one level of detail, with its bounds.
struct Made {
  int cell;
  int level;
  StaticBatch::Run run;
  Vector3 lo, hi;
};

// The look's indices in the order of the sorted triangles, cut into runs.
std::vector<Made> MakeRuns(StaticBatch::Look& look, const std::vector<Entry>& entries) {
  std::vector<Made> made;
  look.indices.reserve(entries.size() * 3);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (i == 0 || entries[i - 1].kind != e.kind || entries[i - 1].cell != e.cell ||
        entries[i - 1].member != e.member) {
      const Vector3& p = e.mesh->positions[e.mesh->indices[e.triangle * 3]];
      StaticBatch::Run run;
      run.member = e.member;
      run.first = static_cast<std::uint32_t>(look.indices.size());
      run.floor = e.floor;
      made.push_back({e.cell, e.level, run, p, p});
    }
    Made& m = made.back();
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t index = e.mesh->indices[e.triangle * 3 + static_cast<std::size_t>(k)];
      Grow(m.lo, m.hi, e.mesh->positions[index]);
      look.indices.push_back(e.base + index);
    }
    m.run.count += 3;
  }
  return made;
}

// The distances each level of detail of a member is drawn at, area by area: from its own start
// to where the next level that has something in the area takes over.
void SetRunDistances(std::vector<Made>& made, const std::vector<Drawn>& drawn) {
  std::stable_sort(made.begin(), made.end(), [](const Made& a, const Made& b) {
    return std::tie(a.cell, a.run.member, a.level) < std::tie(b.cell, b.run.member, b.level);
  });
  for (std::size_t i = 0; i < made.size(); ++i) {
    const std::vector<float>& from = drawn[made[i].run.member].from;
    made[i].run.from = from[static_cast<std::size_t>(made[i].level)];
    if (i + 1 < made.size() && made[i + 1].cell == made[i].cell &&
        made[i + 1].run.member == made[i].run.member)
      made[i].run.to = from[static_cast<std::size_t>(made[i + 1].level)];
  }
}

// The runs listed area by area, each area with the bounds of all its runs.
void ListAreas(StaticBatch::Look& look, std::vector<Made>& made) {
  std::stable_sort(made.begin(), made.end(),
                   [](const Made& a, const Made& b) { return a.cell < b.cell; });
  for (std::size_t i = 0; i < made.size(); ++i) {
    if (i == 0 || made[i - 1].cell != made[i].cell)
      look.areas.push_back(
          {made[i].lo, made[i].hi, static_cast<std::uint32_t>(look.runs.size()), 0});
    StaticBatch::Area& area = look.areas.back();
    Grow(area.lo, area.hi, made[i].lo);
    Grow(area.lo, area.hi, made[i].hi);
    look.runs.push_back(made[i].run);
    look.runs.back().lo = made[i].lo;
    look.runs.back().hi = made[i].hi;
    ++area.runCount;
  }
}

void FillLook(StaticBatch::Look& look, const std::vector<std::uint32_t>& memberIds,
              const std::vector<Drawn>& drawn) {
  const Grid grid = AreasOf(look, memberIds, drawn);
  const std::vector<bool> under = FloorMembers(memberIds, drawn);
  const std::vector<Entry> entries = SortedTriangles(look, memberIds, drawn, grid, under);
  std::vector<Made> made = MakeRuns(look, entries);
  SetRunDistances(made, drawn);
  ListAreas(look, made);
}

struct Preload {
  std::vector<StaticBatch::Member> members;
  std::shared_future<std::shared_ptr<const StaticBatch>> batch;
  bool taken = false;  // by Get, since it was last asked for
};
std::mutex preloadMutex;
std::deque<Preload>& Preloaded() {
  static std::deque<Preload> kept;
  return kept;
}
constexpr std::size_t kKeptPreloads = 2;
std::atomic<bool> rendererStarted{false};
std::atomic<long> preparedTaken{0};

bool SameMembers(const std::vector<StaticBatch::Member>& a,
                 const std::vector<StaticBatch::Member>& b) {
  if (a.size() != b.size()) return false;
  std::vector<bool> used(b.size());
  for (const auto& m : a) {
    bool found = false;
    for (std::size_t i = 0; i < b.size() && !found; ++i)
      if (!used[i] && StaticBatch::SameMember(m, b[i])) used[i] = found = true;
    if (!found) return false;
  }
  return true;
}

}  // namespace

bool StaticBatch::Mergeable(const Member& member) {
  return !member.material.transparent && member.material.baseColor.a >= 0.999f &&
         Drawable(member.mesh.get());
}

bool StaticBatch::SameLook(const Material& a, const Material& b) {
  return a.texture == b.texture && a.baseColor == b.baseColor &&
         a.textureOffset == b.textureOffset && a.textureScale == b.textureScale && a.lit == b.lit &&
         a.transparent == b.transparent && a.doubleSided == b.doubleSided;
}

bool StaticBatch::SameMember(const Member& a, const Member& b) {
  return a.mesh == b.mesh && a.revision == b.revision && SameLook(a.material, b.material) &&
         a.world.m == b.world.m;
}

std::shared_ptr<const StaticBatch> StaticBatch::Make(std::vector<Member> members) {
  auto batch = std::make_shared<StaticBatch>();
  batch->members = std::move(members);
  std::vector<Drawn> drawn(batch->members.size());
  std::vector<std::vector<std::uint32_t>> lookMembers;
  for (std::uint32_t i = 0; i < batch->members.size(); ++i) {
    const Member& m = batch->members[i];
    if (!Mergeable(m)) continue;
    std::size_t look = 0;
    while (look < batch->looks.size() && !SameLook(batch->looks[look].material, m.material)) ++look;
    if (look == batch->looks.size()) {
      batch->looks.push_back({});
      batch->looks.back().material = m.material;
      lookMembers.emplace_back();
    }
    lookMembers[look].push_back(i);
    drawn[i].looks.push_back(ToWorld(DrawnCopy(*m.mesh), m.world));
    drawn[i].from.push_back(-1e30f);  // an area the camera is in is nearer than 0 m
    for (const Mesh* finer = m.mesh.get(); Drawable(finer->coarse.get());
         finer = finer->coarse.get()) {
      drawn[i].looks.push_back(ToWorld(DrawnCopy(*finer->coarse), m.world));
      drawn[i].from.push_back(std::max(drawn[i].from.back(), finer->coarseFrom));
    }
  }
  for (std::size_t l = 0; l < batch->looks.size(); ++l)
    FillLook(batch->looks[l], lookMembers[l], drawn);
  return batch;
}

void StaticBatch::Prepare(std::vector<Member> members) {
  if (!rendererStarted) return;
  std::promise<std::shared_ptr<const StaticBatch>> making;
  {
    std::lock_guard lock(preloadMutex);
    for (Preload& a : Preloaded())
      if (SameMembers(a.members, members)) {  // made or being made
        a.taken = false;
        return;
      }
    Preloaded().push_front({members, making.get_future().share()});
    if (Preloaded().size() > kKeptPreloads) Preloaded().pop_back();
  }
  making.set_value(Make(std::move(members)));
}

std::shared_ptr<const StaticBatch> StaticBatch::Get(const std::vector<Member>& members) {
  std::shared_future<std::shared_ptr<const StaticBatch>> ahead;
  {
    std::lock_guard lock(preloadMutex);
    for (Preload& a : Preloaded())
      if (SameMembers(a.members, members)) {
        ahead = a.batch;
        a.taken = true;
        break;
      }
  }
  if (!ahead.valid()) return Make(members);
  ++preparedTaken;
  return ahead.get();
}

std::shared_ptr<const StaticBatch> StaticBatch::Untaken() {
  std::lock_guard lock(preloadMutex);
  for (const Preload& a : Preloaded())
    if (!a.taken && a.batch.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
      return a.batch.get();
  return nullptr;
}

long StaticBatch::PreparedTaken() {
  return preparedTaken;
}

void StaticBatch::RendererStarted() {
  rendererStarted = true;
}

}  // namespace rr
