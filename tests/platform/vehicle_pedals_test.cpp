// The pedal rules on their own: what throttle, brake and handbrake do at each speed and gear.
#include <gtest/gtest.h>

#include "platform/vehicle/pedals.h"

namespace rr {
namespace {

// Feeds hand-built pedal states to Pedals and checks the engine and brake force of each axle and
// the gear it returns, with no scene or physics step. The first test walks a table of speeds,
// gears and pedals on a truck with round numbers. The other two use a default TruckBuild and
// derive what they expect from its fields, so retuning the defaults needn't break them.
TEST(Pedals, ThrottleBrakeAndHandbrakeByDirectionOfTravel) {
  TruckBuild build;
  build.mass = 2000;
  build.engineForce = 10000;
  build.topSpeed = 30;
  build.reverseSpeed = 8;
  build.brakeDeceleration = 9;
  // 9 m/s² on 2000 kg is 18000 N, so a row with a brakeShare of 0.6 expects 10800 N over the two
  // axles.
  const float full = build.brakeDeceleration * build.mass;  // newtons, both axles
  const float pull = build.engineForce;
  // Reverse has 0.6 of the forward pull, here -6000 N; the sign is the direction of travel.
  const float back = -0.6f * build.engineForce;
  enum Pull { None, Forward, Back };
  const struct {
    const char* what;
    float throttle, brake;
    bool handbrake;
    float speed;
    Gear gear;
    Pull engine;
    float brakeShare;  // of full braking, both axles together (the handbrake's rear aside)
    Gear next;
  } cases[] = {
      {"throttle from rest pulls forward", 1, 0, false, 0, Gear::Forward, Forward, 0,
       Gear::Forward},
      {"throttle at top speed no longer pulls", 1, 0, false, 30, Gear::Forward, None, kCoastBrake,
       Gear::Forward},
      {"throttle while rolling back brakes first", 1, 0, false, -4, Gear::Forward, None, 1,
       Gear::Forward},
      {"throttle while reversing brakes first", 0.5f, 0, false, -4, Gear::Reverse, None, 0.5f,
       Gear::Reverse},
      {"throttle once stopped in reverse goes forward", 1, 0, false, -0.2f, Gear::Reverse, Forward,
       0, Gear::Forward},
      {"brake while moving forward brakes", 0, 1, false, 12, Gear::Forward, None, 1, Gear::Forward},
      {"brake and throttle together: the brake wins", 1, 0.6f, false, 12, Gear::Forward, None, 0.6f,
       Gear::Forward},
      {"brake held at rest reverses", 0, 1, false, 0.3f, Gear::Forward, Back, 0, Gear::Reverse},
      {"brake in reverse at reverse top speed no longer pulls", 0, 1, false, -8, Gear::Reverse,
       None, kCoastBrake, Gear::Reverse},
      {"brake in reverse while rolling forward brakes", 0, 1, false, 5, Gear::Reverse, None, 1,
       Gear::Reverse},
      {"coasting forward: a little engine braking", 0, 0, false, 15, Gear::Forward, None,
       kCoastBrake, Gear::Forward},
      {"coasting backward: the same", 0, 0, false, -3, Gear::Reverse, None, kCoastBrake,
       Gear::Reverse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PedalState in;
    in.throttle = c.throttle;
    in.brake = c.brake;
    in.handbrake = c.handbrake;
    in.speed = c.speed;
    in.gear = c.gear;
    const PedalForces out = Pedals(in, build);
    const float engine = out.frontEngine + out.rearEngine;
    // Going backward the brake pedal acts as the throttle, so the pull scales with c.brake there.
    // None asks for exactly zero, as no engine force may be left while the truck brakes or coasts.
    switch (c.engine) {
      case None:
        EXPECT_EQ(engine, 0);
        break;
      case Forward:
        EXPECT_NEAR(engine, pull * c.throttle, 1);
        break;
      case Back:
        EXPECT_NEAR(engine, back * c.brake, 1);
        break;
    }
    EXPECT_NEAR(out.frontBrake + out.rearBrake, c.brakeShare * full, 1);
    EXPECT_NEAR(out.frontBrake, out.rearBrake, 1) << "braked evenly";
    // The gear changes only close to rest: throttle in reverse keeps Reverse at -4 m/s but gives
    // Forward at -0.2.
    EXPECT_EQ(out.gear, c.next);
  }
}

TEST(Pedals, TheHandbrakeLocksTheRearAxleWhateverElseIsHeld) {
  TruckBuild build;
  const float full = build.brakeDeceleration * build.mass;
  for (float throttle : {0.0f, 1.0f})
    for (float speed : {-3.0f, 0.0f, 20.0f}) {
      SCOPED_TRACE(testing::Message() << "throttle " << throttle << " speed " << speed);
      PedalState in;
      in.throttle = throttle;
      in.handbrake = true;
      in.speed = speed;
      const PedalForces out = Pedals(in, build);
      EXPECT_EQ(out.rearEngine, 0);
      // The rear axle alone gets the braking that the foot brake spreads over both, twice its
      // usual half.
      EXPECT_NEAR(out.rearBrake, full, 1);
      EXPECT_LT(out.frontBrake, full / 2 + 1);
      // At -3 m/s the throttle brakes before it pulls, so front pull is expected only from rest or
      // rolling forward.
      if (throttle > 0 && speed >= 0) {
        EXPECT_GT(out.frontEngine, 0) << "the front still pulls";
      }
    }
}

TEST(Pedals, NitroPullsHarderAndFurtherAndNoControlHoldsTheTruck) {
  TruckBuild build;
  PedalState in;
  in.throttle = 1;
  // Exactly at top speed the plain engine has already stopped pulling, so force that appears once
  // nitro is on comes from nitro alone.
  in.speed = build.topSpeed;
  EXPECT_EQ(Pedals(in, build).frontEngine + Pedals(in, build).rearEngine, 0);
  in.nitro = true;
  const PedalForces burning = Pedals(in, build);
  EXPECT_GT(burning.frontEngine + burning.rearEngine, 0) << "past the plain top speed";
  in.speed = 0;
  EXPECT_NEAR(Pedals(in, build).frontEngine + Pedals(in, build).rearEngine,
              build.engineForce * (1 + build.nitroForce), 1);

  // Throttle and nitro are still held here, so this shows that losing control overrides both and
  // brakes fully, even at rest.
  in.control = false;
  const PedalForces held = Pedals(in, build);
  EXPECT_EQ(held.frontEngine + held.rearEngine, 0);
  EXPECT_NEAR(held.frontBrake + held.rearBrake, build.brakeDeceleration * build.mass, 1);
}

}  // namespace
}  // namespace rr
