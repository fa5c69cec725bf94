// The same seed and the same input give the same race: every truck's state, frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "app/autoplay_driver.h"
#include "core/prefs_keys.h"
#include "platform/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/input.h"
#include "platform/services/random.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/game_content.h"
#include "scenes/track_builder.h"
#include "support/harness.h"

namespace rr {
namespace {

class StateHash {
 public:
  void Add(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i) {
      hash_ ^= (bits >> (8 * i)) & 0xffu;
      hash_ *= 1099511628211ull;  // FNV-1a
    }
  }
  void Add(const Vector3& v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 14695981039346656037ull;
};

struct Race {
  std::vector<std::uint64_t> frames;  // one hash of every truck's state per frame
  float playerTravel = 0;
  float opponentTravel = 0;
};

// Level 0 of the first theme with truck 2, the built-in driver at the wheel. `nudge` steers the
// player a little off its line from the start, to show the hash sees a different race.
// `preloaded`: the level's meshes, colliders and static batch made first, as a load with a
// loading bar makes them.
// `preloaded`: the raced level made ahead, as a load behind a loading bar does it.
Race RunRace(std::uint32_t seed, float nudge, double seconds,
             std::optional<WorkInSteps::Where> preloaded = std::nullopt) {
  test::Harness h;
  RegisterGameContent();
  Prefs::WriteInt(prefs::kSelectedTruck, 2);
  Random::Seed(seed);
  AutoplayDriver driver;
  h.engine().AddFrameStartHook([&] {
    SceneObject* truck = FindTagged("Player");
    auto* vehicle = truck ? truck->Get<VehicleController>() : nullptr;
    if (!vehicle || !vehicle->canControl) return AutoplayDriver::Release();
    driver.Steer(*vehicle);
    Input::SetSteerAxis(std::clamp(Input::SteerAxis() + nudge, -1.0f, 1.0f));
  });
  if (preloaded)
    for (auto& step : PrepareRaceScene(0, Prefs::ReadInt(prefs::kCurrentLevel, 0), *preloaded))
      step();
  h.engine().StartScene(kFirstThemeScene);
  h.Frame();  // scene start: the level is shown
  Race race;
  std::vector<std::pair<VehicleController*, Vector3>> start;
  for (VehicleController* t : FindAll<VehicleController>())
    start.emplace_back(t, t->transform().position());
  while (Time::SecondsSinceLaunch() < seconds) {
    h.Frame();
    StateHash hash;
    for (VehicleController* t : FindAll<VehicleController>()) {
      hash.Add(t->transform().position());
      const Quaternion r = t->transform().rotation();
      hash.Add(Vector3{r.x, r.y, r.z});
      hash.Add(r.w);
      hash.Add(t->body()->velocity());
      hash.Add(t->body()->angularVelocity());
      for (const WheelState& w : t->wheels()) hash.Add(w.position);
    }
    race.frames.push_back(hash.value());
  }
  for (auto& [truck, at] : start) {
    const float travel = Distance(truck->transform().position(), at);
    (truck->sceneObject().HasTag("Player") ? race.playerTravel : race.opponentTravel) = travel;
  }
  AutoplayDriver::Release();
  return race;
}

TEST(RaceDeterminism, TheSameSeedAndInputGiveTheSameRaceFrameByFrame) {
  const Race first = RunRace(7, 0, 16);
  const Race second = RunRace(7, 0, 16);
  ASSERT_EQ(first.frames.size(), second.frames.size());
  for (std::size_t i = 0; i < first.frames.size(); ++i)
    ASSERT_EQ(first.frames[i], second.frames[i]) << "frames part at frame " << i;
  EXPECT_GT(first.playerTravel, 40) << "the race was driven";
  EXPECT_GT(first.opponentTravel, 40);

  const Race nudged = RunRace(7, 0.05f, 16);
  EXPECT_NE(nudged.frames.back(), first.frames.back()) << "other input, another race";

  // Preloaded, as a load behind a loading bar does: in one piece for a thread, or in the steps
  // of the browser's slices: the same race.
  for (auto where : {WorkInSteps::Where::OnThread, WorkInSteps::Where::InSlices}) {
    const long taken = PhysicsWorld::PreparedBatchesTaken();
    const Race ahead = RunRace(7, 0, 16, where);
    EXPECT_EQ(PhysicsWorld::PreparedBatchesTaken(), taken + 1) << "the batch made ahead was used";
    ASSERT_EQ(ahead.frames.size(), first.frames.size());
    for (std::size_t i = 0; i < first.frames.size(); ++i)
      ASSERT_EQ(ahead.frames[i], first.frames[i]) << "frames part at frame " << i;
  }
}

}  // namespace
}  // namespace rr
