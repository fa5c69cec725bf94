// The six trucks of the garage as templates: each distinct, each later one better.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/engine.h"
#include "platform/objects/templates.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh.h"
#include "platform/services/input.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle_fixture.h"
#include "scenes/game_content.h"
#include "scenes/truck_assembly.h"
#include "support/harness.h"

namespace rr {
namespace {

// Spawns the player trucks from their templates and checks them standing and driving. The first
// test walks through the trucks in order, holding each build against the one before and then
// examining the meshes it is drawn with. The second drives the first and the last truck with the
// same keys and compares their speeds. Both make the harness before registering the content,
// because the templates belong to its engine.
int CountRenderers(const SceneObject& o) {
  int n = o.Get<MeshDrawer>() ? 1 : 0;
  for (const SceneObject* child : o.children()) n += CountRenderers(*child);
  return n;
}

TEST(TruckTemplates, SixTrucksEachBiggerStrongerAndFasterThanTheLast) {
  test::Harness h;
  RegisterGameContent();
  std::set<std::string> looks;
  TruckBuild before;
  for (int i = 0; i < kTruckCount; ++i) {
    SCOPED_TRACE(i);
    // The trucks stay in the scene, ten units apart: truck 3 stands at x = 30. No frame is run in
    // this test, so everything below is checked as Spawn leaves it.
    SceneObject* truck =
        Spawn("PlayerTrucks/Player" + std::to_string(i), {static_cast<float>(i) * 10, 0, 0}, {});
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(truck->tag(), "Player");
    auto* vehicle = truck->Get<VehicleController>();
    ASSERT_NE(vehicle, nullptr);
    ASSERT_NE(vehicle->body(), nullptr);
    const TruckBuild& s = vehicle->build;
    EXPECT_EQ(vehicle->body()->mass, s.mass);
    if (i > 0) {
      EXPECT_GT(s.mass, before.mass);
      // Force must grow faster than mass: a truck 10% heavier needs more than 10% more force.
      EXPECT_GT(s.engineForce / s.mass, before.engineForce / before.mass) << "power to weight";
      EXPECT_GT(s.topSpeed, before.topSpeed);
      EXPECT_GT(s.grip, before.grip);
      // The small margin lets two trucks share the same length.
      EXPECT_GT(s.chassisSize.z, before.chassisSize.z - 0.01f);
    }
    // A copy, as `s` refers to the build inside this pass's vehicle.
    before = s;

    // Drawn from parts: chassis, cab, bumpers, lights, and four wheels with tyre and rim.
    const std::vector<std::string> parts = TruckPartNames(i);
    // Only missing parts fail; a truck may have more than these.
    for (const char* part : {"Chassis", "Cab", "Windscreen", "BumperFront", "BumperRear",
                             "HeadlightL", "HeadlightR", "TailLightL", "TailLightR"})
      EXPECT_NE(std::find(parts.begin(), parts.end(), part), parts.end()) << part;
    std::string look;
    for (const char* path : {"Body", "Lights", "WheelFL", "WheelFR", "WheelRL", "WheelRR"}) {
      const SceneObject* o = truck->Find(path);
      ASSERT_NE(o, nullptr) << path;
      const auto* r = o->Get<MeshDrawer>();
      ASSERT_NE(r, nullptr) << path;
      // Twelve triangles are what a plain box takes. The assertion also guards the code below,
      // which reads through the mesh pointer.
      ASSERT_TRUE(r->mesh && r->mesh->Valid() && r->mesh->TriangleCount() >= 12) << path;
      EXPECT_EQ(r->mesh->colors.size(), r->mesh->positions.size()) << path;
      // Drawn with their back faces left out: every face wound counter-clockwise around the
      // outward normal of its corners.
      EXPECT_FALSE(r->material.doubleSided) << path;
      const Mesh& m = *r->mesh;
      int inward = 0;
      for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Vector3 &a = m.positions[m.indices[t]], &b = m.positions[m.indices[t + 1]],
                      &c = m.positions[m.indices[t + 2]];
        // With corners (0,0,0), (1,0,0), (0,1,0) the cross product is (0,0,1); against a normal of
        // (0,0,1) the dot product is 1 and the face passes. Swapping two corners gives -1. Zero
        // counts as a failure too, which catches triangles without area.
        if (Dot(Cross(b - a, c - a), m.normals[m.indices[t]]) <= 0) ++inward;
      }
      EXPECT_EQ(inward, 0) << path;
    }
    EXPECT_FALSE(truck->Find("Lights")->Get<MeshDrawer>()->material.lit);
    EXPECT_EQ(vehicle->wheelObjects[0].get(), truck->Find("WheelFL"));
    // The look: the body's colours and its outline.
    const Mesh& body = *truck->Find("Body")->Get<MeshDrawer>()->mesh;
    // The set sorts the colours and drops repeats, so the look does not depend on the order of the
    // vertices. Two trucks clash only if both their colours and their triangle counts agree.
    std::set<std::string> colours;
    for (const Color& c : body.colors)
      colours.insert(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
    for (const auto& c : colours) look += c + ";";
    look += std::to_string(body.TriangleCount());
    looks.insert(look);
  }
  EXPECT_EQ(looks.size(), static_cast<std::size_t>(kTruckCount)) << "each looks different";
}

TEST(TruckTemplates, ALaterTruckOutrunsTheFreeOneAndTheWheelsFollowThePhysics) {
  test::Harness h;
  RegisterGameContent();
  test::FixtureTrack track(h.scene());
  SceneObject* first = Spawn("PlayerTrucks/Player0", {-20, 0, -200}, {});
  SceneObject* last = Spawn("PlayerTrucks/Player5", {20, 0, -200}, {});
  // Lets the trucks settle first, so the wheel's rest position is not taken in mid-drop.
  h.Advance(1);
  const Vector3 wheelAtRest = first->Find("WheelFL")->transform().position();
  // Both trucks get the same input: 5.5 seconds of throttle, with right steering for the first
  // half second.
  Input::SetKey(Key::Accelerate, true);
  Input::SetKey(Key::SteerRight, true);
  h.Advance(0.5);
  Input::SetKey(Key::SteerRight, false);
  h.Advance(5);
  Input::SetKey(Key::Accelerate, false);
  auto speed = [](SceneObject* t) { return t->Get<VehicleController>()->speed(); };
  // No frame runs after the key is released, so these are the speeds at the end of the throttle.
  EXPECT_GT(speed(last), speed(first) + 2);
  const SceneObject* wheel = first->Find("WheelFL");
  EXPECT_GT(Distance(wheel->transform().position(), wheelAtRest), 20) << "rides along";
  // The truck has turned, so its own left is rotated into world space; the dot product then tells
  // how far the wheel sits to that side.
  const Vector3 local = first->transform().rotation() * Vector3{-1, 0, 0};
  const Vector3 toWheel = wheel->transform().position() - first->transform().position();
  EXPECT_GT(Dot(toWheel, local), 0.5f) << "on the left of the truck";
}

}  // namespace
}  // namespace rr
