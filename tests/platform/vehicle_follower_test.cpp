// The line follower that drives opponents and the built-in driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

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

// Out along +z, a tight U-turn and back 12 m beside the way out, so that a search from a hint
// has the other leg within reach; one point twice (a segment of no length).
std::vector<Vector3> HairpinPoints() {
  std::vector<Vector3> points;
  for (float z = 0; z <= 60; z += 5) points.push_back({0, 0, z});
  points.push_back({0, 0, 60});
  for (int i = 1; i < 6; ++i) {
    const float a = static_cast<float>(i) / 6 * std::numbers::pi_v<float>;
    points.push_back({6 - 6 * std::cos(a), 0, 60 + 6 * std::sin(a)});
  }
  for (float z = 60; z >= 0; z -= 7.5f) points.push_back({12, 0, z});
  return points;
}

// What Locate answers must be what looking at every segment in reach gives, to the bit.
::testing::AssertionResult SameAnswer(const DrivingLine& line, const Vector3& at, int hint) {
  const DrivingLine::Place got = line.Locate(at, hint), want = line.LocateExhaustive(at, hint);
  const auto same = [](const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  };
  if (got.segment == want.segment && got.distance == want.distance && same(got.point, want.point) &&
      same(got.direction, want.direction) && got.offset == want.offset)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "at (" << at.x << ", " << at.y << ", " << at.z << ") hint " << hint << ": segment "
         << got.segment << " at " << got.distance << " m, looking at all gives " << want.segment
         << " at " << want.distance << " m";
}

// Everywhere around the line and from every hint (points as close to two segments as to
// one, on the middle line between the legs, on the points themselves), then along a truck's
// drive with the hint carried from step to step as its driver carries it, through a reset
// back along the line and a jump across to the other leg.
TEST(DrivingLineTest, SearchFromTheHintAnswersAsLookingAtEverySegment) {
  test::Harness h;
  FixtureTrack track(h.scene());
  auto& line = h.scene().CreateObject("Hairpin").Add<DrivingLine>();
  line.SetPoints(HairpinPoints());
  h.Frame();
  const int segments = static_cast<int>(line.points().size()) - 1;
  int looked = 0;
  for (float x = -8; x <= 20; x += 1)
    for (float z = -6; z <= 74; z += 2.5f)
      for (int hint = -1; hint <= segments + 1; ++hint) {
        ASSERT_TRUE(SameAnswer(line, {x, 0.7f, z}, hint));
        ++looked;
      }
  EXPECT_GT(looked, 10000);

  auto& truck =
      test::AddTestTruck(h.scene(), "Opponent", {0, 0, 0}, VehicleController::Driver::Opponent);
  truck.sceneObject().Add<OpponentDriver>().line = &line;
  int hint = -1, steps = 0;
  float furthest = 0;
  auto drive = [&](double seconds) {
    const double until = Time::SecondsSinceLaunch() + seconds;
    while (Time::SecondsSinceLaunch() < until) {
      h.Frame();
      const Vector3 at = truck.transform().position();
      ASSERT_TRUE(SameAnswer(line, at, hint)) << "step " << steps;
      hint = line.Locate(at, hint).segment;
      furthest = std::max(furthest, line.Locate(at, hint).distance);
      ++steps;
    }
  };
  drive(6);
  EXPECT_GT(furthest, 40) << "the truck drove along the line";
  truck.PlaceAt(line.PointAt(line.Locate(truck.transform().position(), hint).distance - 30), 0);
  drive(1);
  truck.PlaceAt({12, 0, 20}, 180);  // across to the way back
  drive(2);
  hint = -1;  // a driver that starts again
  drive(1);
}

// A distance along the line found from a segment near it (a driver's last place) gives the
// point and the stretches ahead that the search over the whole line gives: at the line's own
// points (where two segments meet, and the segment of no length), before it and past its end.
TEST(DrivingLineTest, DistancesFoundFromANearSegmentAnswerAsTheWholeLineDoes) {
  test::Harness h;
  auto& line = h.scene().CreateObject("Hairpin").Add<DrivingLine>();
  line.SetPoints(HairpinPoints());
  h.Frame();
  const int segments = static_cast<int>(line.points().size()) - 1;
  std::vector<float> distances{-3, 0, 60, 60.0001f, line.length(), line.length() + 4};
  for (float d = -2; d < line.length() + 3; d += 0.7f) distances.push_back(d);
  using Stretches = std::vector<std::pair<float, float>>;
  const auto stretches = [&](float from, int near) {
    Stretches out;
    line.ForEachStretch(
        from, from + 20,
        [&](const DrivingLine::Stretch& s) { out.emplace_back(s.distance, s.curvature); }, near);
    return out;
  };
  for (const float d : distances) {
    const Vector3 want = line.PointAt(d);
    const Stretches ahead = stretches(d, -1);
    for (int near = 0; near <= segments + 2; ++near) {
      const Vector3 got = line.PointAt(d, near);
      ASSERT_TRUE(got.x == want.x && got.y == want.y && got.z == want.z)
          << d << " m from segment " << near;
      ASSERT_EQ(stretches(d, near), ahead) << d << " m from segment " << near;
    }
  }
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
