// The six trucks of the garage as templates: each distinct, each later one better.
#include <gtest/gtest.h>

#include <set>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh.h"
#include "platform/resources.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle_fixture.h"
#include "scenes/game_content.h"
#include "scenes/truck_model.h"
#include "support/harness.h"

namespace rr {
namespace {

int CountRenderers(const GameObject& o) {
  int n = o.GetComponent<MeshRenderer>() ? 1 : 0;
  for (const GameObject* child : o.children()) n += CountRenderers(*child);
  return n;
}

TEST(TruckTemplates, SixTrucksEachBiggerStrongerAndFasterThanTheLast) {
  RegisterGameContent();
  test::Harness h;
  std::set<std::string> looks;
  TruckSpec before;
  for (int i = 0; i < kTruckCount; ++i) {
    SCOPED_TRACE(i);
    GameObject* truck = Instantiate("PlayerTrucks/Player" + std::to_string(i),
                                    {static_cast<float>(i) * 10, 0, 0}, {});
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(truck->tag(), "Player");
    auto* vehicle = truck->GetComponent<VehicleController>();
    ASSERT_NE(vehicle, nullptr);
    ASSERT_NE(vehicle->body(), nullptr);
    const TruckSpec& s = vehicle->spec;
    EXPECT_EQ(vehicle->body()->mass, s.mass);
    if (i > 0) {
      EXPECT_GT(s.mass, before.mass);
      EXPECT_GT(s.engineForce / s.mass, before.engineForce / before.mass) << "power to weight";
      EXPECT_GT(s.topSpeed, before.topSpeed);
      EXPECT_GT(s.grip, before.grip);
      EXPECT_GT(s.chassisSize.z, before.chassisSize.z - 0.01f);
    }
    before = s;

    // Drawn from parts: chassis, cab, bumpers, lights and four wheels with tyres and rims.
    EXPECT_GE(CountRenderers(*truck), 14);
    for (const char* part : {"Body/Chassis", "Body/Cab", "Body/BumperFront", "Body/HeadlightL"}) {
      const GameObject* o = truck->Find(part);
      ASSERT_NE(o, nullptr) << part;
      const auto* r = o->GetComponent<MeshRenderer>();
      ASSERT_NE(r, nullptr) << part;
      ASSERT_TRUE(r->mesh && r->mesh->Valid() && r->mesh->TriangleCount() > 0) << part;
    }
    for (const char* wheel : {"WheelFL", "WheelFR", "WheelRL", "WheelRR"}) {
      ASSERT_NE(truck->Find(std::string(wheel) + "/Tyre"), nullptr) << wheel;
      ASSERT_NE(truck->Find(std::string(wheel) + "/Rim"), nullptr) << wheel;
      EXPECT_EQ(vehicle->wheelObjects[0].get(), truck->Find("WheelFL"));
    }
    const Color paint = truck->Find("Body/Cab")->GetComponent<MeshRenderer>()->material.baseColor;
    looks.insert(std::to_string(paint.r) + "," + std::to_string(paint.g) + "," +
                 std::to_string(paint.b) + (truck->Find("Body/BedFloor") ? " bed" : " box"));
  }
  EXPECT_EQ(looks.size(), static_cast<std::size_t>(kTruckCount)) << "each looks different";
}

TEST(TruckTemplates, ALaterTruckOutrunsTheFreeOneAndTheWheelsFollowThePhysics) {
  RegisterGameContent();
  test::Harness h;
  test::FixtureTrack track(h.scene());
  GameObject* first = Instantiate("PlayerTrucks/Player0", {-20, 0, -200}, {});
  GameObject* last = Instantiate("PlayerTrucks/Player5", {20, 0, -200}, {});
  h.Advance(1);
  const Vector3 wheelAtRest = first->Find("WheelFL")->transform().position();
  Input::SetKey(Key::Accelerate, true);
  Input::SetKey(Key::SteerRight, true);
  h.Advance(0.5);
  Input::SetKey(Key::SteerRight, false);
  h.Advance(5);
  Input::SetKey(Key::Accelerate, false);
  auto speed = [](GameObject* t) { return t->GetComponent<VehicleController>()->speed(); };
  EXPECT_GT(speed(last), speed(first) + 2);
  const GameObject* wheel = first->Find("WheelFL");
  EXPECT_GT(Distance(wheel->transform().position(), wheelAtRest), 20) << "rides along";
  const Vector3 local = first->transform().rotation() * Vector3{-1, 0, 0};
  const Vector3 toWheel = wheel->transform().position() - first->transform().position();
  EXPECT_GT(Dot(toWheel, local), 0.5f) << "on the left of the truck";
  Input::Reset();
}

}  // namespace
}  // namespace rr
