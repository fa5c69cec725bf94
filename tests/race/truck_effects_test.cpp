// What a truck shows of its driving: flames and the driving camera's wider view while nitro
// burns, a shake as hard as the landing, marks where it slides on the road and dust off it.
#include "race/truck_effects.h"

#include <gtest/gtest.h>

#include "platform/physics/colliders.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/camera_effects.h"
#include "platform/render/effects_pass.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/truck_assembly.h"
#include "support/harness.h"

namespace rr {
namespace {

struct Track {
  test::Harness h;
  EffectsViewer seen;  // as a renderer would
  VehicleController* truck = nullptr;
  TruckEffects* effects = nullptr;
  CameraEffects* camera = nullptr;

  // A truck on a road strip (z from -20 to 60) with open ground beyond, and a driving camera
  // with its effects that follows it.
  Track() {
    SceneObject& ground = h.scene().CreateObject("Ground");
    ground.transform().SetLocalPosition({0, -0.5f, 0});
    ground.Add<BoxShape>().SetSize({400, 1, 400});
    SceneObject& road = h.scene().CreateObject("Road");
    road.transform().SetLocalPosition({0, -0.45f, 20});
    road.Add<BoxShape>().SetSize({12, 1, 80});
    SceneObject& root = h.scene().CreateObject("Truck");
    truck = &BuildTruck(root, 0, VehicleController::Driver::Opponent);
    effects = root.Get<TruckEffects>();
    SceneObject& eye = h.scene().CreateObject("MainCamera");
    eye.Add<Camera>();
    eye.Add<VehicleCamera>().target = &root;
    camera = &eye.Add<CameraEffects>();
    h.Advance(0.6);
  }
};

TEST(TruckEffects, NitroLightsTheFlamesAndWidensTheDrivingCameraUntilItStops) {
  Track t;
  ASSERT_NE(t.effects, nullptr);
  ASSERT_NE(t.effects->flames[0].get(), nullptr);
  DriveInput burn;
  burn.throttle = 1;
  burn.nitro = true;
  t.truck->SetInput(burn);
  t.h.Advance(1);
  for (auto& flame : t.effects->flames) EXPECT_GT(flame->level(), 0.9f);
  EXPECT_GT(t.camera->feel().widenDegrees(), CameraFeel::kBoostDegrees * 0.9f);
  // Behind the truck, pointing back.
  const Vector3 out = t.effects->flames[0]->transform().forward();
  EXPECT_LT(Dot(out, t.truck->transform().forward()), -0.9f);

  t.truck->SetInput({});
  t.h.Advance(4);
  for (auto& flame : t.effects->flames) EXPECT_EQ(flame->level(), 0);
  EXPECT_EQ(t.camera->feel().widenDegrees(), 0);
}

// The shake just after the truck lands from `height` metres.
float ShakeAfterDrop(float height) {
  Track t;
  t.truck->PlaceAt({0, height, 0}, 0);
  float most = 0;
  for (int i = 0; i < 150; ++i) {
    t.h.Frame();
    most = std::max(most, t.camera->feel().shake());
  }
  return most;
}

TEST(TruckEffects, AHardLandingShakesTheDrivingCameraAsHardAsItFell) {
  const float rest = ShakeAfterDrop(0.2f), low = ShakeAfterDrop(3), high = ShakeAfterDrop(9);
  EXPECT_EQ(rest, 0);
  EXPECT_GT(low, 0);
  EXPECT_GT(high, low + 0.2f);
}

TEST(TruckEffects, OnlyTheTruckTheCameraFollowsMovesIt) {
  Track t;
  SceneObject& other = t.h.scene().CreateObject("Other");
  other.transform().SetLocalPosition({30, 9, 0});
  auto& opponent = BuildTruck(other, 0, VehicleController::Driver::Opponent);
  DriveInput burn;
  burn.throttle = 1;
  burn.nitro = true;
  opponent.SetInput(burn);
  for (int i = 0; i < 150; ++i) {
    t.h.Frame();
    ASSERT_EQ(t.camera->feel().shake(), 0);
    ASSERT_EQ(t.camera->feel().widenDegrees(), 0);
  }
  EXPECT_GT(other.Get<TruckEffects>()->flames[0]->level(), 0.9f) << "its own flames burn";
}

TEST(TruckEffects, ASlideOnTheRoadLeavesMarksAndTheGroundThrowsDust) {
  Track t;
  // Fast and sideways along the road: marks, no dust.
  t.truck->body()->SetVelocity({9, 0, 16});
  for (int i = 0; i < 40; ++i) t.h.Frame();
  EXPECT_GT(t.effects->skidMarks->marks().size(), 4u);
  for (auto& dust : t.effects->dust) EXPECT_EQ(dust->TakePendingBurst(), 0);

  // Driving straight over the open ground: dust, no new marks.
  t.truck->PlaceAt({60, 0.6f, 0}, 0);
  t.h.Advance(0.5);
  const std::size_t marks = t.effects->skidMarks->marks().size();
  for (auto& dust : t.effects->dust) dust->TakePendingBurst();
  int thrown = 0;
  for (int i = 0; i < 30; ++i) {
    t.truck->body()->SetVelocity(t.truck->transform().forward() * 18);
    t.h.Frame();
    for (auto& dust : t.effects->dust) thrown += dust->TakePendingBurst();
  }
  EXPECT_GT(thrown, 5);
  EXPECT_EQ(t.effects->skidMarks->marks().size(), marks);
}

}  // namespace
}  // namespace rr
