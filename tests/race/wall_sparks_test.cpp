// A truck scraping a wall shows it and sounds it: sparks thrown from the contact and steel
// grinding, both gone once it is clear of the wall.
#include "race/wall_sparks.h"

#include <gtest/gtest.h>

#include "content/truck_model.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/colliders.h"
#include "platform/physics/rigid_body.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/truck_sound.h"
#include "scenes/truck_assembly.h"
#include "support/harness.h"

namespace rr {
namespace {

// Drives a truck at a slant into a long wall and follows two results of the contact, the pending
// spark bursts and the scrape sound. Sparks must be absent before the wall and appear with the
// grinding while the truck rubs along it. Both must have ended some time after it is placed
// elsewhere.
TEST(WallSparks, AScrapeThrowsSparksFromTheContactAndGrindsUntilClear) {
  test::Harness h;
  SceneObject& ground = h.scene().CreateObject("Ground");
  ground.transform().SetLocalPosition({0, -0.5f, 0});
  ground.Add<BoxShape>().SetSize({400, 1, 400});
  SceneObject& wall = h.scene().CreateObject("Wall");
  // The wall's near face is at x = 6.2 - 0.4 / 2 = 6, which is the x the sparks are expected at
  // below.
  wall.transform().SetLocalPosition({6.2f, 1.5f, 50});
  wall.Add<BoxShape>().SetSize({0.4f, 3, 120});
  SceneObject& root = h.scene().CreateObject("Truck");
  root.transform().SetLocalRotation(Quaternion::FromAxisAngle(15, Vector3::Up()));
  auto& truck = BuildTruck(root, 0, VehicleController::Driver::Opponent);
  auto* sparks = root.Get<WallSparks>();
  auto* sound = root.Get<TruckSound>();
  ASSERT_NE(sparks, nullptr);
  ASSERT_NE(sparks->sparks.get(), nullptr);
  h.Advance(0.5);
  EXPECT_EQ(sparks->sparks->TakePendingBurst(), 0) << "none before the wall";
  // Turned 15 degrees towards the wall, 18 m/s closes on it at 18 * sin 15, about 4.7 m/s, so the
  // contact falls within the 90 frames.
  truck.body()->SetVelocity(truck.transform().forward() * 18);

  int thrown = 0;
  bool grinding = false;
  for (int frame = 0; frame < 90; ++frame) {
    h.Frame();
    const int now = sparks->sparks->TakePendingBurst();
    if (now > 0) {
      EXPECT_NEAR(sparks->sparks->transform().position().x, 6, 0.5f) << "from the contact";
    }
    thrown += now;
    grinding =
        grinding || (sound->scrapeSource->IsPlaying() && sound->scrapeSource->volume() > 0.05f);
  }
  EXPECT_GT(thrown, 10);
  EXPECT_TRUE(grinding);

  // Away from the wall and parked: quiet, no sparks.
  truck.PlaceAt({-20, 0, 0}, 0);
  h.Advance(1.5);
  // Takes out what is still pending, so that the check below counts just the last half second.
  sparks->sparks->TakePendingBurst();
  h.Advance(0.5);
  EXPECT_EQ(sparks->sparks->TakePendingBurst(), 0);
  EXPECT_FALSE(sound->scrapeSource->IsPlaying());
}

}  // namespace
}  // namespace rr
