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

// The members that were merged, each with its GPU copies in world space.
struct Drawn {
  Mesh fine, coarse;
  bool hasCoarse = false;
};

void FillLook(StaticBatch::Look& look, const std::vector<std::uint32_t>& memberIds,
              const std::vector<Drawn>& drawn, const std::vector<StaticBatch::Member>& members) {
  bool any = false;
  for (std::uint32_t id : memberIds)
    for (const Mesh* m : {&drawn[id].fine, &drawn[id].coarse})
      for (const Vector3& p : m->positions) {
        if (!any) look.lo = look.hi = p, any = true;
        Grow(look.lo, look.hi, p);
      }
  const Vector3 extent = look.hi - look.lo;
  Grid grid;
  grid.origin = look.lo;
  grid.cell = std::max(kAreaCell, std::max(extent.x, extent.z) / kMaxAreaCells);
  grid.columns = std::max(1, static_cast<int>(extent.x / grid.cell) + 1);

  // Every triangle as (kind, area, member, triangle): first the runs of the members without a
  // coarse look, area by area, then the detailed runs of those with one, then their coarse runs.
  // The areas in view of one look then make long stretches of indices, drawn in few calls.
  struct Entry {
    int kind, cell;
    std::uint32_t member, base, triangle;
    const Mesh* mesh;
  };
  std::vector<Entry> entries;
  for (std::uint32_t id : memberIds) {
    const Drawn& d = drawn[id];
    const auto base = static_cast<std::uint32_t>(look.vertices.size());
    const auto coarseBase = base + static_cast<std::uint32_t>(d.fine.positions.size());
    for (const Mesh* m : {&d.fine, &d.coarse})
      for (std::size_t i = 0; i < m->positions.size(); ++i) {
        const Vector3& p = m->positions[i];
        const Vector3& n = m->normals[i];
        const Vector2 uv = m->uvs.empty() ? Vector2{} : m->uvs[i];
        const Color c = m->colors.empty() ? Color::White() : m->colors[i];
        look.vertices.push_back(
            {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv.x, uv.y}, {c.r, c.g, c.b, c.a}});
      }
    const std::vector<int> cells = TriangleCells(d.fine, grid);
    for (std::uint32_t t = 0; t < cells.size(); ++t)
      entries.push_back({d.hasCoarse ? 1 : 0, cells[t], id, base, t, &d.fine});
    if (d.hasCoarse) {
      const std::vector<int> coarseCells = TriangleCells(d.coarse, grid);
      for (std::uint32_t t = 0; t < coarseCells.size(); ++t)
        entries.push_back({2, coarseCells[t], id, coarseBase, t, &d.coarse});
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.kind, a.cell, a.member) < std::tie(b.kind, b.cell, b.member);
  });

  struct Made {
    int cell;
    StaticBatch::Run run;
    Vector3 lo, hi;
  };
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
      run.coarse = e.kind == 2;
      run.hasCoarse = e.kind == 1;
      run.coarseFrom = members[e.member].mesh->coarseFrom;
      made.push_back({e.cell, run, p, p});
    }
    Made& m = made.back();
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t index = e.mesh->indices[e.triangle * 3 + static_cast<std::size_t>(k)];
      Grow(m.lo, m.hi, e.mesh->positions[index]);
      look.indices.push_back(e.base + index);
    }
    m.run.count += 3;
  }
  // The runs listed area by area, each area with the bounds of all its runs.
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
    ++area.runCount;
  }
  // A detailed run of a member whose coarse look has nothing in this area is drawn at every
  // distance.
  for (const StaticBatch::Area& area : look.areas)
    for (std::uint32_t r = area.firstRun; r < area.firstRun + area.runCount; ++r) {
      StaticBatch::Run& run = look.runs[r];
      if (!run.hasCoarse) continue;
      bool found = false;
      for (std::uint32_t o = area.firstRun; o < area.firstRun + area.runCount; ++o)
        found = found || (look.runs[o].coarse && look.runs[o].member == run.member);
      run.hasCoarse = found;
    }
}

struct Ahead {
  std::vector<StaticBatch::Member> members;
  std::shared_future<std::shared_ptr<const StaticBatch>> batch;
  bool taken = false;  // by Get, since it was last asked for
};
std::mutex aheadMutex;
std::deque<Ahead>& MadeAhead() {
  static std::deque<Ahead> kept;
  return kept;
}
constexpr std::size_t kKeptAhead = 2;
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
    drawn[i].fine = ToWorld(DrawnCopy(*m.mesh), m.world);
    if (const Mesh* coarse = m.mesh->coarse.get(); Drawable(coarse)) {
      drawn[i].coarse = ToWorld(DrawnCopy(*coarse), m.world);
      drawn[i].hasCoarse = true;
    }
  }
  for (std::size_t l = 0; l < batch->looks.size(); ++l)
    FillLook(batch->looks[l], lookMembers[l], drawn, batch->members);
  return batch;
}

void StaticBatch::Prepare(std::vector<Member> members) {
  if (!rendererStarted) return;
  std::promise<std::shared_ptr<const StaticBatch>> making;
  {
    std::lock_guard lock(aheadMutex);
    for (Ahead& a : MadeAhead())
      if (SameMembers(a.members, members)) {  // made or being made
        a.taken = false;
        return;
      }
    MadeAhead().push_front({members, making.get_future().share()});
    if (MadeAhead().size() > kKeptAhead) MadeAhead().pop_back();
  }
  making.set_value(Make(std::move(members)));
}

std::shared_ptr<const StaticBatch> StaticBatch::Get(const std::vector<Member>& members) {
  std::shared_future<std::shared_ptr<const StaticBatch>> ahead;
  {
    std::lock_guard lock(aheadMutex);
    for (Ahead& a : MadeAhead())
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
  std::lock_guard lock(aheadMutex);
  for (const Ahead& a : MadeAhead())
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
