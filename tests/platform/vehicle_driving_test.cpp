// Trucks on the fixture track: they accelerate, brake, reverse, steer, jump and land; the
// control flag freezes them; the reset puts a flipped truck back on its wheels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/physics/rigid_body.h"
#include "platform/services/input.h"
#include "platform/services/log.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle_fixture.h"
#include "support/harness.h"

namespace rr {
namespace {

using test::AddTestTruck;
using test::FixtureTrack;
using test::UpOf;

class VehicleDriving : public ::testing::Test {
 protected:
  // Holds the given keys for `seconds`, then lets them go.
  void Hold(std::initializer_list<Key> keys, double seconds) {
    // The keys go up without a further frame, so on return the truck is still in the state of the
    // last driven frame.
    for (Key k : keys) Input::SetKey(k, true);
    h.Advance(seconds);
    for (Key k : keys) Input::SetKey(k, false);
  }
  // Has to be declared before the track: members are built in order, and the track puts its
  // objects in this harness's scene.
  test::Harness h;
  FixtureTrack track{h.scene()};
};

TEST_F(VehicleDriving, AcceleratesBrakesToAStopAndReverses) {
  auto& truck = AddTestTruck(h.scene(), "Truck", {0, 0, 0});
  h.Advance(1);
  EXPECT_EQ(truck.groundedWheels(), 4) << "settles on its wheels";
  EXPECT_NEAR(truck.transform().position().z, 0, 0.05f) << "and stands still";

  Hold({Key::Accelerate}, 4);
  const float fast = truck.speed();
  EXPECT_GT(fast, 15);
  EXPECT_LT(fast, truck.build.topSpeed);
  EXPECT_GT(truck.transform().position().z, 30);
  EXPECT_NEAR(truck.transform().position().x, 0, 0.5f) << "runs straight";
  EXPECT_GT(UpOf(truck).y, 0.98f);

  const float brakeAt = truck.transform().position().z;
  // The loop below ends at a near stop, or at 20 s on the clock if the truck does not get there;
  // about 5 s have passed by now.
  Input::SetKey(Key::Brake, true);
  while (truck.speed() > 0.5f && Time::SecondsSinceLaunch() < 20) h.Frame();
  const float stopping = truck.transform().position().z - brakeAt;
  // v^2 / 2a at the truck's braking, with some allowance for the brakes biting in.
  EXPECT_LT(stopping, fast * fast / (2 * truck.build.brakeDeceleration) * 1.6f + 5);
  // Bounded from below too, so that brakes far stronger than the build says also fail. With 20 m/s
  // and 10 m/s^2, say, v^2 / 2a is 20 m and the accepted range is 14 to 37 m.
  EXPECT_GT(stopping, fast * fast / (2 * truck.build.brakeDeceleration) * 0.7f);

  h.Advance(3);  // still holding the brake: it reverses
  Input::SetKey(Key::Brake, false);
  EXPECT_LT(truck.speed(), -3);
  EXPECT_GE(truck.speed(), -truck.build.reverseSpeed - 0.5f);
  EXPECT_GT(UpOf(truck).y, 0.98f);
}

TEST_F(VehicleDriving, SteersEitherWayAndTheLockNarrowsWithSpeed) {
  struct Case {
    Key key;
    float side;
  };
  for (Case c : {Case{Key::SteerRight, 1}, Case{Key::SteerLeft, -1}}) {
    SCOPED_TRACE(c.side > 0 ? "right" : "left");
    // Starting 60 m out on the side it will turn towards keeps the truck clear of the ramp, which
    // spans x -6 to 6; the ground reaches 240 m each way.
    auto& truck = AddTestTruck(h.scene(), c.side > 0 ? "Right" : "Left", {c.side * 60, 0, -150});
    h.Advance(0.5);
    const float lockAtRest = truck.MaxSteerAngle();
    Hold({Key::Accelerate}, 2.5);
    EXPECT_LT(truck.MaxSteerAngle(), lockAtRest * 0.8f);
    const float heading = truck.transform().rotation().Heading();
    Hold({Key::Accelerate, c.key}, 2);
    // The remainder brings the difference into -180 to 180, so passing the wrap of the heading
    // does no harm: from 10 to 350 is 340, which becomes -20. Times the side, a turn the right way
    // is positive.
    float turned = std::remainder(truck.transform().rotation().Heading() - heading, 360.0f);
    EXPECT_GT(turned * c.side, 30) << "turned " << turned;
    EXPECT_GT(UpOf(truck).y, 0.9f) << "stays on its wheels through the turn";
    EXPECT_GE(truck.groundedWheels(), 3);
    // The keys are not tied to one truck, so this one goes before the next is made and driven.
    h.engine().Remove(truck.sceneObject(), 0);
    h.Frame();
  }
}

TEST_F(VehicleDriving, JumpsOffTheRampAndLandsOnItsWheels) {
  auto& truck = AddTestTruck(h.scene(), "Truck", {0, 0, 0});
  h.Advance(0.5);
  Input::SetKey(Key::Accelerate, true);
  float airborne = 0, highest = 0;
  bool landed = false;
  while (Time::SecondsSinceLaunch() < 14) {
    h.Frame();
    const float z = truck.transform().position().z;
    // Counts from the ramp's sheer back at z = 134 onwards, so the drop onto the wheels at the
    // start is not taken for flight.
    if (z > FixtureTrack::kRampStart + FixtureTrack::kRampLength) {
      if (truck.groundedWheels() == 0) airborne += Time::FrameSeconds();
      highest = std::max(highest, truck.transform().position().y);
      // Needing 0.3 s in the air first keeps four wheels on the ground just past the ramp from
      // passing as a landing. The airtime is a sum over frames, so short hops add up.
      if (airborne > 0.3f && truck.groundedWheels() == 4) {
        landed = true;
        break;
      }
    }
  }
  EXPECT_GT(airborne, 0.3f) << "it flew";
  EXPECT_GT(highest, FixtureTrack::kRampHeight);
  ASSERT_TRUE(landed);
  // The throttle is still held, which is why the truck should be moving fast after this.
  h.Advance(1.5);
  EXPECT_GT(UpOf(truck).y, 0.95f) << "landed upright";
  EXPECT_GT(truck.speed(), 10) << "and drives on";
  EXPECT_NEAR(truck.transform().position().x, 0, 2);
}

TEST_F(VehicleDriving, AClearedControlFlagMeansNoInputAndABrakedStop) {
  for (auto driver : {VehicleController::Driver::Player, VehicleController::Driver::Opponent}) {
    const bool player = driver == VehicleController::Driver::Player;
    SCOPED_TRACE(player ? "player" : "opponent");
    auto& truck =
        AddTestTruck(h.scene(), player ? "P" : "O", {player ? -60.0f : 60.0f, 0, -150}, driver);
    // Both a direct input and the held key are in place for either kind of driver, and neither is
    // withdrawn before the checks. The stop therefore has to come from the flag.
    truck.SetInput({1, 0, 0.5f, false, true});
    Input::SetKey(Key::Accelerate, true);
    h.Advance(3);
    const float fast = truck.speed();
    EXPECT_GT(fast, 8) << "driven while the flag is set";

    truck.canControl = false;
    h.Advance(4);
    EXPECT_NEAR(truck.speed(), 0, 0.2f) << "brakes to a stop";
    const Vector3 stopped = truck.transform().position();
    h.Advance(2);
    // Stricter than the speed check: 0.1 m in 2 s catches a creep of 0.05 m/s, which the 0.2
    // tolerance would let through.
    EXPECT_LT(Distance(truck.transform().position(), stopped), 0.1f) << "and stays put";
    EXPECT_EQ(truck.appliedInput().throttle, 0);
    EXPECT_EQ(truck.appliedInput().steer, 0);
    Input::SetKey(Key::Accelerate, false);
    h.engine().Remove(truck.sceneObject(), 0);
    h.Frame();
  }
}

TEST_F(VehicleDriving, TheFinishDragOnTopOfTheBrakesStopsATruckSooner) {
  float stopping[2];
  for (int withDrag = 0; withDrag < 2; ++withDrag) {
    // Both runs have the same start, heading and timing, on opposite sides of the ramp, so they
    // reach the braking point at like speeds.
    auto& truck =
        AddTestTruck(h.scene(), withDrag ? "Drag" : "Brakes", {withDrag ? 60.0f : -60.0f, 0, -200});
    h.Advance(0.5);
    Hold({Key::Accelerate}, 4);
    const float from = truck.transform().position().z;
    truck.canControl = false;
    // Set after the run-up; any earlier, the drag would also lower the speed the truck brakes
    // from.
    if (withDrag) truck.body()->linearDamping = 1.2f;
    h.Advance(6);
    // Both trucks must have stopped, or the distances below would not be stopping distances.
    EXPECT_NEAR(truck.speed(), 0, 0.2f);
    stopping[withDrag] = truck.transform().position().z - from;
    h.engine().Remove(truck.sceneObject(), 0);
    h.Frame();
  }
  EXPECT_LT(stopping[1], stopping[0] * 0.9f);
}

TEST_F(VehicleDriving, NitroPullsHarderWhileItBurns) {
  float speeds[2];
  for (int nitro = 0; nitro < 2; ++nitro) {
    auto& truck = AddTestTruck(h.scene(), nitro ? "N" : "Plain", {nitro ? 60.0f : -60.0f, 0, -200});
    h.Advance(0.5);
    if (nitro)
      Hold({Key::Accelerate, Key::Nitro}, 4);
    else
      Hold({Key::Accelerate}, 4);
    speeds[nitro] = truck.speed();
    h.engine().Remove(truck.sceneObject(), 0);
    h.Frame();
  }
  // Same throttle for the same 4 s, so the gain is the nitro's: 20 m/s without it would call for
  // more than 23 m/s with it.
  EXPECT_GT(speeds[1], speeds[0] * 1.15f);
}

TEST_F(VehicleDriving, AFlippedTruckIsPutBackOnItsWheels) {
  enum class How { AutomaticReset, ResetCarImediate };
  for (How how : {How::AutomaticReset, How::ResetCarImediate}) {
    const bool automatic = how == How::AutomaticReset;
    SCOPED_TRACE(automatic ? "automatic reset" : "ResetCarImediate");
    auto& truck = AddTestTruck(h.scene(), "Flipped", {automatic ? 40.0f : -40.0f, 2.5f, 0});
    truck.transform().SetLocalRotation(Quaternion::FromEuler(0, 30, 180));  // on its roof
    h.Advance(1.5);
    // The precondition for both ways: a truck that had rolled back by itself would prove nothing
    // about the reset.
    ASSERT_LT(UpOf(truck).y, -0.9f) << "lies on its roof";
    EXPECT_EQ(truck.groundedWheels(), 0);

    if (automatic) {
      EXPECT_GT(truck.resetTimer, 0.5f) << "the reset timer runs while it lies there";
      // The timer already has over half a second on it, so a full period more is certain to take
      // it past the limit.
      h.Advance(VehicleController::kAutoResetSeconds);
    } else {
      LogCapture log;
      const Vector3 before = truck.transform().position();
      truck.ResetCarImediate();
      EXPECT_EQ(log.lines(), (std::vector<std::string>{"outt", "out", "in"}));
      EXPECT_EQ(truck.resetTimer, 0);
      // No frame runs between the call and these checks, so the lift of 3 m, the kept heading and
      // the upright pose must come from the call itself.
      EXPECT_NEAR(truck.transform().position().y, before.y + 3, 1e-4f);
      EXPECT_NEAR(truck.transform().rotation().Heading(), 30, 0.5f) << "keeps its heading";
      EXPECT_GT(UpOf(truck).y, 0.999f);
    }
    h.Advance(2);
    EXPECT_GT(UpOf(truck).y, 0.95f);
    EXPECT_EQ(truck.groundedWheels(), 4);
    EXPECT_LT(truck.resetTimer, 0.1f);
    h.engine().Remove(truck.sceneObject(), 0);
    h.Frame();
  }
}

TEST_F(VehicleDriving, AStuckTruckIsResetOntoItsLine) {
  DrivingLine& line = track.AddTurningLine(h.scene());
  // Nose against a wall, off the line, throttle held.
  SceneObject& wall = h.scene().CreateObject("Wall");
  // The wall stands on the ground with its near face at z = 11.5, 4.5 m ahead of the truck's
  // origin. The line runs along x = 0 here, 25 m to the side.
  wall.transform().SetLocalPosition({25, 1.5f, 12});
  wall.Add<BoxShape>().SetSize({10, 3, 1});
  auto& truck = AddTestTruck(h.scene(), "Stuck", {25, 0, 7});
  truck.resetLine = &line;
  Input::SetKey(Key::Accelerate, true);
  // A second to run into the wall, the full reset period, and a second to settle on the line, with
  // the throttle held throughout.
  h.Advance(1 + VehicleController::kAutoResetSeconds + 1);
  Input::SetKey(Key::Accelerate, false);
  const DrivingLine::Place place = line.Locate(truck.transform().position());
  EXPECT_LT(place.offset, 2) << "back on the line";
  EXPECT_EQ(truck.groundedWheels(), 4);
}

// Ten seconds of a truck zigzagging over hills of small triangles, a block and the ramp,
// recorded frame by frame: its pose and what each wheel's ray found. A plate joins the scenery
// just ahead of the truck for a while: the static batch is made anew under the wheels, twice.
std::vector<float> DriveOverHills(PhysicsWorld::WheelRayWalk walk, int& groundedFrames) {
  // The choice of walk outlives the harness, so it is made before the scene is built and put back
  // to kBounds at the end.
  PhysicsWorld::SetWheelRayWalk(walk);
  std::vector<float> trace;
  {
    test::Harness h;
    FixtureTrack track{h.scene()};
    std::vector<Vector3> v;
    std::vector<int> idx;
    constexpr int kAcross = 24, kAlong = 50;  // 2 m cells, x -24..24, z 10..110
    for (int i = 0; i <= kAcross; ++i)
      for (int j = 0; j <= kAlong; ++j) {
        const float x = -24.0f + 2.0f * static_cast<float>(i),
                    z = 10.0f + 2.0f * static_cast<float>(j);
        // Heights stay between 0.05 and 0.85, so the hills lie above the flat ground at y = 0 and
        // the wheel rays meet them first.
        v.push_back({x, 0.45f + 0.4f * std::sin(0.7f * x) * std::cos(0.5f * z), z});
      }
    for (int i = 0; i < kAcross; ++i)
      for (int j = 0; j < kAlong; ++j) {
        // Points are stored along z first, 51 to a row, so b is the neighbour of a across x: for i
        // = 1, j = 2, a is 53 and b is 104.
        const int a = i * (kAlong + 1) + j, b = a + kAlong + 1;
        idx.insert(idx.end(), {a, a + 1, b, b, a + 1, b + 1});
      }
    h.scene().CreateObject("Hills").Add<MeshShape>().SetMesh(v, idx);
    SceneObject& block = h.scene().CreateObject("Block");
    block.transform().SetLocalPosition({3, 0.9f, 60});
    // Its top is at 1.05, 0.2 above the highest possible hill, so it gives the wheels an edge to
    // climb.
    block.Add<BoxShape>().SetSize({2, 0.3f, 6});
    auto& truck = AddTestTruck(h.scene(), "Truck", {0, 0.5f, -10});
    Input::SetKey(Key::Accelerate, true);
    SceneObject* plate = nullptr;
    for (int frame = 0; frame < 600; ++frame) {
      // Changes side every 70 frames: left for frames 0 to 69, right for 70 to 139, and so on.
      // Tied to the frame number, the steering is the same in both runs.
      const bool left = (frame / 70) % 2 == 0;
      Input::SetKey(Key::SteerLeft, left);
      Input::SetKey(Key::SteerRight, !left);
      if (frame == 300) {
        const Vector3 c = truck.transform().position() + truck.transform().forward() * 4;
        // Set 0.12 m above the first wheel's last contact, so that the plate lies over the surface
        // there and changes what the rays find.
        const float y = truck.wheels().front().contactPoint.y + 0.12f;
        plate = &h.scene().CreateObject("Plate");
        plate->Add<MeshShape>().SetMesh({{c.x - 3, y, c.z - 3},
                                         {c.x - 3, y, c.z + 3},
                                         {c.x + 3, y, c.z - 3},
                                         {c.x + 3, y, c.z + 3}},
                                        {0, 1, 2, 2, 1, 3});
      }
      if (frame == 420) plate->SetActive(false);
      h.Frame();
      const Vector3 p = truck.transform().position();
      const Quaternion r = truck.transform().rotation();
      // With four wheels a frame adds 7 + 4 * 9 = 43 values, so value 4300 in a failure message is
      // the x position in frame 100.
      trace.insert(trace.end(), {p.x, p.y, p.z, r.x, r.y, r.z, r.w});
      for (const WheelState& w : truck.wheels())
        trace.insert(trace.end(), {w.contactPoint.x, w.contactPoint.y, w.contactPoint.z,
                                   w.contactNormal.x, w.contactNormal.y, w.contactNormal.z,
                                   w.suspensionLength, w.grip, w.grounded ? 1.0f : 0.0f});
      // Adds to the caller's count without clearing it, so the caller has to start from 0.
      groundedFrames += truck.groundedWheels() > 0 && p.z > 10 && p.z < 110 ? 1 : 0;
    }
    for (Key k : {Key::Accelerate, Key::SteerLeft, Key::SteerRight}) Input::SetKey(k, false);
  }
  PhysicsWorld::SetWheelRayWalk(PhysicsWorld::WheelRayWalk::kBounds);
  return trace;
}

TEST(VehicleWheelRays, WalkingTheBatchByTheRaysBoundsFindsWhatTheGeneralWalkFinds) {
  int onHills = 0, onHillsGeneral = 0;
  const std::vector<float> bounds = DriveOverHills(PhysicsWorld::WheelRayWalk::kBounds, onHills);
  const std::vector<float> general =
      DriveOverHills(PhysicsWorld::WheelRayWalk::kGeneral, onHillsGeneral);
  // Without this, two equal traces could come from a truck that missed the hills.
  EXPECT_GT(onHills, 200) << "the wheels rode over the hills";
  // Has to stop the test on failure, as the loop below indexes both traces by the length of one.
  ASSERT_EQ(bounds.size(), general.size());
  // Becomes the index of the first value whose bits differ, or the full length if there is none.
  // Comparing bytes also tells 0 from -0.
  std::size_t first = 0;
  while (first < bounds.size() && std::memcmp(&bounds[first], &general[first], sizeof(float)) == 0)
    ++first;
  EXPECT_EQ(first, bounds.size()) << "the walks part at value " << first << " of " << bounds.size();
}

TEST_F(VehicleDriving, AddVelocityToTruckChangesNothing) {
  auto& truck = AddTestTruck(h.scene(), "Truck", {0, 0, 0});
  h.Advance(1);
  const Vector3 v = truck.body()->velocity();
  truck.AddVelocityToTruck();
  // Read with no frame in between, so physics cannot have altered the velocity and exact equality
  // is fair.
  EXPECT_EQ(truck.body()->velocity(), v);
}

}  // namespace
}  // namespace rr
