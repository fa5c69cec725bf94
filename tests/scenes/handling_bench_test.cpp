// The handling bench: every truck of the garage on a flat test pad, headless. It measures how the
// steering answers (a step of full lock at 60 km/h), how far the body rolls at the cornering
// limit, whether a kerb, a ramp's side edge or a bank can roll a truck over at any speed up to
// its top speed, whether a barrier keeps it on a raised road, and what sets the trucks apart:
// weight, acceleration, top speed and grip. It prints a table of what it measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "content/truck_model.h"
#include "platform/physics/colliders.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/time.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/game_content.h"
#include "scenes/truck_assembly.h"
#include "support/harness.h"

namespace rr {
namespace {

constexpr float kDeg = 180 / std::numbers::pi_v<float>;

// A static box, turned about the heading axis and then the forward axis (a bank).
void AddBlock(Scene& scene, const char* name, Vector3 center, Vector3 size, float rollDeg = 0,
              float pitchDeg = 0) {
  SceneObject& o = scene.CreateObject(name);
  o.transform().SetLocalPosition(center);
  o.transform().SetLocalRotation(Quaternion::FromAxisAngle(rollDeg, Vector3::Forward()) *
                                 Quaternion::FromAxisAngle(pitchDeg, Vector3{1, 0, 0}));
  o.Add<BoxShape>().SetSize(size);
}

// One truck on the pad, driven by the bench's own hands (cruise control and a steering input).
class Bench {
 public:
  explicit Bench(int kind, Vector3 start = {0, 0, -400}) {
    RegisterGameContent();
    AddBlock(h.scene(), "Pad", {0, -0.5f, 0}, {1200, 1, 1200});
    root_ = &h.scene().CreateObject("Truck");
    root_->transform().SetLocalPosition(start);
    truck = &BuildTruck(*root_, kind, VehicleController::Driver::Opponent);
  }
  Scene& scene() { return h.scene(); }
  RigidBody& body() { return *truck->body(); }

  // Frames of 1/60 s for `seconds`, holding `speed` (m/s; < 0: full throttle) and `steer`.
  template <class Watch>
  void Drive(float seconds, float speed, float steer, Watch watch) {
    for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
      DriveInput in;
      in.steer = steer;
      if (speed < 0) {
        in.throttle = 1;
      } else {
        const float error = speed - truck->speed();
        in.throttle = std::clamp(error * 0.8f + 0.3f, 0.0f, 1.0f);
        if (error < -1.5f) in.brake = std::clamp(-error * 0.3f, 0.0f, 1.0f), in.throttle = 0;
      }
      truck->SetInput(in);
      h.Frame();
      watch();
    }
  }
  void Drive(float seconds, float speed, float steer) {
    Drive(seconds, speed, steer, [] {});
  }
  // Straight up to `speed` quickly: set going at it, then settled at it.
  void Launch(float speed) {
    h.Frame();
    body().SetVelocity(truck->transform().forward() * speed);
    Drive(1.5f, speed, 0);
  }
  float YawRate() { return Dot(body().angularVelocity(), Vector3::Up()); }
  float RollDeg() {
    const Vector3 right = truck->transform().rotation() * Vector3{1, 0, 0};
    return std::asin(std::clamp(right.y, -1.0f, 1.0f)) * kDeg;
  }
  float Upright() { return Dot(truck->transform().rotation() * Vector3::Up(), Vector3::Up()); }

  VehicleController* truck = nullptr;

 private:
  test::Harness h;
  SceneObject* root_ = nullptr;
};

struct StepResponse {
  float steady = 0, riseTime = 0, overshoot = 0;
};

// Full right lock at 60 km/h, the speed held: how soon the yaw rate gets to 90 % of where it
// settles, and how far it goes past.
StepResponse StepSteer(int kind) {
  Bench b(kind);
  b.Launch(60 / 3.6f);
  b.Drive(1, 60 / 3.6f, 0);
  std::vector<float> yaw;
  b.Drive(3, 60 / 3.6f, 1, [&] { yaw.push_back(b.YawRate()); });
  StepResponse r;
  const std::size_t lastSecond = yaw.size() - 60;
  for (std::size_t i = lastSecond; i < yaw.size(); ++i) r.steady += yaw[i] / 60;
  r.riseTime = 99;
  float most = 0;
  for (std::size_t i = 0; i < yaw.size(); ++i) {
    if (r.riseTime > 90 && yaw[i] >= 0.9f * r.steady) r.riseTime = static_cast<float>(i + 1) / 60;
    most = std::max(most, yaw[i]);
  }
  r.overshoot = r.steady > 0 ? most / r.steady - 1 : 99;
  if (std::getenv("RR_BENCH_TRACE"))
    for (std::size_t i = 0; i < 60; i += 2) std::printf("%.2f ", yaw[i]);
  if (std::getenv("RR_BENCH_TRACE")) std::printf("\n");
  return r;
}

struct Cornering {
  float grip = 0;     // the most sideways acceleration held in a steady full-lock circle, m/s^2
  float rollDeg = 0;  // the most body roll in any steady circle up to top speed
};

// Full lock in steady circles at speeds from walking pace to top speed.
Cornering CorneringSweep(int kind) {
  Cornering c;
  const float top = TruckSpecOf(kind).topSpeed;
  for (float v = 8; v <= top + 0.01f; v += 2) {
    Bench b(kind);
    b.Launch(v);
    float lateral = 0, roll = 0;
    int samples = 0;
    b.Drive(4, v, 1);
    b.Drive(1.5f, v, 1, [&] {
      lateral += std::fabs(b.YawRate() * b.truck->speed());
      roll = std::max(roll, std::fabs(b.RollDeg()));
      ++samples;
    });
    c.grip = std::max(c.grip, lateral / static_cast<float>(samples));
    c.rollDeg = std::max(c.rollDeg, roll);
  }
  return c;
}

struct Straight {
  float to60 = 0;  // seconds from rest to 60 km/h
  float top = 0;   // m/s after 40 s of full throttle
};

Straight Acceleration(int kind) {
  Bench b(kind, {0, 0, -580});
  b.Drive(1, 0, 0);
  Straight s;
  float t = 0;
  b.Drive(40, -1, 0, [&] {
    t += 1.0f / 60;
    if (s.to60 == 0 && b.truck->speed() >= 60 / 3.6f) s.to60 = t;
    s.top = std::max(s.top, b.truck->speed());
  });
  return s;
}

TEST(HandlingBench, SteeringAnswersAtOnceAndTheBodyStaysLevelInTurns) {
  std::printf(
      "| truck | mass kg | 0-60 km/h s | top km/h | grip m/s^2 | yaw rise s | overshoot %% "
      "| roll deg |\n|---|---|---|---|---|---|---|---|\n");
  std::vector<Straight> straights;
  std::vector<Cornering> corners;
  for (int kind = 0; kind < kTruckCount; ++kind) {
    SCOPED_TRACE(testing::Message() << "truck " << kind);
    const StepResponse step = StepSteer(kind);
    const Cornering corner = CorneringSweep(kind);
    const Straight straight = Acceleration(kind);
    std::printf("| %d | %.0f | %.2f | %.0f | %.1f | %.2f | %.0f | %.1f |\n", kind,
                TruckSpecOf(kind).mass, straight.to60, straight.top * 3.6f, corner.grip,
                step.riseTime, step.overshoot * 100, corner.rollDeg);
    EXPECT_GT(step.steady, 0.2f) << "it turns";
    EXPECT_LE(step.riseTime, 0.35f);
    EXPECT_LE(step.overshoot, 0.15f);
    EXPECT_LE(corner.rollDeg, 8);
    straights.push_back(straight);
    corners.push_back(corner);
  }
  // Each truck drives apart from the others: heavier, quicker off the line, faster and
  // gripping harder than the one before it in the garage, by a margin a driver feels.
  for (std::size_t k = 1; k < straights.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "truck " << k);
    EXPECT_GT(TruckSpecOf(static_cast<int>(k)).mass, TruckSpecOf(static_cast<int>(k - 1)).mass);
    EXPECT_LT(straights[k].to60, straights[k - 1].to60 * 0.97f);
    EXPECT_GT(straights[k].top, straights[k - 1].top * 1.03f);
    EXPECT_GT(corners[k].grip, corners[k - 1].grip * 1.02f);
  }
}

// Whatever the speed up to its top speed, a truck keeps its wheels under it over a diagonal
// kerb, off a ramp under one side's wheels (over its end, or steered off its side), and steering
// hard both ways on a bank.
TEST(HandlingBench, NoKerbRampEdgeOrBankRollsATruckOver) {
  enum Piece { Kerb, RampEnd, RampSide, Bank };
  std::printf(
      "| truck | most lean, kerb deg | ramp end | ramp side | bank |\n|---|---|---|---|---|\n");
  for (int kind = 0; kind < kTruckCount; ++kind) {
    float mostLean[4] = {};
    for (Piece piece : {Kerb, RampEnd, RampSide, Bank})
      for (float share : {0.5f, 0.75f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "truck " << kind << " piece " << piece << " at " << share
                                        << " of top speed");
        Bench b(kind, {0, piece == Bank ? 4.0f : 0.0f, -60});
        const float v = TruckSpecOf(kind).topSpeed * share;
        switch (piece) {
          case Kerb:  // 0.3 m high, crossed at a shallow 20 degrees
            AddBlock(b.scene(), "Kerb", {0, 0.15f, 0}, {40, 0.3f, 1.2f});
            b.scene().Find("Kerb")->transform().SetLocalRotation(
                Quaternion::FromAxisAngle(70, Vector3::Up()));
            break;
          case RampEnd:
          case RampSide:  // a wedge under the left wheels only, 1.25 m high at its end
            AddBlock(b.scene(), "Ramp", {-2.6f, 0, 0}, {4, 0.2f, 16}, 0, -9);
            break;
          case Bank:  // a wide slope banked 25 degrees
            AddBlock(b.scene(), "Bank", {0, 2, 0}, {300, 1, 600}, 25, 0);
            break;
        }
        // Upright against the ground under it.
        const Vector3 ground =
            piece == Bank ? Quaternion::FromAxisAngle(25, Vector3::Forward()) * Vector3::Up()
                          : Vector3::Up();
        auto upright = [&] { return Dot(b.truck->transform().rotation() * Vector3::Up(), ground); };
        float least = 1, highest = 0;
        const int before = b.truck->placements();
        auto watch = [&] {
          least = std::min(least, upright());
          highest = std::max(highest, b.truck->transform().position().y);
        };
        b.Launch(v);
        const float base = b.truck->transform().position().y;
        if (piece == Bank) {
          b.Drive(1.2f, v, 1, watch);
          b.Drive(1.2f, v, -1, watch);
        } else {
          while (b.truck->transform().position().z < 0) b.Drive(1.0f / 60, v, 0, watch);
          b.Drive(5, v, piece == RampSide ? 0.5f : 0, watch);
        }
        b.Drive(2, 0, 0, watch);
        mostLean[piece] =
            std::max(mostLean[piece], std::acos(std::clamp(least, -1.0f, 1.0f)) * kDeg);
        if (piece == RampEnd || piece == RampSide) {
          EXPECT_GT(highest, base + 0.4f) << "met the ramp";
        }
        EXPECT_GT(least, 0.5f) << "leaned past 60 degrees";
        EXPECT_GT(upright(), 0.9f) << "not back on its wheels";
        EXPECT_EQ(b.truck->placements(), before) << "needed the automatic reset";
      }
    std::printf("| %d | %.0f | %.0f | %.0f | %.0f |\n", kind, mostLean[0], mostLean[1], mostLean[2],
                mostLean[3]);
  }
}

// A raised road with barriers: steered hard into the barrier at top speed, the truck stays up
// on the road.
TEST(HandlingBench, ABarrierKeepsATruckOnARaisedRoad) {
  constexpr float kDeck = 6;
  for (int kind = 0; kind < kTruckCount; ++kind)
    for (float steer : {1.0f, 0.4f}) {
      SCOPED_TRACE(testing::Message() << "truck " << kind << " steer " << steer);
      Bench b(kind, {0, kDeck, -150});
      AddBlock(b.scene(), "Deck", {0, kDeck - 0.5f, 0}, {12, 1, 400});
      for (float side : {-1.0f, 1.0f})
        AddBlock(b.scene(), side < 0 ? "BarrierL" : "BarrierR", {side * 6.2f, kDeck + 0.55f, 0},
                 {0.4f, 1.1f, 400});
      b.Launch(TruckSpecOf(kind).topSpeed);
      float lowest = 100;
      auto watch = [&] { lowest = std::min(lowest, b.truck->transform().position().y); };
      b.Drive(1.5f, TruckSpecOf(kind).topSpeed, steer, watch);
      b.Drive(4, TruckSpecOf(kind).topSpeed, 0, watch);
      EXPECT_GT(lowest, kDeck - 0.5f) << "fell off the road";
      EXPECT_GT(b.Upright(), 0.9f);
    }
}

}  // namespace
}  // namespace rr
