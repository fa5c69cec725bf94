// Opponents racing the trucks around them on a straight 14 m road: passing a slower truck,
// getting round a stopped one (also one turned across the road), holding back where there is
// no room, and never touching the truck they come up behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/physics/physics_world.h"
#include "platform/vehicle/line_follower.h"
#include "platform/vehicle_fixture.h"
#include "support/harness.h"

namespace rr {
namespace {

constexpr float kRoadStart = -200, kRoadEnd = 230, kHalfRoad = 7;

// A straight line along +z, `lane` metres right of the road's centre (+x is right), that
// knows its road: `room` metres of it either side (clamped to the road's edges).
DrivingLine& AddLaneLine(Scene& scene, const char* name, float lane, float room) {
  auto& line = scene.CreateObject(name).Add<DrivingLine>();
  std::vector<Vector3> points;
  for (float z = kRoadStart; z <= kRoadEnd; z += 6) {
    points.push_back({lane, 0, z});
    const float usable = kHalfRoad - 1.5f;
    line.road.push_back(
        {z - kRoadStart, lane, std::min(room, usable + lane), std::min(room, usable - lane)});
  }
  line.SetPoints(std::move(points));
  return line;
}

VehicleController& AddOpponent(Scene& scene, const char* name, float z, DrivingLine& line,
                               float skill) {
  auto& truck = test::AddTestTruck(scene, name, {line.points()[0].x, 0, z},
                                   VehicleController::Driver::Opponent);
  truck.resetLine = &line;
  auto& driver = truck.sceneObject().Add<OpponentDriver>();
  driver.line = &line;
  driver.tuning.skill = skill;
  return truck;
}

bool TouchesAnotherTruck(const VehicleController& truck) {
  std::vector<BodyContact> contacts;
  PhysicsWorld::Current()->BodyContacts(*truck.body(), contacts);
  return std::any_of(contacts.begin(), contacts.end(),
                     [](const BodyContact& c) { return !c.otherStatic; });
}

struct Case {
  const char* name;
  const char* what;
  bool stopped;   // the truck ahead is parked (else it drives, slower)
  float heading;  // the parked truck's heading: 0 along the road, 90 across it
  float room;     // metres of road the opponent behind may use either side of its line
  bool passes;    // the opponent behind ends ahead of it
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.what;
}

class RacecraftTest : public ::testing::TestWithParam<Case> {};

TEST_P(RacecraftTest, ComesUpBehindATruckInItsLaneWithoutTouchingIt) {
  const Case c = GetParam();
  test::Harness h;
  test::FixtureTrack track(h.scene());
  DrivingLine& line = AddLaneLine(h.scene(), "Lane", 2.5f, c.room);
  VehicleController* ahead = nullptr;
  if (c.stopped) {
    ahead = &test::AddTestTruck(h.scene(), "Parked", {2.5f, 0, -120});
    ahead->transform().SetLocalRotation(Quaternion::FromAxisAngle(c.heading, Vector3::Up()));
    ahead->resetLine = &line;  // it knows where it is on the road, and holds no key
  } else {
    ahead = &AddOpponent(h.scene(), "Slow", -165, line, 0.4f);
  }
  VehicleController& fast = AddOpponent(h.scene(), "Fast", -195, line, 1);
  const OpponentDriver& driver = *fast.sceneObject().Get<OpponentDriver>();

  bool touched = false, passed = false;
  float widest = 0;
  while (Time::SecondsSinceLaunch() < 22) {
    h.Frame();
    touched = touched || TouchesAnotherTruck(fast);
    widest = std::max(widest, std::fabs(driver.racecraft().offset()));
    passed = passed || fast.transform().position().z > ahead->transform().position().z + 8;
  }
  const float fastZ = fast.transform().position().z, aheadZ = ahead->transform().position().z;
  EXPECT_FALSE(touched) << c.what;
  EXPECT_EQ(passed, c.passes) << c.what << ": behind at z " << fastZ << ", ahead at " << aheadZ;
  if (c.passes) {
    EXPECT_GT(widest, 2.3f) << c.what << ": it went round it";
    EXPECT_LT(std::fabs(fast.transform().position().x - 2.5f), 0.6f)
        << c.what << ": and came back to its lane";
    EXPECT_GT(fastZ, aheadZ + 30) << c.what;
  } else {
    EXPECT_LT(widest, 0.1f) << c.what << ": it kept to its line";
    EXPECT_LT(fastZ, aheadZ - 4.5f) << c.what << ": and waited behind";
    EXPECT_LT(std::fabs(fast.speed()), 1) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RacecraftTest,
    ::testing::Values(Case{"SlowerTruck", "a slower truck ahead", false, 0, 10, true},
                      Case{"StoppedTruck", "a truck stopped in its lane", true, 0, 10, true},
                      Case{"TruckAcross", "a truck stopped across its lane", true, 90, 10, true},
                      Case{"NoRoom", "a stopped truck with no room beside it", true, 0, 0, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Two slow trucks side by side in the two lanes, a faster one behind each: the only way past is
// the gap between them, which one of the faster trucks takes while the other waits its turn.
TEST(RacecraftTest, TwoPassesIntoOneGapTakeTurns) {
  test::Harness h;
  test::FixtureTrack track(h.scene());
  DrivingLine& left = AddLaneLine(h.scene(), "Left", -3, 10);
  DrivingLine& right = AddLaneLine(h.scene(), "Right", 3, 10);
  std::vector<VehicleController*> trucks{&AddOpponent(h.scene(), "SlowLeft", -160, left, 0.4f),
                                         &AddOpponent(h.scene(), "SlowRight", -160, right, 0.4f),
                                         &AddOpponent(h.scene(), "FastLeft", -195, left, 1),
                                         &AddOpponent(h.scene(), "FastRight", -195, right, 1)};
  bool touched = false;
  while (Time::SecondsSinceLaunch() < 24) {
    h.Frame();
    for (const VehicleController* t : trucks) touched = touched || TouchesAnotherTruck(*t);
  }
  EXPECT_FALSE(touched);
  const float slowest =
      std::max(trucks[0]->transform().position().z, trucks[1]->transform().position().z);
  EXPECT_GT(trucks[2]->transform().position().z, slowest + 10) << "the left one got past";
  EXPECT_GT(trucks[3]->transform().position().z, slowest + 10) << "and the right one";
}

// A faster truck closing from behind before a right-hand bend: the truck ahead covers the
// inside once, no more than its step, and holds it through the bend (it never swings back and
// forth), and nobody touches.
TEST(RacecraftTest, ATruckCaughtBeforeABendCoversTheInsideOnce) {
  test::Harness h;
  test::FixtureTrack track(h.scene());
  DrivingLine& line = track.AddTurningLine(h.scene());
  float station = 0;
  for (std::size_t i = 0; i < line.points().size(); ++i) {
    if (i > 0) station += Distance(line.points()[i], line.points()[i - 1]);
    line.road.push_back({station, 0, 3, 3});
  }
  VehicleController& leader = AddOpponent(h.scene(), "Leader", 30, line, 0.6f);
  VehicleController& attacker = AddOpponent(h.scene(), "Attacker", 2, line, 1);
  const Racecraft& defence = leader.sceneObject().Get<OpponentDriver>()->racecraft();
  bool touched = false, defended = false;
  float least = 0, most = 0, furthest = -1e9f;
  while (Time::SecondsSinceLaunch() < 12) {
    h.Frame();
    touched = touched || TouchesAnotherTruck(leader) || TouchesAnotherTruck(attacker);
    defended = defended || defence.plan() == Racecraft::Plan::Defend;
    least = std::min(least, defence.offset());
    most = std::max(most, defence.offset());
    if (Time::SecondsSinceLaunch() > 1) furthest = std::max(furthest, leader.onRoad().place.offset);
  }
  EXPECT_TRUE(defended);
  EXPECT_GT(most, 0.5f) << "towards the inside of the right-hand bend";
  EXPECT_LE(most, 1.25f) << "by its step at most";
  EXPECT_GT(least, -0.1f) << "and never out the other way";
  EXPECT_GT(furthest, 0.9f) << "and it drove there (its line alone cuts in about 0.5 m)";
  EXPECT_FALSE(touched);
}

}  // namespace
}  // namespace rr
