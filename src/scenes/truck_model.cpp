/*
 * Builds trucks wholly in code, from a table of kinds with their measures, power and colours.
 * TruckSpecOf derives the physical measures from a table row, and BuildTruck gives that one spec
 * to the controller as well as to the body and wheels, so the drawn parts line up with the
 * simulated ones. The parts are boxes and cylinders generated by BoxMesh and CylinderMesh, each on
 * a child object of its own.
 */
#include "scenes/truck_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/vehicle/driving_line.h"
#include "platform/vehicle/line_follower.h"
#include "scenes/game_content.h"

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

// The position in the table is the kind's number. Values are given in the field order of
// TruckKind, so a field added or moved there must be added or moved in every row. A row left out
// would still compile, leaving a kind of default values.
constexpr std::array<TruckKind, kTruckCount> kKinds{{
    // Farm pickup: small, light and gentle.
    {1600,
     1.9f,
     0.9f,
     4.2f,
     0.45f,
     8000,
     26,
     1.45f,
     {0.85f, 0.2f, 0.15f, 1},
     {0.9f, 0.9f, 0.9f, 1},
     0.45f,
     0.75f,
     true,
     false,
     false,
     false},
    // Work van: longer, a box body.
    {1800,
     2.0f,
     1.0f,
     4.5f,
     0.48f,
     9600,
     28,
     1.5f,
     {0.95f, 0.75f, 0.1f, 1},
     {0.2f, 0.2f, 0.2f, 1},
     0.35f,
     0.8f,
     false,
     false,
     false,
     true},
    // Rally truck: roll bar, wider.
    {2050,
     2.1f,
     0.95f,
     4.5f,
     0.52f,
     12000,
     30,
     1.6f,
     {0.15f, 0.45f, 0.9f, 1},
     {1, 1, 1, 1},
     0.5f,
     0.7f,
     true,
     true,
     false,
     true},
    // Desert raider: tall wheels, long travel.
    {2350,
     2.2f,
     1.0f,
     4.8f,
     0.58f,
     14500,
     32,
     1.7f,
     {0.3f, 0.7f, 0.25f, 1},
     {0.1f, 0.1f, 0.1f, 1},
     0.45f,
     0.8f,
     true,
     true,
     false,
     false},
    // Road hauler: cab over the front axle, exhaust stacks.
    {2700,
     2.3f,
     1.15f,
     5.1f,
     0.6f,
     17500,
     34,
     1.8f,
     {0.55f, 0.15f, 0.7f, 1},
     {0.8f, 0.8f, 0.85f, 1},
     0.4f,
     1.0f,
     false,
     false,
     true,
     true},
    // Monster: the biggest, strongest and fastest.
    {3000,
     2.45f,
     1.2f,
     5.2f,
     0.68f,
     21000,
     36,
     1.9f,
     {0.1f, 0.1f, 0.12f, 1},
     {1, 0.55f, 0.05f, 1},
     0.5f,
     0.85f,
     true,
     true,
     true,
     true},
}};

// Numbers out of range take the nearest kind, so -1 gives the first. The clamp comes before the
// cast, as a negative number would turn into a huge index.
const TruckKind& KindOf(int kind) {
  return kKinds[static_cast<std::size_t>(std::clamp(kind, 0, kTruckCount - 1))];
}

// The position is relative to the parent and defaults to its origin, which is how the tyre and rim
// share the wheel's centre.
void AddPart(GameObject& parent, const std::string& name, std::shared_ptr<const Mesh> mesh,
             Color color, Vector3 at = {}) {
  GameObject& part = parent.scene().CreateObject(name, &parent);
  part.transform().localPosition = at;
  auto& renderer = part.AddComponent<MeshRenderer>();
  renderer.mesh = std::move(mesh);
  renderer.material.baseColor = color;
}

// The drawn body, in the root's space: chassis, cab, bed or box, bumpers, lights, extras.
void AddBody(GameObject& root, const TruckKind& k, const TruckSpec& spec) {
  GameObject& body = root.scene().CreateObject("Body", &root);
  // TruckSpecOf adds half the chassis height to the lift, and this takes it off again. For the
  // farm pickup that leaves 0.45 + 0.45 * 0.35 = 0.6075.
  const float base = spec.chassisLift - spec.chassisSize.y / 2;  // underside of the chassis
  const float len = k.length, wid = k.width;
  // The drawn chassis fills the lower 55% of the height, and cab and bed stand on its top. Boxes
  // are placed by their centres, hence 0.275 below, half of 0.55.
  const float deck = base + k.height * 0.55f;
  AddPart(body, "Chassis", BoxMesh({wid, k.height * 0.55f, len}), k.trim,
          {0, base + k.height * 0.275f, 0});
  const float cabLength = len * k.cabShare;
  // Sets the cab back from the nose, by 0.25 with an open bed or 0.1 with a box body. The farm
  // pickup's cab is 4.2 * 0.45 = 1.89 long and centred at 2.1 - 0.945 - 0.25 = 0.905.
  const float cabZ = len / 2 - cabLength / 2 - (k.openBed ? 0.25f : 0.1f);
  AddPart(body, "Cab", BoxMesh({wid * 0.96f, k.cabHeight, cabLength}), k.paint,
          {0, deck + k.cabHeight / 2, cabZ});
  // The pane is 0.05 thick and centred 0.01 ahead of the cab's front, so its face stands 0.035
  // clear and does not flicker against the cab's.
  AddPart(body, "Windscreen", BoxMesh({wid * 0.86f, k.cabHeight * 0.5f, 0.05f}),
          {0.15f, 0.2f, 0.3f, 1}, {0, deck + k.cabHeight * 0.62f, cabZ + cabLength / 2 + 0.01f});
  // The 0.3 covers both the cab's setback and the gap behind it. This leaves a gap of 0.05 before
  // an open bed and 0.2 before a box body.
  const float rearLength = len - cabLength - 0.3f;
  const float rearZ = -len / 2 + rearLength / 2;
  if (k.openBed) {
    AddPart(body, "BedFloor", BoxMesh({wid, 0.1f, rearLength}), k.paint, {0, deck + 0.05f, rearZ});
    // Moved in by half their thickness, so the outer faces are flush with the bed's edge.
    for (float side : {-1.0f, 1.0f})
      AddPart(body, side < 0 ? "BedSideL" : "BedSideR", BoxMesh({0.08f, 0.45f, rearLength}),
              k.paint, {side * (wid / 2 - 0.04f), deck + 0.27f, rearZ});
    AddPart(body, "Tailgate", BoxMesh({wid, 0.45f, 0.08f}), k.paint,
            {0, deck + 0.27f, -len / 2 + 0.04f});
  } else {
    // Stands on the deck, as 0.55 is half of 1.1, and rises a tenth of the cab's height above the
    // cab roof.
    AddPart(body, "Bed", BoxMesh({wid * 0.98f, k.cabHeight * 1.1f, rearLength}), k.paint,
            {0, deck + k.cabHeight * 0.55f, rearZ});
  }
  // Half the depth is 0.1 and the centre is 0.08 past the end, so 0.02 stays inside the chassis
  // and no gap shows.
  AddPart(body, "BumperFront", BoxMesh({wid + 0.1f, 0.22f, 0.2f}), k.trim,
          {0, base + 0.15f, len / 2 + 0.08f});
  AddPart(body, "BumperRear", BoxMesh({wid + 0.1f, 0.22f, 0.2f}), k.trim,
          {0, base + 0.15f, -len / 2 - 0.08f});
  for (float side : {-1.0f, 1.0f}) {
    const char* s = side < 0 ? "L" : "R";
    AddPart(body, std::string("Headlight") + s, BoxMesh({0.32f, 0.18f, 0.05f}), {1, 0.97f, 0.8f, 1},
            {side * (wid / 2 - 0.3f), base + k.height * 0.4f, len / 2 + 0.01f});
    AddPart(body, std::string("TailLight") + s, BoxMesh({0.25f, 0.15f, 0.05f}),
            {0.9f, 0.05f, 0.05f, 1},
            {side * (wid / 2 - 0.25f), base + k.height * 0.4f, -len / 2 - 0.01f});
  }
  const float roof = deck + k.cabHeight;
  if (k.rollBar) {
    // Just behind the cab. The posts are 0.6 high and centred 0.2 below the roof, so they end at
    // roof + 0.1, where the top bar is centred.
    const float z = cabZ - cabLength / 2 - 0.15f;
    for (float side : {-1.0f, 1.0f})
      AddPart(body, side < 0 ? "RollBarL" : "RollBarR", BoxMesh({0.08f, 0.6f, 0.08f}), k.trim,
              {side * (wid / 2 - 0.15f), roof - 0.2f, z});
    AddPart(body, "RollBarTop", BoxMesh({wid - 0.2f, 0.08f, 0.08f}), k.trim, {0, roof + 0.1f, z});
  }
  if (k.roofLights)
    AddPart(body, "RoofLights", BoxMesh({wid * 0.7f, 0.12f, 0.15f}), {1, 0.95f, 0.6f, 1},
            {0, roof + 0.06f, cabZ + cabLength / 2 - 0.2f});
  if (k.exhaustStacks)
    for (float side : {-1.0f, 1.0f})
      AddPart(body, side < 0 ? "ExhaustL" : "ExhaustR", BoxMesh({0.12f, 1.1f, 0.12f}),
              {0.6f, 0.6f, 0.62f, 1},
              {side * (wid / 2 + 0.02f), roof - 0.2f, cabZ - cabLength / 2 + 0.1f});
}

// A wheel: the object the controller turns, a tyre and a rim inside it.
void AddWheel(GameObject& root, const char* name, const TruckKind& k, const TruckSpec& spec,
              Vector3 at) {
  // This object has no mesh of its own; tyre and rim are its children and follow when it turns or
  // moves.
  GameObject& wheel = root.scene().CreateObject(name, &root);
  wheel.transform().localPosition = at;
  AddPart(wheel, "Tyre", CylinderMesh(spec.wheelRadius, spec.wheelWidth, 18),
          {0.08f, 0.08f, 0.08f, 1});
  // The tyre is a closed cylinder, so the rim is made 0.02 wider to stand out 0.01 at each end. At
  // equal width the two flat ends would lie in the same plane.
  AddPart(wheel, "Rim", CylinderMesh(spec.wheelRadius * 0.55f, spec.wheelWidth + 0.02f, 10),
          k.trim);
}

// The three arrays must stay equally long, since one index picks the position, normal and uv of a
// vertex.
void AddVertex(Mesh& m, Vector3 p, Vector3 n, Vector2 uv) {
  m.positions.push_back(p);
  m.normals.push_back(n);
  m.uvs.push_back(uv);
}
// Cuts the quad along a to c. Corners given counter-clockwise make two counter-clockwise
// triangles.
void AddQuad(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

}  // namespace

// Uses 24 vertices, four a face: a corner belongs to three faces and needs a different normal for
// each.
std::shared_ptr<Mesh> BoxMesh(const Vector3& size, const Vector3& center) {
  auto mesh = std::make_shared<Mesh>();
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
  // Stretches a direction of the unit cube to the box's half sizes, so one table of faces serves
  // every size.
  auto scale = [&](Vector3 v) { return Vector3{v.x * h.x, v.y * h.y, v.z * h.z}; };
  for (const auto& [n, u, v] : faces) {
    const auto first = static_cast<std::uint32_t>(mesh->positions.size());
    const Vector3 c = center + scale(n);
    // The corners run counter-clockwise because u cross v gives n in every row of the table. A new
    // or changed row has to keep that.
    AddVertex(*mesh, c - scale(u) - scale(v), n, {0, 0});
    AddVertex(*mesh, c + scale(u) - scale(v), n, {1, 0});
    AddVertex(*mesh, c + scale(u) + scale(v), n, {1, 1});
    AddVertex(*mesh, c - scale(u) + scale(v), n, {0, 1});
    AddQuad(*mesh, first, first + 1, first + 2, first + 3);
  }
  return mesh;
}

// The axis lies along x, like an axle, with the centre at the origin. Fewer than 3 segments are
// raised to 3 before the step is worked out, which also rules out a division by zero.
std::shared_ptr<Mesh> CylinderMesh(float radius, float width, int segments) {
  auto mesh = std::make_shared<Mesh>();
  segments = std::max(segments, 3);
  const float half = width / 2;
  const float step = 2 * std::numbers::pi_v<float> / static_cast<float>(segments);
  // The round side.
  for (int i = 0; i <= segments; ++i) {
    const float a = step * static_cast<float>(i);
    const Vector3 n{0, std::cos(a), std::sin(a)};
    // The loop runs one step past the last segment, so the seam has two columns at the same place,
    // with u = 0 and u = 1. Without the second, the last segment would run the texture backwards.
    // With 18 segments the side has 38 vertices.
    const float u = static_cast<float>(i) / static_cast<float>(segments);
    AddVertex(*mesh, {-half, n.y * radius, n.z * radius}, n, {u, 0});
    AddVertex(*mesh, {half, n.y * radius, n.z * radius}, n, {u, 1});
  }
  for (int i = 0; i < segments; ++i) {
    const auto a = static_cast<std::uint32_t>(2 * i);
    AddQuad(*mesh, a, a + 2, a + 3, a + 1);
  }
  // The two flat ends, as fans around their centres.
  for (float side : {-1.0f, 1.0f}) {
    const Vector3 n{side, 0, 0};
    // The ends do not reuse the side's vertices, because their normals point along the axle. The
    // first edge vertex is repeated at the end of the circle, so a + 1 exists for the last segment
    // too.
    const auto centre = static_cast<std::uint32_t>(mesh->positions.size());
    AddVertex(*mesh, {side * half, 0, 0}, n, {0.5f, 0.5f});
    for (int i = 0; i <= segments; ++i) {
      const float a = step * static_cast<float>(i);
      AddVertex(*mesh, {side * half, std::cos(a) * radius, std::sin(a) * radius}, n,
                {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int i = 0; i < segments; ++i) {
      const auto a = centre + 1 + static_cast<std::uint32_t>(i);
      if (side > 0) {
        mesh->indices.insert(mesh->indices.end(), {centre, a + 1, a});
      } else {
        mesh->indices.insert(mesh->indices.end(), {centre, a, a + 1});
      }
    }
  }
  return mesh;
}

TruckSpec TruckSpecOf(int kind) {
  const TruckKind& k = KindOf(kind);
  TruckSpec s;
  s.mass = k.mass;
  s.wheelRadius = k.wheelRadius;
  s.wheelWidth = 0.3f + k.wheelRadius * 0.25f;
  s.chassisSize = {k.width, k.height + 0.55f, k.length};
  // With half the chassis height added, the underside sits at 0.45 plus 0.35 of the wheel radius
  // however tall the chassis is, so bigger wheels lift the truck.
  s.chassisLift = 0.45f + k.wheelRadius * 0.35f + s.chassisSize.y / 2;
  // The wheel centres lie 0.05 inside the body's edge: 1.9 / 2 - 0.05 = 0.9 for the farm pickup.
  s.halfTrack = k.width / 2 - 0.05f;
  // Front is +z. A length of 4.2 puts the axles at 1.3 and -1.25, a wheelbase of 2.55.
  s.frontAxle = k.length / 2 - 0.8f;
  s.rearAxle = -(k.length / 2 - 0.85f);
  s.mountHeight = 0.45f;
  s.suspensionRestLength = 0.4f + k.wheelRadius * 0.2f;
  s.engineForce = k.engineForce;
  s.topSpeed = k.topSpeed;
  s.grip = k.grip;
  s.brakeDeceleration = 8.5f + 0.2f * static_cast<float>(kind);
  return s;
}

// The spec goes to the controller, body and wheels alike, so a change in TruckSpecOf moves the
// simulated and the drawn truck together.
VehicleController& BuildTruck(GameObject& root, int kind, VehicleController::Driver driver) {
  const TruckKind& k = KindOf(kind);
  const TruckSpec spec = TruckSpecOf(kind);
  auto& controller = VehicleController::Build(root, spec, driver);
  AddBody(root, k, spec);
  // Wheel centres with the springs at rest length. The farm pickup has 0.45 - (0.4 + 0.09) =
  // -0.04, slightly below the root's origin.
  const float wheelY = spec.mountHeight - spec.suspensionRestLength;
  AddWheel(root, "WheelFL", k, spec, {-spec.halfTrack, wheelY, spec.frontAxle});
  AddWheel(root, "WheelFR", k, spec, {spec.halfTrack, wheelY, spec.frontAxle});
  AddWheel(root, "WheelRL", k, spec, {-spec.halfTrack, wheelY, spec.rearAxle});
  AddWheel(root, "WheelRR", k, spec, {spec.halfTrack, wheelY, spec.rearAxle});
  return controller;
}

// The position and heading are local to the parent, with the heading in degrees about the up axis.
GameObject& AddOpponentTruck(Scene& scene, GameObject* parent, const std::string& name, int kind,
                             const Vector3& localPosition, float headingDegrees, DrivingLine* line,
                             const FollowerTuning& tuning) {
  GameObject& truck = scene.CreateObject(name, parent);
  truck.SetTag("AITruck");
  truck.transform().localPosition = localPosition;
  truck.transform().localRotation = Quaternion::AngleAxis(headingDegrees, Vector3::Up());
  auto& controller = BuildTruck(truck, kind, VehicleController::Driver::Opponent);
  // The same pointer goes to the controller and the driver, so both refer to one line, which must
  // outlive their use of it.
  controller.resetLine = line;
  auto& driver = truck.AddComponent<OpponentDriver>();
  driver.line = line;
  driver.tuning = tuning;
  return truck;
}

}  // namespace rr
