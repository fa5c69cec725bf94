// A truck's sound as the mixer puts it out: the engine louder and higher with throttle and
// speed, opponents quieter far away, the burner and the tyres heard when they work, and nothing
// at all with the "Sound" volume at 0.
#include "race/truck_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "content/game_clips.h"
#include "core/prefs_keys.h"
#include "platform/audio/audio_mixer.h"
#include "platform/services/input.h"
#include "platform/vehicle_fixture.h"
#include "scenes/truck_assembly.h"
#include "support/harness.h"

namespace rr {
namespace {

struct Heard {
  float rms = 0;
  double pitch = 0;  // the engine's firing rate, Hz
};

// The firing rate of an engine recording: the shortest lag at which the signal nearly repeats
// itself (the pulses of the cylinders follow each other at it; the crankshaft's beat and the
// unequal cylinders repeat only at multiples of it). The recording is smoothed first, so that
// the tick of the exhaust does not hide the repeat between whole-sample lags.
double FiringRate(std::vector<float> s) {
  for (int pass = 0; pass < 2; ++pass) {
    const float a = 1 - std::exp(-2 * 3.14159265f * 500.0f / AudioMixer::kSampleRate);
    float y = 0;
    for (float& x : s) x = y += a * (x - y);
  }
  const int minLag = AudioMixer::kSampleRate / 400, maxLag = AudioMixer::kSampleRate / 25;
  const std::size_t n = s.size() - static_cast<std::size_t>(maxLag);
  std::vector<double> r(static_cast<std::size_t>(maxLag) + 1, 0.0);
  double best = 0;
  for (int lag = minLag; lag <= maxLag; ++lag) {
    double sum = 0, energy = 0;
    for (std::size_t i = 0; i < n; ++i) {
      sum += s[i] * s[i + static_cast<std::size_t>(lag)];
      energy += s[i + static_cast<std::size_t>(lag)] * s[i + static_cast<std::size_t>(lag)];
    }
    r[static_cast<std::size_t>(lag)] = energy > 0 ? sum / energy : 0;
    best = std::max(best, r[static_cast<std::size_t>(lag)]);
  }
  for (int lag = minLag + 1; lag < maxLag; ++lag) {
    const double v = r[static_cast<std::size_t>(lag)];
    if (v >= 0.85 * best && v >= r[static_cast<std::size_t>(lag) - 1] &&
        v >= r[static_cast<std::size_t>(lag) + 1])
      return static_cast<double>(AudioMixer::kSampleRate) / lag;
  }
  return 0;
}

class TruckSoundTest : public ::testing::Test {
 protected:
  // What the trucks sound like once their clips are made (a clip not made yet: audio_test).
  void SetUp() override { LoadGameClips(); }
  VehicleController& AddTruck(Vector3 at, VehicleController::Driver driver) {
    SceneObject& root = h.scene().CreateObject("Truck");
    root.transform().SetLocalPosition(at);
    return BuildTruck(root, 0, driver);
  }
  // The next `seconds` of the mixer's output (left channel: the mix is centred).
  Heard Listen(double seconds = 0.4) {
    const int frames = static_cast<int>(seconds * AudioMixer::kSampleRate);
    std::vector<float> stereo(static_cast<std::size_t>(frames) * 2);
    AudioMixer::Instance().Render(stereo.data(), frames);
    std::vector<float> left(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) left[static_cast<std::size_t>(i)] = stereo[2 * i];
    return {AudioMixer::Instance().LastStats().rms, FiringRate(left)};
  }
  void Hold(Key key, double seconds) {
    Input::SetKey(key, true);
    h.Advance(seconds);
    Input::SetKey(key, false);
  }

  test::Harness h;
  test::FixtureTrack track{h.scene()};
};

TEST_F(TruckSoundTest, TheEngineIsLouderAndHigherWithThrottleAndSpeed) {
  auto& truck = AddTruck({0, 0, -100}, VehicleController::Driver::Player);
  h.Advance(1.5);
  const Heard idle = Listen();
  ASSERT_GT(idle.rms, 0.01f) << "an idling engine is heard";
  EXPECT_NEAR(idle.pitch, 36, 4) << "six cylinders at 720 rpm";

  Input::SetKey(Key::Accelerate, true);
  h.Advance(0.6);
  const Heard pulling = Listen();
  h.Advance(3);
  const float speed = truck.speed();
  const Heard fast = Listen();
  Input::SetKey(Key::Accelerate, false);
  h.Advance(0.4);
  const Heard coasting = Listen();
  ASSERT_GT(speed, 10);

  EXPECT_GT(pulling.rms, idle.rms * 1.2f) << "the throttle is heard at once";
  EXPECT_GT(fast.rms, idle.rms * 1.3f);
  EXPECT_GT(fast.pitch, idle.pitch * 1.5) << "the revs rise with the road speed";
  EXPECT_LT(coasting.rms, fast.rms * 0.9f) << "off the throttle at the same speed it is quieter";
  EXPECT_GT(coasting.pitch, idle.pitch * 1.3) << "but the revs still follow the road speed";
}

TEST_F(TruckSoundTest, AnOpponentIsQuieterTheFartherItIsFromThePlayer) {
  h.scene().CreateObject("Listener").SetTag("Player");
  float last = 1;
  for (float distance : {4.0f, 30.0f, 120.0f}) {
    SCOPED_TRACE(distance);
    auto& truck = AddTruck({distance, 0, 0}, VehicleController::Driver::Opponent);
    h.Advance(1.5);
    const float rms = Listen().rms;
    EXPECT_GT(rms, 0);
    EXPECT_LT(rms, last * 0.8f);
    last = rms;
    Remove(truck.sceneObject());
    h.Frame();
  }
}

TEST_F(TruckSoundTest, NitroWhooshesAndASlideSquealsOnTopOfTheEngine) {
  auto& truck = AddTruck({0, 0, -100}, VehicleController::Driver::Player);
  auto& sound = *truck.sceneObject().Get<TruckSound>();
  Hold(Key::Accelerate, 3);
  EXPECT_FALSE(sound.nitroSource->IsPlaying());
  Input::SetKey(Key::Accelerate, true);
  Input::SetKey(Key::Nitro, true);
  h.Advance(0.5);
  EXPECT_TRUE(sound.nitroSource->IsPlaying());
  EXPECT_GT(sound.nitroSource->volume(), 0.3f);
  Input::SetKey(Key::Nitro, false);
  Input::SetKey(Key::Handbrake, true);
  Input::SetKey(Key::SteerRight, true);
  h.Advance(0.6);
  EXPECT_TRUE(sound.squealSource->IsPlaying()) << "a handbrake turn at speed slides";
  for (Key k : {Key::Accelerate, Key::Handbrake, Key::SteerRight}) Input::SetKey(k, false);
  h.Advance(3);
  EXPECT_FALSE(sound.nitroSource->IsPlaying()) << "the burner dies away";
}

TEST_F(TruckSoundTest, NothingIsHeardWithTheSoundVolumeAtZero) {
  Prefs::WriteFloat(prefs::kSound, 0);
  AddTruck({0, 0, -100}, VehicleController::Driver::Player);
  Input::SetKey(Key::Accelerate, true);
  Input::SetKey(Key::Nitro, true);
  h.Advance(3);
  EXPECT_EQ(AudioMixer::Instance().VoiceCount(), 0);
  EXPECT_EQ(Listen().rms, 0);
  EXPECT_EQ(AudioMixer::Instance().LastStats().peak, 0);

  Prefs::WriteFloat(prefs::kSound, 0.5f);  // turned up again: heard within a second
  h.Advance(1.1);
  EXPECT_GT(Listen().rms, 0.01f);
}

}  // namespace
}  // namespace rr
