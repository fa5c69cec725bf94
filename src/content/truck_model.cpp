#include "content/truck_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numbers>

namespace rr {
namespace {

// What sets one kind apart: build, power and look.
struct TruckKind {
  float mass, width, height, length, wheelRadius;
  float engineForce, topSpeed, grip;
  Color paint, trim;
  float cabShare;   // share of the length taken by the cab
  float cabHeight;  // cab roof above the chassis top
  bool openBed;     // a pickup bed behind the cab, else a box body
  bool rollBar, exhaustStacks, roofLights;
};

// clang-format off
constexpr std::array<TruckKind, kTruckCount> kKinds{{
    // mass  width height length wheel  engine  top  grip  paint                  trim
    //   cab share, cab height, open bed, roll bar, exhaust stacks, roof lights
    // Farm pickup: small, light and gentle.
    {1600, 1.9f,  0.9f,  4.2f, 0.45f,  8000, 26, 1.45f, {0.85f, 0.2f, 0.15f, 1}, {0.9f, 0.9f, 0.9f, 1},
     0.45f, 0.75f, true,  false, false, false},
    // Work van: longer, a box body.
    {1800, 2.0f,  1.0f,  4.5f, 0.48f,  9600, 28, 1.5f,  {0.95f, 0.75f, 0.1f, 1}, {0.2f, 0.2f, 0.2f, 1},
     0.35f, 0.8f,  false, false, false, true},
    // Rally truck: roll bar, wider.
    {2050, 2.1f,  0.95f, 4.5f, 0.52f, 12000, 30, 1.6f,  {0.15f, 0.45f, 0.9f, 1}, {1, 1, 1, 1},
     0.5f,  0.7f,  true,  true,  false, true},
    // Desert raider: tall wheels, long travel.
    {2350, 2.2f,  1.0f,  4.8f, 0.58f, 14500, 32, 1.7f,  {0.3f, 0.7f, 0.25f, 1},  {0.1f, 0.1f, 0.1f, 1},
     0.45f, 0.8f,  true,  true,  false, false},
    // Road hauler: tall cab, exhaust stacks.
    {2700, 2.3f,  1.15f, 5.1f, 0.6f,  17500, 34, 1.8f,  {0.55f, 0.15f, 0.7f, 1}, {0.8f, 0.8f, 0.85f, 1},
     0.4f,  1.0f,  false, false, true,  true},
    // Monster: the biggest, strongest and fastest.
    {3000, 2.45f, 1.2f,  5.2f, 0.68f, 21000, 36, 1.9f,  {0.1f, 0.1f, 0.12f, 1},  {1, 0.55f, 0.05f, 1},
     0.5f,  0.85f, true,  true,  true,  true},
}};
// clang-format on

const TruckKind& KindOf(int kind) {
  return kKinds[static_cast<std::size_t>(std::clamp(kind, 0, kTruckCount - 1))];
}

void AddVertex(Mesh& m, Vector3 p, Vector3 n, Vector2 uv, Color c) {
  m.positions.push_back(p);
  m.normals.push_back(n);
  m.uvs.push_back(uv);
  m.colors.push_back(c);
}
void AddQuad(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// One drawn part of a truck, named so the look can be told apart and checked.
struct Part {
  std::string name;
  Vector3 size, center;
  Color color;
};

// The body's parts, in the root's space: chassis, cab, windscreen, bed or box, bumpers, extras;
// and the lights, which are drawn unlit.
void BodyParts(const TruckKind& k, const TruckBuild& build, std::vector<Part>& body,
               std::vector<Part>& lights) {
  const float base = build.chassisLift - build.chassisSize.y / 2;  // underside of the chassis
  const float len = k.length, wid = k.width;
  const float deck = base + k.height * 0.55f;
  body.push_back(
      {"Chassis", {wid, k.height * 0.55f, len}, {0, base + k.height * 0.275f, 0}, k.trim});
  const float cabLength = len * k.cabShare;
  const float cabZ = len / 2 - cabLength / 2 - (k.openBed ? 0.25f : 0.1f);
  body.push_back(
      {"Cab", {wid * 0.96f, k.cabHeight, cabLength}, {0, deck + k.cabHeight / 2, cabZ}, k.paint});
  body.push_back({"Windscreen",
                  {wid * 0.86f, k.cabHeight * 0.5f, 0.05f},
                  {0, deck + k.cabHeight * 0.62f, cabZ + cabLength / 2 + 0.01f},
                  {0.15f, 0.2f, 0.3f, 1}});
  const float rearLength = len - cabLength - 0.3f;
  const float rearZ = -len / 2 + rearLength / 2;
  if (k.openBed) {
    body.push_back({"BedFloor", {wid, 0.1f, rearLength}, {0, deck + 0.05f, rearZ}, k.paint});
    for (float side : {-1.0f, 1.0f})
      body.push_back({side < 0 ? "BedSideL" : "BedSideR",
                      {0.08f, 0.45f, rearLength},
                      {side * (wid / 2 - 0.04f), deck + 0.27f, rearZ},
                      k.paint});
    body.push_back({"Tailgate", {wid, 0.45f, 0.08f}, {0, deck + 0.27f, -len / 2 + 0.04f}, k.paint});
  } else {
    body.push_back({"Box",
                    {wid * 0.98f, k.cabHeight * 1.1f, rearLength},
                    {0, deck + k.cabHeight * 0.55f, rearZ},
                    k.paint});
  }
  body.push_back(
      {"BumperFront", {wid + 0.1f, 0.22f, 0.2f}, {0, base + 0.15f, len / 2 + 0.08f}, k.trim});
  body.push_back(
      {"BumperRear", {wid + 0.1f, 0.22f, 0.2f}, {0, base + 0.15f, -len / 2 - 0.08f}, k.trim});
  const float roof = deck + k.cabHeight;
  if (k.rollBar) {
    const float z = cabZ - cabLength / 2 - 0.15f;
    for (float side : {-1.0f, 1.0f})
      body.push_back({side < 0 ? "RollBarL" : "RollBarR",
                      {0.08f, 0.6f, 0.08f},
                      {side * (wid / 2 - 0.15f), roof - 0.2f, z},
                      k.trim});
    body.push_back({"RollBarTop", {wid - 0.2f, 0.08f, 0.08f}, {0, roof + 0.1f, z}, k.trim});
  }
  if (k.exhaustStacks)
    for (float side : {-1.0f, 1.0f})
      body.push_back({side < 0 ? "ExhaustL" : "ExhaustR",
                      {0.12f, 1.1f, 0.12f},
                      {side * (wid / 2 + 0.02f), roof - 0.2f, cabZ - cabLength / 2 + 0.1f},
                      {0.6f, 0.6f, 0.62f, 1}});
  for (float side : {-1.0f, 1.0f}) {
    const std::string s = side < 0 ? "L" : "R";
    lights.push_back({"Headlight" + s,
                      {0.32f, 0.18f, 0.05f},
                      {side * (wid / 2 - 0.3f), base + k.height * 0.4f, len / 2 + 0.01f},
                      {1, 0.97f, 0.8f, 1}});
    lights.push_back({"TailLight" + s,
                      {0.25f, 0.15f, 0.05f},
                      {side * (wid / 2 - 0.25f), base + k.height * 0.4f, -len / 2 - 0.01f},
                      {0.9f, 0.05f, 0.05f, 1}});
  }
  if (k.roofLights)
    lights.push_back({"RoofLights",
                      {wid * 0.7f, 0.12f, 0.15f},
                      {0, roof + 0.06f, cabZ + cabLength / 2 - 0.2f},
                      {1, 0.95f, 0.6f, 1}});
}

std::shared_ptr<const Mesh> Merge(const std::vector<Part>& parts) {
  auto mesh = std::make_shared<Mesh>();
  for (const Part& p : parts) AppendBox(*mesh, p.size, p.center, p.color);
  return mesh;
}

// Every truck of a kind in one paint looks the same: its meshes are made once and shared.
// Paint -1 is the kind's own; 0.. the opponents' (kOpponentPaints).
const TruckMeshes& MeshesOf(int kind, int paint, TruckKind k, const TruckBuild& build) {
  static std::array<std::array<TruckMeshes, kOpponentPaintCount + 1>, kTruckCount> made;
  static std::mutex guard;  // scenes may be built off the main thread
  std::lock_guard lock(guard);
  TruckMeshes& m = made[static_cast<std::size_t>(kind)][static_cast<std::size_t>(paint + 1)];
  if (paint >= 0) k.paint = kOpponentPaints[static_cast<std::size_t>(paint)];
  if (!m.body) {
    std::vector<Part> body, lights;
    BodyParts(k, build, body, lights);
    m.body = Merge(body);
    m.lights = Merge(lights);
    auto wheel = std::make_shared<Mesh>();
    AppendCylinder(*wheel, build.wheelRadius, build.wheelWidth, 18, {0.08f, 0.08f, 0.08f, 1});
    AppendCylinder(*wheel, build.wheelRadius * 0.55f, build.wheelWidth + 0.02f, 10, k.trim);
    m.wheel = std::move(wheel);
  }
  return m;
}

}  // namespace

std::vector<std::string> TruckPartNames(int kind) {
  const TruckKind& k = KindOf(kind);
  std::vector<Part> body, lights;
  BodyParts(k, TruckSpecOf(kind), body, lights);
  std::vector<std::string> names;
  for (const Part& p : body) names.push_back(p.name);
  for (const Part& p : lights) names.push_back(p.name);
  return names;
}

void AppendBox(Mesh& mesh, const Vector3& size, const Vector3& center, Color color) {
  const Vector3 h = size * 0.5f;
  // Each face: its normal and two axes spanning it, counter-clockwise seen from outside.
  const std::array<std::array<Vector3, 3>, 6> faces{{
      {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
      {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
      {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},
      {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
      {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
      {{{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}},
  }};
  auto scale = [&](Vector3 v) { return Vector3{v.x * h.x, v.y * h.y, v.z * h.z}; };
  for (const auto& [n, u, v] : faces) {
    const auto first = static_cast<std::uint32_t>(mesh.positions.size());
    const Vector3 c = center + scale(n);
    AddVertex(mesh, c - scale(u) - scale(v), n, {0, 0}, color);
    AddVertex(mesh, c + scale(u) - scale(v), n, {1, 0}, color);
    AddVertex(mesh, c + scale(u) + scale(v), n, {1, 1}, color);
    AddVertex(mesh, c - scale(u) + scale(v), n, {0, 1}, color);
    AddQuad(mesh, first, first + 1, first + 2, first + 3);
  }
}

void AppendCylinder(Mesh& mesh, float radius, float width, int segments, Color color) {
  segments = std::max(segments, 3);
  const float half = width / 2;
  const float step = 2 * std::numbers::pi_v<float> / static_cast<float>(segments);
  // The round side.
  const auto side0 = static_cast<std::uint32_t>(mesh.positions.size());
  for (int i = 0; i <= segments; ++i) {
    const float a = step * static_cast<float>(i);
    const Vector3 n{0, std::cos(a), std::sin(a)};
    const float u = static_cast<float>(i) / static_cast<float>(segments);
    AddVertex(mesh, {-half, n.y * radius, n.z * radius}, n, {u, 0}, color);
    AddVertex(mesh, {half, n.y * radius, n.z * radius}, n, {u, 1}, color);
  }
  for (int i = 0; i < segments; ++i) {
    const auto a = side0 + static_cast<std::uint32_t>(2 * i);
    AddQuad(mesh, a, a + 2, a + 3, a + 1);
  }
  // The two flat ends, as fans around their centres.
  for (float side : {-1.0f, 1.0f}) {
    const Vector3 n{side, 0, 0};
    const auto centre = static_cast<std::uint32_t>(mesh.positions.size());
    AddVertex(mesh, {side * half, 0, 0}, n, {0.5f, 0.5f}, color);
    for (int i = 0; i <= segments; ++i) {
      const float a = step * static_cast<float>(i);
      AddVertex(mesh, {side * half, std::cos(a) * radius, std::sin(a) * radius}, n,
                {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}, color);
    }
    for (int i = 0; i < segments; ++i) {
      const auto a = centre + 1 + static_cast<std::uint32_t>(i);
      if (side > 0) {
        mesh.indices.insert(mesh.indices.end(), {centre, a, a + 1});
      } else {
        mesh.indices.insert(mesh.indices.end(), {centre, a + 1, a});
      }
    }
  }
}

TruckBuild TruckSpecOf(int kind) {
  const TruckKind& k = KindOf(kind);
  TruckBuild s;
  s.mass = k.mass;
  s.wheelRadius = k.wheelRadius;
  s.wheelWidth = 0.3f + k.wheelRadius * 0.25f;
  s.chassisSize = {k.width, k.height + 0.55f, k.length};
  s.chassisLift = 0.45f + k.wheelRadius * 0.35f + s.chassisSize.y / 2;
  s.halfTrack = k.width / 2 - 0.05f;
  s.frontAxle = k.length / 2 - 0.8f;
  s.rearAxle = -(k.length / 2 - 0.85f);
  s.mountHeight = 0.45f;
  s.suspensionRestLength = 0.4f + k.wheelRadius * 0.2f;
  s.engineForce = k.engineForce;
  s.topSpeed = k.topSpeed;
  s.grip = k.grip;
  s.brakeDeceleration = 8.5f + 0.2f * static_cast<float>(kind);
  // Above the bonnet at the nose, below the cab's roof line: the cab stays behind the view.
  const float deck = s.chassisLift - s.chassisSize.y / 2 + k.height * 0.55f;
  s.hoodCamera = {0, deck + 0.45f, k.length / 2 + 0.1f};
  return s;
}

Color PaintOf(int kind) {
  return KindOf(kind).paint;
}

const TruckMeshes& TruckMeshesOf(int kind, int paint) {
  kind = std::clamp(kind, 0, kTruckCount - 1);
  paint = std::clamp(paint, -1, kOpponentPaintCount - 1);
  return MeshesOf(kind, paint, KindOf(kind), TruckSpecOf(kind));
}

}  // namespace rr
