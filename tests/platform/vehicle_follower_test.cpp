// The line follower that drives opponents and the built-in driver.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/services/input.h"
#include "platform/vehicle/line_follower.h"
#include "platform/vehicle_fixture.h"
#include "support/harness.h"

namespace rr {
namespace {

using test::FixtureTrack;

struct FollowRun {
  float maxOffset = 0;  // furthest from the line after the start, metres
  float maxSpeed = 0;   // fastest anywhere
  float turnSpeed = 0;  // fastest through the middle of the turn
  float progress = 0;   // how far along the line it got
};

FollowRun Follow(float speedLimit, double seconds) {
  test::Harness h;
  FixtureTrack track(h.scene());
  DrivingLine& line = track.AddTurningLine(h.scene());
  if (speedLimit > 0) line.speedLimits.assign(line.points().size(), speedLimit);
  auto& truck =
      test::AddTestTruck(h.scene(), "Opponent", {0, 0, 0}, VehicleController::Driver::Opponent);
  auto& driver = truck.sceneObject().Add<OpponentDriver>();
  driver.line = &line;
  FollowRun run;
  const float turnMiddle = FixtureTrack::kTurnStart + FixtureTrack::kTurnRadius * 0.785f;
  while (Time::SecondsSinceLaunch() < seconds) {
    h.Frame();
    const DrivingLine::Place place = line.Locate(truck.transform().position());
    if (Time::SecondsSinceLaunch() > 1) run.maxOffset = std::max(run.maxOffset, place.offset);
    run.maxSpeed = std::max(run.maxSpeed, truck.speed());
    if (std::fabs(place.distance - turnMiddle) < 8)
      run.turnSpeed = std::max(run.turnSpeed, truck.speed());
    run.progress = driver.follower().progress();
  }
  return run;
}

// The line keeps world-space data between queries: it must follow new points at once, also
// between two queries of the same frame, and a moved object (or parent) from the next frame.
TEST(DrivingLineTest, AnswersFollowNewPointsAtOnceAndAMovedObjectFromTheNextFrame) {
  test::Harness h;
  SceneObject& level = h.scene().CreateObject("Level");
  auto& line = h.scene().CreateObject("Line", &level).Add<DrivingLine>();
  line.SetPoints({{0, 0, 0}, {0, 0, 10}});
  h.Frame();
  EXPECT_FLOAT_EQ(line.length(), 10);
  line.SetPoints({{0, 0, 0}, {0, 0, 10}, {20, 0, 10}});
  EXPECT_FLOAT_EQ(line.length(), 30);
  EXPECT_FLOAT_EQ(line.PointAt(20).x, 10);
  level.transform().SetLocalPosition({0, 5, 0});
  h.Frame();
  EXPECT_FLOAT_EQ(line.PointAt(20).y, 5);
  line.transform().SetLocalRotation(Quaternion::FromAxisAngle(90, Vector3::Up()));
  h.Frame();
  const Vector3 end = line.PointAt(30);
  EXPECT_NEAR(end.x, 10, 1e-4);
  EXPECT_NEAR(end.z, -20, 1e-4);
  EXPECT_EQ(line.Locate({10, 5, -20}).segment, 1);
}

TEST(LineFollower, FollowsTheLineThroughATurnSlowingForIt) {
  const FollowRun run = Follow(0, 16);
  EXPECT_GT(run.progress, FixtureTrack::kTurnStart + 55 + 40) << "through the turn and beyond";
  EXPECT_LT(run.maxOffset, 2.5f);
  const float cornering = std::sqrt(FollowerTuning{}.cornerGrip * FixtureTrack::kTurnRadius);
  EXPECT_LT(run.turnSpeed, cornering + 2) << "slowed for the turn";
  EXPECT_GT(run.maxSpeed, cornering + 4) << "and was faster on the straights";
}

TEST(LineFollower, KeepsToTheLinesSpeedLimit) {
  const FollowRun run = Follow(10, 12);
  EXPECT_LT(run.maxSpeed, 11.5f);
  EXPECT_GT(run.progress, 90);
  EXPECT_LT(run.maxOffset, 2);
}

TEST(LineFollower, GivesNoInputToATruckWhoseFlagIsClear) {
  test::Harness h;
  FixtureTrack track(h.scene());
  DrivingLine& line = track.AddTurningLine(h.scene());
  auto& truck =
      test::AddTestTruck(h.scene(), "Opponent", {0, 0, 0}, VehicleController::Driver::Opponent);
  truck.sceneObject().Add<OpponentDriver>().line = &line;
  truck.canControl = false;
  h.Advance(3);
  EXPECT_LT(truck.transform().position().z, 0.1f);
  LineFollower follower;
  const DriveInput in = follower.Drive(line, truck);
  EXPECT_EQ(in.throttle, 0);
  EXPECT_EQ(in.steer, 0);
  truck.canControl = true;
  h.Advance(3);
  EXPECT_GT(truck.transform().position().z, 10);
}

}  // namespace
}  // namespace rr
