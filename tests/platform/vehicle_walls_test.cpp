// Walls cost time: a truck that meets one loses speed by how squarely it hits, and riding the
// wall round a bend is slower than driving the line through it. The truck reads out where and
// how hard it scrapes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "platform/physics/colliders.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/driving_line.h"
#include "platform/vehicle/line_follower.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle_fixture.h"
#include "support/harness.h"

namespace rr {
namespace {

using test::AddTestTruck;

void AddGround(Scene& scene) {
  SceneObject& ground = scene.CreateObject("Ground");
  ground.transform().SetLocalPosition({0, -0.5f, 0});
  ground.Add<BoxShape>().SetSize({1000, 1, 1000});
}

// A wall 3 m tall along a polyline on the ground, as the road's barriers are made: one mesh
// of upright quads.
void AddWall(Scene& scene, const char* name, const std::vector<Vector3>& along) {
  std::vector<Vector3> v;
  std::vector<int> idx;
  for (std::size_t i = 0; i < along.size(); ++i) {
    v.push_back(along[i]);
    v.push_back(along[i] + Vector3{0, 3, 0});
    if (i == 0) continue;
    const int a = static_cast<int>(2 * i - 2), b = a + 2;
    idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1, a, a + 1, b, a + 1, b + 1, b});
  }
  scene.CreateObject(name).Add<MeshShape>().SetMesh(v, idx);
}

// A straight along +z, a right bend of radius kRadius through 90 degrees, a straight along +x;
// the road 12 m between its walls.
struct WalledBend {
  static constexpr float kStraight = 70, kRadius = 45, kHalfWidth = 6;
  static Vector3 At(float s, float offset) {  // `s` along the centre, `offset` to the right
    if (s < kStraight) return {offset, 0, s};
    const float arc = kRadius * std::numbers::pi_v<float> / 2;
    if (s < kStraight + arc) {
      const float a = (s - kStraight) / kRadius;
      const float r = kRadius - offset;
      return {kRadius - r * std::cos(a), 0, kStraight + r * std::sin(a)};
    }
    return {kRadius + (s - kStraight - arc), 0, kStraight + kRadius - offset};
  }
  static constexpr float kLength = 260;

  explicit WalledBend(Scene& scene) {
    AddGround(scene);
    for (float side : {-1.0f, 1.0f}) {
      std::vector<Vector3> points;
      for (float s = -10; s <= kLength; s += 2) points.push_back(At(s, side * kHalfWidth));
      AddWall(scene, side < 0 ? "WallL" : "WallR", points);
    }
    std::vector<Vector3> centre;
    for (float s = 0; s <= kLength; s += 3) centre.push_back(At(s, 0));
    line = &scene.CreateObject("Line").Add<DrivingLine>();
    line->SetPoints(centre);
  }
  DrivingLine* line = nullptr;
};

struct BendRun {
  float seconds = -1;  // from the start to the end of the bend's exit straight's first 60 m
  float mostScrape = 0;
  float leastUpright = 1;
};

// One truck from rest at the start, either holding the throttle and never steering or driving
// the line, timed to a point 60 m down the exit straight.
BendRun DriveTheBend(bool holdUp) {
  test::Harness h;
  WalledBend bend(h.scene());
  auto& truck =
      AddTestTruck(h.scene(), "Truck", {-2.5f, 0, 2}, VehicleController::Driver::Opponent);
  truck.resetLine = bend.line;
  if (!holdUp) {
    auto& driver = truck.sceneObject().Add<OpponentDriver>();
    driver.line = bend.line;
    driver.tuning.skill = 1;
  }
  BendRun run;
  const Vector3 goal = WalledBend::At(
      WalledBend::kStraight + WalledBend::kRadius * std::numbers::pi_v<float> / 2 + 60, 0);
  for (int frame = 0; frame < 60 * 40; ++frame) {
    if (holdUp) {
      DriveInput in;
      in.throttle = 1;
      truck.SetInput(in);
    }
    h.Frame();
    run.mostScrape = std::max(run.mostScrape, truck.scrape().strength);
    run.leastUpright = std::min(run.leastUpright, test::UpOf(truck).y);
    if (truck.transform().position().x > goal.x) {
      run.seconds = static_cast<float>(frame + 1) / 60;
      break;
    }
  }
  return run;
}

TEST(VehicleWalls, RidingTheWallRoundABendIsSlowerThanTheLine) {
  const BendRun wall = DriveTheBend(true), line = DriveTheBend(false);
  std::printf("the bend: riding the wall %.2f s, the line %.2f s\n", wall.seconds, line.seconds);
  ASSERT_GT(line.seconds, 0) << "the line gets round";
  ASSERT_GT(wall.seconds, 0) << "the wall gets round too";
  EXPECT_EQ(line.mostScrape, 0) << "the line keeps off the walls";
  EXPECT_GT(wall.mostScrape, 0.3f) << "the wall is scraped, and says so";
  EXPECT_GT(wall.leastUpright, 0.8f);
  EXPECT_GT(wall.seconds, line.seconds + 1.0f)
      << "wall " << wall.seconds << " s against the line " << line.seconds << " s";
}

// A truck sent at 20 m/s into a straight wall at an angle, throttle off: what is left of its
// speed a second later, and what the scrape readout said on the way.
TEST(VehicleWalls, AHitCostsSpeedByHowSquarelyItMeetsTheWall) {
  const struct {
    float degrees;
    float keepsAtLeast, keepsAtMost;  // shares of the speed before the hit
  } cases[] = {{8, 0.7f, 1}, {25, 0.2f, 0.85f}, {90, 0, 0.15f}};
  float before = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.degrees << " degrees");
    test::Harness h;
    AddGround(h.scene());
    AddWall(h.scene(), "Wall", {{6, 0, -200}, {6, 0, 400}});
    auto& truck = AddTestTruck(h.scene(), "Truck", {0, 0, 0}, VehicleController::Driver::Opponent);
    truck.transform().SetLocalRotation(Quaternion::FromAxisAngle(c.degrees, Vector3::Up()));
    h.Frame();
    const float v = 20;
    truck.body()->SetVelocity(truck.transform().forward() * v);
    float fastest = 0, strongest = 0;
    Vector3 where;
    for (int frame = 0; frame < 300 && !truck.scrape().touching; ++frame) h.Frame();
    ASSERT_TRUE(truck.scrape().touching) << "reached the wall";
    for (int frame = 0; frame < 60; ++frame) {
      h.Frame();
      if (truck.scrape().strength > strongest) {
        strongest = truck.scrape().strength;
        where = truck.scrape().point;
      }
    }
    for (int frame = 0; frame < 6; ++frame) {
      h.Frame();
      fastest = std::max(fastest, truck.body()->velocity().Length());
    }
    const float kept = fastest / v;
    std::printf("%.0f degrees: keeps %.2f of its speed, scrape %.2f\n", c.degrees, kept, strongest);
    EXPECT_GE(kept, c.keepsAtLeast);
    EXPECT_LE(kept, c.keepsAtMost);
    EXPECT_LT(kept, before) << "a squarer hit costs more";
    before = kept;
    EXPECT_GT(strongest, 0.5f);
    EXPECT_NEAR(where.x, 6, 0.6f) << "the scrape is read out at the wall";
  }
}

}  // namespace
}  // namespace rr
