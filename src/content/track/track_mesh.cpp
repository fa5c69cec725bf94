#include "content/track/track_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace rr::level {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kKerbWidth = 0.9f;
constexpr float kKerbHeight = 0.08f;
constexpr float kKerbLength = 4;  // one colour stripe
constexpr float kBarrierHeight = 1.1f;
constexpr float kBarrierThickness = 0.35f;
constexpr float kRailHeight = 1.2f;
constexpr float kDeckThickness = 0.8f;
constexpr float kWallHeight =
    4.5f;  // the barriers' colliders, above the kerb: above the chase camera too
constexpr float kPillarSpacing = 24;
// Lower than this above the ground, no camera gets under a barrier to see its underside.
constexpr float kSeenFromBelow = 1;

// Pines are green in every theme; the theme's second prop colour goes to roofs and trims.
constexpr Color kPineNeedles{0.16f, 0.38f, 0.2f, 1};

Color Shade(Color c, float f) {
  return {std::min(1.0f, c.r * f), std::min(1.0f, c.g * f), std::min(1.0f, c.b * f), c.a};
}

Vector3 Flat(Vector3 v) {
  return Normalized({v.x, 0, v.z});
}

Vector3 HeadingDirection(float degrees) {
  const float r = degrees * kPi / 180;
  return {std::sin(r), 0, std::cos(r)};
}

// Small deterministic generator for prop placement (same level, same scenery).
class Dice {
 public:
  explicit Dice(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
  float Uniform(float lo, float hi) { return lo + (hi - lo) * Next(); }

 private:
  float Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
  }
  std::uint64_t state_;
};

// The track's points in a coarse grid, to keep props off the road.
class Clearance {
 public:
  explicit Clearance(const TrackGeometry& track) {
    for (const TrackFrame& f : track.frames()) cells_[Key(f.centre)].push_back(&f);
  }
  // True when `at` is at least `clear` metres from the road's edge everywhere nearby.
  bool Clear(Vector3 at, float clear) const {
    const auto [cx, cz] = Cell(at);
    for (int dx = -2; dx <= 2; ++dx)
      for (int dz = -2; dz <= 2; ++dz) {
        auto it = cells_.find(Pack(cx + dx, cz + dz));
        if (it == cells_.end()) continue;
        for (const TrackFrame* f : it->second) {
          const Vector3 d{at.x - f->centre.x, 0, at.z - f->centre.z};
          if (d.Length() < f->width * 0.5f + clear) return false;
        }
      }
    return true;
  }

 private:
  static constexpr float kCell = 25;
  static std::pair<int, int> Cell(Vector3 p) {
    return {static_cast<int>(std::floor(p.x / kCell)), static_cast<int>(std::floor(p.z / kCell))};
  }
  static std::int64_t Pack(int x, int z) {
    return (static_cast<std::int64_t>(x) << 32) ^ static_cast<std::uint32_t>(z);
  }
  static std::int64_t Key(Vector3 p) {
    auto [x, z] = Cell(p);
    return Pack(x, z);
  }
  std::unordered_map<std::int64_t, std::vector<const TrackFrame*>> cells_;
};

struct Footprint {
  float reach;       // from the prop's base point toward the road (and around it)
  float halfLength;  // along the road
  float depth = 0;   // how far it runs back from its base point, away from the road
};

Footprint FootprintOf(PropKind kind, float scale) {
  switch (kind) {
    case PropKind::Rock:
      return {3 * scale, 0};
    case PropKind::Pine:
      return {2.6f * scale, 0};
    case PropKind::Wall:
      return {0.8f, 5};
    case PropKind::Tower:
      return {3.6f * scale, 0};
    case PropKind::Stand:  // the roof overhangs the front row; the rows run back 8 m
      return {1.5f, 12.5f * scale, 8};
    case PropKind::FloodLight:
      return {1.7f, 0};
    case PropKind::Block:
      return {11.5f, 0};  // up to 16 m square, turned with the road
    case PropKind::Lamp:
      return {0.8f, 0};
  }
  return {2, 0};
}

// How much of a prop is built: `Fine` near, `Coarse` from kCoarseSceneryFrom (round parts with
// fewer sides, no undersides of cones: from that far the camera never looks up at them), `Far`
// from kFarSceneryFrom, where a metre is about a pixel: the outline only, without the small parts
// on top. Every look starts with the same corner and takes the same numbers from `dice`.
enum class Detail { Fine, Coarse, Far };

// One prop of `kind` standing at `base`, turned to `heading`. Longer than most functions here:
// one short case per kind, kept in one switch so that the kinds' sizes and parts read side by side.
void AddProp(MeshBuilder& b, PropKind kind, Vector3 base, float heading, float scale,
             const Theme& t, Dice& dice, Detail detail = Detail::Fine) {
  const auto sides = [detail](int fine, int coarse, int far) {
    return detail == Detail::Fine ? fine : detail == Detail::Coarse ? coarse : far;
  };
  const bool far = detail == Detail::Far, closed = detail == Detail::Fine;
  const Vector3 fwd = HeadingDirection(heading);
  switch (kind) {
    case PropKind::Rock: {
      const Vector3 size{dice.Uniform(2, 4) * scale, dice.Uniform(1.2f, 3) * scale,
                         dice.Uniform(2, 4) * scale};
      b.UprightBox(base - Vector3::Up() * 0.3f, heading, size, Shade(t.propPrimary, 1));
      if (!far)
        b.UprightBox(base + Vector3{0, size.y - 0.4f, 0}, heading + 35,
                     {size.x * 0.7f, size.y * 0.5f, size.z * 0.7f}, Shade(t.propPrimary, 1.12f));
      break;
    }
    case PropKind::Pine: {
      // The trunk ends inside the lowest cone.
      b.Cylinder(base, 0.35f * scale, 2.5f * scale, sides(6, 4, 3), Shade(t.propPrimary, 0.7f),
                 false);
      for (int i = 0; i < 3; ++i) {
        const float y = (2 + i * 2.2f) * scale;
        b.Cone(base + Vector3{0, y, 0}, (2.6f - i * 0.7f) * scale, 3.2f * scale, sides(8, 5, 4),
               Shade(kPineNeedles, 1 - i * 0.08f), closed);
      }
      break;
    }
    case PropKind::Wall: {
      const Vector3 size{1.4f, 5 * scale, 10};
      b.UprightBox(base, heading, size, t.propPrimary);
      if (!far)  // the battlements: a metre each
        for (int i = -2; i <= 2; ++i)
          b.UprightBox(base + fwd * (i * 2.0f) + Vector3{0, size.y, 0}, heading, {1.4f, 1, 1},
                       Shade(t.propPrimary, 0.9f));
      break;
    }
    case PropKind::Tower: {
      const float h = 12 * scale;
      b.Cylinder(base, 3 * scale, h, sides(10, 6, 4), t.propPrimary, false);  // under the roof
      b.Cone(base + Vector3{0, h, 0}, 3.6f * scale, 5 * scale, sides(10, 6, 4), t.propSecondary,
             closed);
      break;
    }
    case PropKind::Stand: {
      // Rows rise away from the track: the lowest one stands at `base`.
      const Vector3 away = Normalized(Cross(Vector3::Up(), fwd));
      for (int step = 0; step < 5; ++step)
        b.UprightBox(base + away * (step * 1.6f), heading, {1.6f, 1.0f + step * 1.1f, 24 * scale},
                     Shade(step % 2 ? t.propPrimary : t.propSecondary, 1));
      b.UprightBox(base + away * 3.2f + Vector3{0, 8.5f, 0}, heading, {9, 0.4f, 25 * scale},
                   Shade(t.propSecondary, 0.8f));
      break;
    }
    case PropKind::FloodLight: {
      const float h = 16 * scale;
      b.Cylinder(base, 0.3f, h, sides(6, 4, 3), Shade(t.propPrimary, 0.8f),
                 false);  // under the lamp
      b.UprightBox(base + Vector3{0, h, 0}, heading, {0.8f, 1.6f, 3.2f}, Color{1, 1, 0.85f, 1});
      break;
    }
    case PropKind::Block: {
      const float h = dice.Uniform(10, 36) * scale;
      const Vector3 size{dice.Uniform(9, 16), h, dice.Uniform(9, 16)};
      b.UprightBox(base, heading, size, t.propPrimary);
      for (float y = 3; y < h - 1; y += 3.2f) {  // window bands
        const Vector3 band{size.x + 0.1f, 1.1f, size.z + 0.1f};
        if (far)  // their sides alone
          b.UprightWalls(base + Vector3{0, y, 0}, heading, band, t.propSecondary);
        else
          b.UprightBox(base + Vector3{0, y, 0}, heading, band, t.propSecondary);
      }
      break;
    }
    case PropKind::Lamp: {
      const float h = 6.5f * scale;
      if (far) {  // a pole a fraction of a pixel wide: nothing is drawn of it
        b.Marker(base + Vector3{0, 0, 0.15f});
        break;
      }
      b.Cylinder(base, 0.15f, h, sides(6, 4, 4), Shade(t.propPrimary, 0.8f),
                 false);  // into the lamp
      b.UprightBox(base + Vector3{0, h - 0.2f, 0}, heading, {0.5f, 0.3f, 1.4f},
                   Color{1, 0.95f, 0.7f, 1});
      break;
    }
  }
}

// True when a pillar under the bridge at `at` would stand on a stretch of road passing below.
bool OverRoad(const std::vector<TrackFrame>& frames, const TrackFrame& at) {
  for (const TrackFrame& f : frames) {
    if (std::fabs(f.station - at.station) < 40 || f.centre.y > at.centre.y - 3) continue;
    const float flat = Vector3{f.centre.x - at.centre.x, 0, f.centre.z - at.centre.z}.Length();
    if (flat < f.width * 0.5f + at.width * 0.3f + kKerbWidth + 2) return true;
  }
  return false;
}

}  // namespace

std::uint32_t MeshBuilder::Vertex(Vector3 p, Vector3 n, Color c) {
  mesh_.positions.push_back(p);
  mesh_.normals.push_back(n);
  mesh_.colors.push_back(c);
  return static_cast<std::uint32_t>(mesh_.positions.size() - 1);
}

void MeshBuilder::Triangle(Vector3 a, Vector3 b, Vector3 c, Vector3 outward, Color color) {
  Vector3 n = Normalized(Cross(b - a, c - a));
  if (Dot(n, outward) < 0) {
    std::swap(b, c);
    n = -n;
  }
  const auto i = Vertex(a, n, color);
  Vertex(b, n, color);
  Vertex(c, n, color);
  mesh_.indices.insert(mesh_.indices.end(), {i, i + 1, i + 2});
}

void MeshBuilder::Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 outward, Color color) {
  Vector3 n = Normalized(Cross(b - a, c - a));
  if (Dot(n, outward) < 0) {
    std::swap(b, d);
    n = -n;
  }
  const auto i = Vertex(a, n, color);
  Vertex(b, n, color);
  Vertex(c, n, color);
  Vertex(d, n, color);
  mesh_.indices.insert(mesh_.indices.end(), {i, i + 1, i + 2, i, i + 2, i + 3});
}

void MeshBuilder::Box(Vector3 c, Vector3 r, Vector3 u, Vector3 f, Vector3 h, Color color) {
  const Vector3 x = r * h.x, y = u * h.y, z = f * h.z;
  auto corner = [&](float sx, float sy, float sz) { return c + x * sx + y * sy + z * sz; };
  const Color top = Shade(color, 1.05f), side = Shade(color, 0.9f);
  Quad(corner(-1, 1, -1), corner(1, 1, -1), corner(1, 1, 1), corner(-1, 1, 1), u, top);
  Quad(corner(-1, -1, -1), corner(1, -1, -1), corner(1, -1, 1), corner(-1, -1, 1), -u, side);
  Quad(corner(1, -1, -1), corner(1, 1, -1), corner(1, 1, 1), corner(1, -1, 1), r, side);
  Quad(corner(-1, -1, -1), corner(-1, 1, -1), corner(-1, 1, 1), corner(-1, -1, 1), -r, side);
  Quad(corner(-1, -1, 1), corner(1, -1, 1), corner(1, 1, 1), corner(-1, 1, 1), f, color);
  Quad(corner(-1, -1, -1), corner(1, -1, -1), corner(1, 1, -1), corner(-1, 1, -1), -f, color);
}

void MeshBuilder::UprightBox(Vector3 base, float heading, Vector3 size, Color color) {
  const Vector3 f = HeadingDirection(heading);
  const Vector3 r = Cross(Vector3::Up(), f);
  Box(base + Vector3{0, size.y * 0.5f, 0}, r, Vector3::Up(), f, size * 0.5f, color);
}

void MeshBuilder::UprightWalls(Vector3 base, float heading, Vector3 size, Color color) {
  const Vector3 f = HeadingDirection(heading);
  const Vector3 r = Cross(Vector3::Up(), f);
  const Vector3 x = r * (size.x * 0.5f), z = f * (size.z * 0.5f), y{0, size.y, 0};
  const Color side = Shade(color, 0.9f);
  const auto wall = [&](Vector3 a, Vector3 b, Vector3 out, Color c) {
    Quad(a, b, b + y, a + y, out, c);
  };
  wall(base + x - z, base + x + z, r, side);
  wall(base - x - z, base - x + z, -r, side);
  wall(base - x + z, base + x + z, f, color);
  wall(base - x - z, base + x - z, -f, color);
}

void MeshBuilder::Marker(Vector3 at) {
  const auto i = Vertex(at, Vector3::Up(), Color::White());
  mesh_.indices.insert(mesh_.indices.end(), {i, i, i});
}

void MeshBuilder::Cylinder(Vector3 base, float radius, float height, int sides, Color color,
                           bool capped) {
  const Vector3 top = base + Vector3{0, height, 0};
  for (int i = 0; i < sides; ++i) {
    const float a0 = 2 * kPi * i / sides, a1 = 2 * kPi * (i + 1) / sides;
    const Vector3 d0{std::sin(a0), 0, std::cos(a0)}, d1{std::sin(a1), 0, std::cos(a1)};
    Quad(base + d0 * radius, base + d1 * radius, top + d1 * radius, top + d0 * radius,
         Normalized(d0 + d1), color);
    if (capped)
      Triangle(top, top + d1 * radius, top + d0 * radius, Vector3::Up(), Shade(color, 1.05f));
  }
}

void MeshBuilder::Cone(Vector3 base, float radius, float height, int sides, Color color,
                       bool closed) {
  const Vector3 tip = base + Vector3{0, height, 0};
  for (int i = 0; i < sides; ++i) {
    const float a0 = 2 * kPi * i / sides, a1 = 2 * kPi * (i + 1) / sides;
    const Vector3 d0{std::sin(a0), 0, std::cos(a0)}, d1{std::sin(a1), 0, std::cos(a1)};
    const Vector3 a = base + d0 * radius, b = base + d1 * radius;
    const Vector3 out = Normalized(d0 + d1) * height + Vector3::Up() * radius;
    Triangle(a, b, tip, out, Shade(color, i % 2 ? 0.92f : 1));
    if (closed) Triangle(base, b, a, -Vector3::Up(), Shade(color, 0.7f));
  }
}

float GroundHeight(const TrackGeometry& track, bool belowEdges) {
  float lowest = 1e30f;
  for (const TrackFrame& f : track.frames()) {
    lowest = std::min(lowest, f.centre.y);
    // A banked bend's low edge sits below its centre: the grass stays under it.
    if (belowEdges)
      for (float side : {-1.0f, 1.0f})
        lowest = std::min(lowest, (f.centre + f.right * (side * (f.width * 0.5f + kKerbWidth))).y);
  }
  return track.frames().empty() ? 0 : lowest - 0.25f;
}

namespace {

// The stretches the coarse level of detail of the track is made of: from how far away it is drawn,
// a stretch this long or turning this much stays within half a pixel of the track it stands for.
constexpr float kStretchLength = 24;
constexpr float kStretchTurnCos = 0.9962f;  // 5 degrees

// The last segment (i: from frames[i - 1] to frames[i]) of the stretch that starts with
// segment `first`: at most kStretchLength long, turning at most 5 degrees, all bridge or none.
std::size_t StretchEnd(const std::vector<TrackFrame>& frames, std::size_t first) {
  const TrackFrame& start = frames[first - 1];
  const bool bridge = start.bridge || frames[first].bridge;
  std::size_t last = first;
  while (last + 1 < frames.size()) {
    const TrackFrame& next = frames[last + 1];
    if (next.station - start.station > kStretchLength ||
        Dot(next.forward, start.forward) < kStretchTurnCos ||
        (frames[last].bridge || next.bridge) != bridge)
      break;
    ++last;
  }
  return last;
}

// The coarse road and barriers of the stretch from frame a to frame b (see TrackMeshes).
void AddCoarseStretch(MeshBuilder& road, MeshBuilder& barriers, const TrackFrame& a,
                      const TrackFrame& b, bool bridge, const Theme& theme, float groundY) {
  const float ha = a.width * 0.5f, hb = b.width * 0.5f;
  const Vector3 aL = a.centre - a.right * ha, aR = a.centre + a.right * ha;
  const Vector3 bL = b.centre - b.right * hb, bR = b.centre + b.right * hb;
  const Vector3 up = Normalized(a.up + b.up);
  // First the surface from the road's left edge, where the detailed piece starts too.
  road.Quad(aL, aR, bR, bL, up, theme.road);
  const Color kerb =
      bridge ? theme.barrier
             : Color{(theme.kerbA.r + theme.kerbB.r) * 0.5f, (theme.kerbA.g + theme.kerbB.g) * 0.5f,
                     (theme.kerbA.b + theme.kerbB.b) * 0.5f, 1};
  for (int side : {-1, 1}) {
    const Vector3 ea = side < 0 ? aL : aR, eb = side < 0 ? bL : bR;
    const Vector3 oa = ea + a.right * (side * kKerbWidth), ob = eb + b.right * (side * kKerbWidth);
    const Vector3 ka = a.up * kKerbHeight, kb = b.up * kKerbHeight;
    road.Quad(ea + ka, oa + ka, ob + kb, eb + kb, up, kerb);
    const float da = bridge ? a.centre.y - kDeckThickness : groundY;
    const float db = bridge ? b.centre.y - kDeckThickness : groundY;
    const Vector3 outA = Flat(a.right * static_cast<float>(side)),
                  outB = Flat(b.right * static_cast<float>(side));
    if (oa.y > da + 0.01f || ob.y > db + 0.01f)
      road.Quad(oa + ka, {oa.x, da, oa.z}, {ob.x, db, ob.z}, ob + kb, outA,
                Shade(theme.barrier, 0.6f));
    const float h = bridge ? kRailHeight : kBarrierHeight;
    const Vector3 ta = oa + Vector3{0, h, 0}, tb = ob + Vector3{0, h, 0};
    const Vector3 tA = outA * kBarrierThickness, tB = outB * kBarrierThickness;
    const Color wall = bridge ? Shade(theme.barrier, 1.1f) : theme.barrier;
    barriers.Quad(oa, ob, tb, ta, -outA, wall);
    barriers.Quad(ta, tb, tb + tB, ta + tA, Vector3::Up(), Shade(wall, 1.1f));
    barriers.Quad(oa + tA, ob + tB, tb + tB, ta + tA, outA, Shade(wall, 0.8f));
    if (bridge || oa.y > da + kSeenFromBelow || ob.y > db + kSeenFromBelow)
      road.Quad(oa, ob, ob + tB, oa + tA, -Vector3::Up(), Shade(theme.barrier, 0.6f));
  }
  if (bridge) {
    const Vector3 down{0, -kDeckThickness, 0};
    road.Quad(aL + down, aR + down, bR + down, bL + down, -Vector3::Up(),
              Shade(theme.barrier, 0.5f));
  }
}

}  // namespace

namespace {

// The builders of every mesh of the track, filled segment by segment.
struct TrackBuilders {
  explicit TrackBuilders(TrackMeshes& out)
      : road(out.road),
        surface(out.surface),
        barriers(out.barriers),
        supports(out.supports),
        walls(out.walls),
        roadCoarse(out.roadCoarse),
        barriersCoarse(out.barriersCoarse) {}
  MeshBuilder road, surface, barriers, supports, walls, roadCoarse, barriersCoarse;
};

// The segment from frame a to frame b, with its two edges' corners.
struct Segment {
  const TrackFrame& a;
  const TrackFrame& b;
  Vector3 aL, aR, bL, bR, up;
  bool bridge;
  bool first, last;  // the first or last segment of an open track
};

// The road's surface and its centre dashes, 3 m of every 6 m.
void AddRoad(TrackBuilders& m, const Segment& s, const Theme& theme) {
  m.road.Quad(s.aL, s.aR, s.bR, s.bL, s.up, theme.road);
  m.surface.Quad(s.aL, s.aR, s.bR, s.bL, s.up, theme.road);
  if (static_cast<int>(s.a.station / 3) % 2 == 0) {
    const Vector3 lift = s.up * 0.02f;
    m.road.Quad(s.a.centre - s.a.right * 0.15f + lift, s.a.centre + s.a.right * 0.15f + lift,
                s.b.centre + s.b.right * 0.15f + lift, s.b.centre - s.b.right * 0.15f + lift, s.up,
                theme.roadLine);
  }
}

// One edge of the segment (side -1 left, 1 right): the kerb, the side of the road down to the
// ground (or the bridge deck's edge), the barrier or railing and the wall the trucks meet.
void AddEdge(TrackBuilders& m, const Segment& s, int side, const Theme& theme, float groundY) {
  const TrackFrame& a = s.a;
  const TrackFrame& b = s.b;
  const bool bridge = s.bridge;
  const Color kerb = static_cast<int>(a.station / kKerbLength) % 2 ? theme.kerbA : theme.kerbB;
  const Vector3 ea = side < 0 ? s.aL : s.aR, eb = side < 0 ? s.bL : s.bR;
  const Vector3 oa = ea + a.right * (side * kKerbWidth), ob = eb + b.right * (side * kKerbWidth);
  const Vector3 ka = a.up * kKerbHeight, kb = b.up * kKerbHeight;
  // Kerb: a low raised strip along the edge.
  m.road.Quad(ea + ka, oa + ka, ob + kb, eb + kb, s.up, bridge ? theme.barrier : kerb);
  m.surface.Quad(ea + ka, oa + ka, ob + kb, eb + kb, s.up, kerb);
  m.road.Quad(ea, ea + ka, eb + kb, eb, -a.right * static_cast<float>(side), kerb);

  // The side of the road down to the ground, or the bridge deck's edge.
  const float da = bridge ? a.centre.y - kDeckThickness : groundY;
  const float db = bridge ? b.centre.y - kDeckThickness : groundY;
  const Vector3 sideOut = Flat(a.right * static_cast<float>(side));
  if (oa.y > da + 0.01f || ob.y > db + 0.01f)
    m.road.Quad(oa + ka, {oa.x, da, oa.z}, {ob.x, db, ob.z}, ob + kb, sideOut,
                Shade(theme.barrier, 0.6f));

  // Barrier (or railing on a bridge) standing on the kerb's outer edge.
  const float h = bridge ? kRailHeight : kBarrierHeight;
  const Vector3 ta = oa + Vector3{0, h, 0}, tb = ob + Vector3{0, h, 0};
  const Vector3 t = sideOut * kBarrierThickness;
  const Color wall = bridge ? Shade(theme.barrier, 1.1f) : theme.barrier;
  m.barriers.Quad(oa, ob, tb, ta, -sideOut, wall);
  m.barriers.Quad(ta, tb, tb + t, ta + t, Vector3::Up(), Shade(wall, 1.1f));
  m.barriers.Quad(oa + t, ob + t, tb + t, ta + t, sideOut, Shade(wall, 0.8f));
  const Vector3 wa = oa + Vector3{0, kWallHeight, 0}, wb = ob + Vector3{0, kWallHeight, 0};
  m.walls.Quad(oa - Vector3::Up(), ob - Vector3::Up(), wb, wa, -sideOut, wall);
  m.walls.Quad(wa, wb, wb + t, wa + t, Vector3::Up(), wall);
  m.walls.Quad(oa + t, ob + t, wb + t, wa + t, sideOut, wall);
  // Drawn only (the barrier's collider stays as it is): where the road stands above the
  // ground its barrier can be seen from below, and at the ends of an open track from the
  // front, so those sides are closed too; the renderer skips faces turned away.
  const bool raised = bridge || oa.y > da + kSeenFromBelow || ob.y > db + kSeenFromBelow;
  if (raised) m.road.Quad(oa, ob, ob + t, oa + t, -Vector3::Up(), Shade(theme.barrier, 0.6f));
  if (s.first || s.last) {
    const Vector3 o = s.first ? oa : ob, top = s.first ? ta : tb;
    for (MeshBuilder* builder : {&m.road, &m.roadCoarse})
      builder->Quad(o, o + t, top + t, top, s.first ? -a.forward : b.forward, wall);
  }
}

// The road's cross-section at an end of an open track, down to the ground (or the deck), and a
// wall across it.
void AddOpenEnd(TrackBuilders& m, const Segment& s, const Theme& theme, float groundY) {
  const TrackFrame& f = s.first ? s.a : s.b;
  const float h = f.width * 0.5f;
  const Vector3 eL = f.centre - f.right * h, eR = f.centre + f.right * h;
  const Vector3 oL = eL - f.right * kKerbWidth, oR = eR + f.right * kKerbWidth;
  const Vector3 lift{0, kWallHeight, 0};
  m.walls.Quad(oL - Vector3::Up(), oR - Vector3::Up(), oR + lift, oL + lift,
               s.first ? f.forward : -f.forward, theme.barrier);
  const Vector3 k = f.up * kKerbHeight;
  const float bottom = s.bridge ? f.centre.y - kDeckThickness : groundY;
  const auto down = [bottom](Vector3 p) { return Vector3{p.x, bottom, p.z}; };
  const Vector3 out = s.first ? -f.forward : f.forward;
  const Color end = Shade(theme.barrier, 0.6f);
  if (f.centre.y > bottom + 0.01f)
    for (MeshBuilder* builder : {&m.road, &m.roadCoarse}) {
      builder->Quad(oL + k, eL + k, down(eL), down(oL), out, end);
      builder->Quad(eL, eR, down(eR), down(eL), out, end);
      builder->Quad(eR + k, oR + k, down(oR), down(eR), out, end);
    }
}

// A bridge's underside, and a pillar every kPillarSpacing metres where it stands over no road.
void AddBridgeUnderside(TrackBuilders& m, const Segment& s, const std::vector<TrackFrame>& frames,
                        const Theme& theme, float groundY, float& nextPillar) {
  const TrackFrame& a = s.a;
  const Vector3 down{0, -kDeckThickness, 0};
  m.road.Quad(s.aL + down, s.aR + down, s.bR + down, s.bL + down, -Vector3::Up(),
              Shade(theme.barrier, 0.5f));
  if (a.station < nextPillar || OverRoad(frames, a)) return;
  nextPillar = a.station + kPillarSpacing;
  const float h = a.centre.y - kDeckThickness - groundY;
  if (h > 0.5f) {
    const Vector3 f = Flat(a.forward), r = Cross(Vector3::Up(), f);
    const Vector3 base{a.centre.x, groundY + h * 0.5f, a.centre.z};
    m.supports.Box(base, r, Vector3::Up(), f, {a.width * 0.3f, h * 0.5f, 0.9f},
                   Shade(theme.barrier, 0.75f));
  }
}

}  // namespace

TrackMeshes BuildTrackMeshes(const TrackGeometry& track, const Theme& theme, float groundY) {
  TrackMeshes out;
  TrackBuilders m(out);
  const auto& frames = track.frames();
  float nextPillar = 0;
  std::size_t stretchEnd = 0;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    const TrackFrame& a = frames[i - 1];
    const TrackFrame& b = frames[i];
    if (i > stretchEnd) {
      // A new stretch: a piece of each level of detail of the road and of the barriers.
      stretchEnd = StretchEnd(frames, i);
      for (Mesh* mesh : {&out.road, &out.roadCoarse, &out.barriers, &out.barriersCoarse})
        mesh->pieces.push_back(static_cast<std::uint32_t>(mesh->indices.size()));
      AddCoarseStretch(m.roadCoarse, m.barriersCoarse, a, frames[stretchEnd], a.bridge || b.bridge,
                       theme, groundY);
    }
    const float ha = a.width * 0.5f, hb = b.width * 0.5f;
    const Segment s{a,
                    b,
                    a.centre - a.right * ha,
                    a.centre + a.right * ha,
                    b.centre - b.right * hb,
                    b.centre + b.right * hb,
                    Normalized(a.up + b.up),
                    a.bridge || b.bridge,
                    !track.closed() && i == 1,
                    !track.closed() && i + 1 == frames.size()};
    AddRoad(m, s, theme);
    for (int side : {-1, 1}) AddEdge(m, s, side, theme, groundY);
    if (s.first || s.last) AddOpenEnd(m, s, theme, groundY);
    if (s.bridge) AddBridgeUnderside(m, s, frames, theme, groundY, nextPillar);
  }
  return out;
}

namespace {

// A wedge rising from `foot` along f to `height` at `length`, with a sheer back and warning
// stripes across its lip.
void Wedge(MeshBuilder& b, Vector3 foot, Vector3 f, Vector3 r, Vector3 u, float width, float length,
           float height, Color color) {
  const float hw = width * 0.5f;
  const Vector3 sink = -u * 0.05f;  // the foot sits just under the surface, so no lip
  const Vector3 fl = foot - r * hw + sink, fr = foot + r * hw + sink;
  const Vector3 bl = fl + f * length, br = fr + f * length;
  const Vector3 tl = bl + u * height, tr = br + u * height;
  b.Quad(fl, fr, tr, tl, u * length - f * height, color);
  b.Quad(bl, br, tr, tl, f, Shade(color, 0.7f));
  b.Triangle(fl, bl, tl, -r, Shade(color, 0.85f));
  b.Triangle(fr, tr, br, r, Shade(color, 0.85f));
  const Vector3 lift = u * 0.02f, back = f * -1.2f + u * (-1.2f * height / length);
  b.Quad(tl + back + lift, tr + back + lift, tr + lift, tl + lift, u, Color{0.1f, 0.1f, 0.1f, 1});
}

// A flat deck `height` high from `start` along f for `length`, its edges striped in the theme's
// kerb colours.
void Deck(MeshBuilder& b, Vector3 start, Vector3 f, Vector3 r, float width, float length,
          float height, const Theme& theme) {
  const Vector3 u = Vector3::Up();
  b.Box(start + f * (length * 0.5f) + u * (height * 0.5f - 0.05f), r, u, f,
        {width * 0.5f, height * 0.5f, length * 0.5f}, Shade(theme.ramp, 0.92f));
  const int stripes = std::max(2, static_cast<int>(width / 1.5f));
  for (int side = 0; side < 2; ++side) {
    const Vector3 edge = start + f * (side ? length - 0.6f : 0.0f) + u * (height + 0.01f);
    for (int i = 0; i < stripes; ++i) {
      const float a = -width * 0.5f + width * static_cast<float>(i) / stripes;
      const float z = width / stripes;
      b.Quad(edge + r * a, edge + r * (a + z), edge + r * (a + z) + f * 0.6f,
             edge + r * a + f * 0.6f, u, i % 2 ? theme.kerbB : theme.kerbA);
    }
  }
}

// A wall curving up from `foot` (rising along f) to 80 degrees at radius `radius`, closed at its
// sides, with a deck behind its top.
void QuarterPipe(MeshBuilder& b, Vector3 foot, Vector3 f, Vector3 r, float width, float radius,
                 const Theme& theme) {
  const Vector3 u = Vector3::Up();
  constexpr int kSegments = 12;
  constexpr float kTop = 80.0f * 3.14159265f / 180.0f;
  const float hw = width * 0.5f;
  auto at = [&](int i) {
    const float a = kTop * static_cast<float>(i) / kSegments;
    return foot + f * (radius * std::sin(a)) + u * (radius * (1 - std::cos(a)) - 0.05f);
  };
  const Vector3 centre = foot + u * radius;
  for (int i = 0; i < kSegments; ++i) {
    const Vector3 p = at(i), q = at(i + 1);
    const Vector3 inward = Normalized(centre - (p + q) * 0.5f);
    const Color c = Shade(theme.ramp, 1.0f - 0.02f * static_cast<float>(i % 2));
    b.Quad(p - r * hw, p + r * hw, q + r * hw, q - r * hw, inward, c);
    const Vector3 pg = {p.x, foot.y - 0.05f, p.z}, qg = {q.x, foot.y - 0.05f, q.z};
    b.Quad(p - r * hw, q - r * hw, qg - r * hw, pg - r * hw, -r, Shade(theme.ramp, 0.75f));
    b.Quad(p + r * hw, q + r * hw, qg + r * hw, pg + r * hw, r, Shade(theme.ramp, 0.75f));
  }
  const Vector3 top = at(kSegments);
  const float height = top.y - foot.y + 0.05f;
  Deck(b, Vector3{top.x, foot.y, top.z}, f, r, width, 3.5f, height, theme);
}

}  // namespace

void AddRamp(Mesh& mesh, const TrackGeometry& track, const Ramp& ramp, Color color) {
  MeshBuilder b(mesh);
  if (ramp.place.onTrack) {
    const TrackFrame frame = track.At(ramp.place.station);
    Wedge(b, frame.centre + frame.right * ramp.place.offset, frame.forward, frame.right, frame.up,
          ramp.width, ramp.length, ramp.height, color);
  } else {
    const Vector3 f = HeadingDirection(ramp.place.heading);
    Wedge(b, ramp.place.at, f, Cross(Vector3::Up(), f), Vector3::Up(), ramp.width, ramp.length,
          ramp.height, color);
  }
}

void AddStuntPiece(Mesh& mesh, const TrackGeometry& track, const StuntPiece& p,
                   const Theme& theme) {
  MeshBuilder b(mesh);
  const Vector3 u = Vector3::Up();
  const Vector3 foot = track.Position(p.place);
  const Vector3 f = HeadingDirection(track.Heading(p.place)), r = Cross(u, f);
  const float rampLength = p.height * 4;  // about 14 degrees: taken at speed without a bump
  switch (p.kind) {
    case StuntKind::QuarterPipe:
      QuarterPipe(b, foot, f, r, p.width, p.height, theme);
      break;
    case StuntKind::HalfPipe:  // walls to both sides of the trough, rising away from it
      QuarterPipe(b, foot + r * (p.length * 0.5f), r, -f, p.width, p.height, theme);
      QuarterPipe(b, foot - r * (p.length * 0.5f), -r, f, p.width, p.height, theme);
      break;
    case StuntKind::GapJump: {
      Wedge(b, foot, f, r, u, p.width, rampLength, p.height, theme.ramp);
      const Vector3 takeOff = foot + f * rampLength;
      Deck(b, takeOff, f, r, p.width, p.length, p.height, theme);
      const Vector3 landing = takeOff + f * (p.length + p.gap);
      Deck(b, landing, f, r, p.width, p.length, p.height, theme);
      Wedge(b, landing + f * (p.length + rampLength), -f, -r, u, p.width, rampLength, p.height,
            theme.ramp);
      break;
    }
    case StuntKind::Table: {
      Wedge(b, foot, f, r, u, p.width, rampLength, p.height, theme.ramp);
      Deck(b, foot + f * rampLength, f, r, p.width, p.length, p.height, theme);
      Wedge(b, foot + f * (2 * rampLength + p.length), -f, -r, u, p.width, rampLength, p.height,
            theme.ramp);
      break;
    }
  }
}

void AddObstacle(Mesh& mesh, const TrackGeometry& track, const Obstacle& o, Color color) {
  MeshBuilder b(mesh);
  const Vector3 base = track.Position(o.place);
  const float heading = track.Heading(o.place);
  switch (o.kind) {
    case ObstacleKind::Block:
      b.UprightBox(base - Vector3::Up() * 0.1f, heading, o.size + Vector3{0, 0.1f, 0}, color);
      break;
    case ObstacleKind::Barrel:
      b.Cylinder(base - Vector3::Up() * 0.1f, o.size.x * 0.5f, o.size.y + 0.1f, 10, color);
      break;
    case ObstacleKind::Rock:
      b.UprightBox(base - Vector3::Up() * 0.3f, heading, o.size, Shade(color, 0.8f));
      b.UprightBox(base + Vector3{0, o.size.y * 0.5f, 0}, heading + 40, o.size * 0.7f, color);
      break;
    case ObstacleKind::Cone:
      b.Cone(base - Vector3::Up() * 0.05f, o.size.x * 0.5f, o.size.y, 10, color);
      break;
  }
}

void GroundBounds(const TrackGeometry& track, float groundY, float margin, Vector3& centre,
                  Vector3& size) {
  Vector3 lo{1e30f, 0, 1e30f}, hi{-1e30f, 0, -1e30f};
  for (const TrackFrame& f : track.frames()) {
    lo = {std::min(lo.x, f.centre.x), 0, std::min(lo.z, f.centre.z)};
    hi = {std::max(hi.x, f.centre.x), 0, std::max(hi.z, f.centre.z)};
  }
  if (track.frames().empty()) lo = hi = {};
  lo = lo - Vector3{margin, 0, margin};
  hi = hi + Vector3{margin, 0, margin};
  centre = {(lo.x + hi.x) * 0.5f, groundY, (lo.z + hi.z) * 0.5f};
  size = {hi.x - lo.x, 0, hi.z - lo.z};
}

void AddGround(Mesh& mesh, const TrackGeometry& track, float groundY, float margin, Color color,
               Vector3& centre, Vector3& size) {
  GroundBounds(track, groundY, margin, centre, size);
  const Vector3 lo = centre - size * 0.5f, hi = centre + size * 0.5f;
  MeshBuilder b(mesh);
  // A grid of tiles in two tones, so speed reads even far from the road.
  const float tile = 50;
  for (float x = lo.x; x < hi.x; x += tile)
    for (float z = lo.z; z < hi.z; z += tile) {
      const float x1 = std::min(x + tile, hi.x), z1 = std::min(z + tile, hi.z);
      const bool odd =
          (static_cast<int>(std::floor(x / tile)) + static_cast<int>(std::floor(z / tile))) & 1;
      b.Quad({x, groundY, z}, {x1, groundY, z}, {x1, groundY, z1}, {x, groundY, z1}, Vector3::Up(),
             Shade(color, odd ? 0.94f : 1));
    }
}

void AddArena(Mesh& ground, Mesh& fence, float size, float groundY, const Theme& theme) {
  MeshBuilder g(ground), f(fence);
  const float h = size * 0.5f;
  const float tile = 25;
  for (float x = -h; x < h; x += tile)
    for (float z = -h; z < h; z += tile) {
      const bool odd =
          (static_cast<int>(std::floor(x / tile)) + static_cast<int>(std::floor(z / tile))) & 1;
      g.Quad({x, groundY, z}, {x + tile, groundY, z}, {x + tile, groundY, z + tile},
             {x, groundY, z + tile}, Vector3::Up(), Shade(theme.ground, odd ? 0.9f : 1));
    }
  const Vector3 corners[] = {
      {-h, groundY, -h}, {h, groundY, -h}, {h, groundY, h}, {-h, groundY, h}};
  for (int i = 0; i < 4; ++i) {
    const Vector3 a = corners[i], b = corners[(i + 1) % 4];
    const Vector3 inward = Normalized(Vector3{-(a.x + b.x), 0, -(a.z + b.z)});
    f.Quad(a, b, b + Vector3{0, 3, 0}, a + Vector3{0, 3, 0}, inward, theme.barrier);
    f.Quad(a, b, b + Vector3{0, 3, 0}, a + Vector3{0, 3, 0}, -inward, Shade(theme.barrier, 0.7f));
  }
}

void AddFinishBanner(Mesh& mesh, const TrackGeometry& track, float station) {
  MeshBuilder b(mesh);
  const TrackFrame frame = track.At(station);
  const Vector3 f = Flat(frame.forward), r = Cross(Vector3::Up(), f);
  const float half = frame.width * 0.5f + kKerbWidth + 0.6f;
  const float heading = HeadingOf(f);
  const Color post{0.9f, 0.9f, 0.9f, 1};
  for (int side : {-1, 1}) {
    const Vector3 at = frame.centre + r * (side * half);
    b.UprightBox({at.x, std::min(at.y, frame.centre.y) - 1, at.z}, heading, {0.5f, 7.5f, 0.5f},
                 post);
  }
  // Chequered banner: two rows of squares.
  const int squares = std::max(4, static_cast<int>(half * 2 / 1.2f));
  const float step = half * 2 / squares;
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < squares; ++i) {
      const Vector3 a = frame.centre + r * (-half + i * step) + Vector3{0, 5.5f + row * 0.8f, 0};
      const Color c = (i + row) % 2 ? Color::Black() : Color::White();
      b.Quad(a, a + r * step, a + r * step + Vector3{0, 0.8f, 0}, a + Vector3{0, 0.8f, 0}, -f, c);
      b.Quad(a, a + r * step, a + r * step + Vector3{0, 0.8f, 0}, a + Vector3{0, 0.8f, 0}, f, c);
    }
  // The line on the road.
  const Vector3 lift = frame.up * 0.03f;
  for (int i = 0; i < squares; ++i) {
    const Vector3 a = frame.centre + frame.right * (-half + i * step) + lift;
    for (int row = 0; row < 2; ++row) {
      const Vector3 s = a + f * (row * step);
      const Color c = (i + row) % 2 ? Color::Black() : Color::White();
      b.Quad(s, s + frame.right * step, s + frame.right * step + f * step, s + f * step, frame.up,
             c);
    }
  }
}

void AddScenery(Mesh& mesh, const TrackGeometry& track, const Level& level, const Theme& theme,
                float groundY, Mesh* coarse, Mesh* far) {
  if (level.sceneryDensity <= 0 || track.length() <= 0) return;
  MeshBuilder b(mesh);
  const Clearance clearance(track);
  for (std::size_t ri = 0; ri < theme.props.size(); ++ri) {
    const PropRule& rule = theme.props[ri];
    Dice dice(static_cast<std::uint64_t>(level.scenerySeed) * 131 + ri);
    const float spacing = rule.spacing / level.sceneryDensity;
    for (int side : {-1, 1}) {
      for (float s = dice.Uniform(0, spacing); s < track.length();
           s += spacing * dice.Uniform(0.6f, 1.4f)) {
        const TrackFrame f = track.At(s);
        const float scale = dice.Uniform(rule.minScale, rule.maxScale);
        // How far the prop reaches toward the road from where it stands, and along it.
        const Footprint foot = FootprintOf(rule.kind, scale);
        const float distance =
            std::max(dice.Uniform(rule.minDistance, rule.maxDistance), foot.reach + 0.5f);
        const Vector3 across = Flat(f.right) * static_cast<float>(side);
        Vector3 at = f.centre + across * (f.width * 0.5f + kKerbWidth + distance);
        at.y = groundY;
        // Clear of every stretch of road nearby (a bend, the road back from a hairpin), along
        // the whole length of a long prop.
        const Vector3 along = Flat(f.forward) * foot.halfLength;
        const float room = kKerbWidth + foot.reach + 0.3f;
        const Vector3 back = at + across * foot.depth;
        if (!clearance.Clear(at, room) || !clearance.Clear(at + along, room) ||
            !clearance.Clear(at - along, room) ||
            (foot.depth > 0 &&
             (!clearance.Clear(back, room) || !clearance.Clear(back + along, room) ||
              !clearance.Clear(back - along, room))))
          continue;
        // Props face the road: walls and stands run along it.
        float heading = HeadingOf(f.forward);
        if (rule.kind == PropKind::Stand && side < 0) heading += 180;
        mesh.pieces.push_back(static_cast<std::uint32_t>(mesh.indices.size()));
        for (auto [look, detail] :
             {std::pair{coarse, Detail::Coarse}, std::pair{far, Detail::Far}}) {
          if (!look) continue;
          look->pieces.push_back(static_cast<std::uint32_t>(look->indices.size()));
          Dice same = dice;
          MeshBuilder builder(*look);
          AddProp(builder, rule.kind, at, heading, scale, theme, same, detail);
        }
        AddProp(b, rule.kind, at, heading, scale, theme, dice);
      }
    }
  }
}

Mesh CoinMesh(Color color) {
  Mesh mesh;
  MeshBuilder b(mesh);
  const int sides = 14;
  const float r = 0.6f, t = 0.08f;
  for (int i = 0; i < sides; ++i) {
    const float a0 = 2 * kPi * i / sides, a1 = 2 * kPi * (i + 1) / sides;
    const Vector3 d0{std::sin(a0) * r, std::cos(a0) * r, 0},
        d1{std::sin(a1) * r, std::cos(a1) * r, 0};
    const Vector3 front{0, 0, t}, back{0, 0, -t};
    b.Triangle(front, front + d0, front + d1, Vector3::Forward(), color);
    b.Triangle(back, back + d1, back + d0, -Vector3::Forward(), color);
    b.Quad(front + d0, back + d0, back + d1, front + d1, Normalized(d0 + d1), Shade(color, 0.8f));
  }
  return mesh;
}

std::vector<int> ColliderIndices(const Mesh& mesh) {
  return std::vector<int>(mesh.indices.begin(), mesh.indices.end());
}

}  // namespace rr::level
