// Drives one truck through a short script on flat ground and writes what the mixer puts out to
// a WAV file, to listen to the trucks' sounds (or look at them with sox) without a window:
// idle, full throttle through the gears, off the throttle, nitro, a handbrake slide, and a drop
// onto the wheels.
//
//   engine_sound_wav OUT.wav [--truck N]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/audio/audio_mixer.h"
#include "platform/engine.h"
#include "platform/physics/colliders.h"
#include "platform/services/input.h"
#include "platform/services/time.h"
#include "scenes/truck_assembly.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// A key is held from `from` up to but not including `to`, in seconds on the engine's clock.
struct Step {
  double from, to;
  rr::Key key;
};

// Writes 16-bit stereo PCM. Each float sample becomes two bytes, so a left and right pair takes 4,
// which gives the byte rate of rate * 4. The size after "RIFF" counts the 36 header bytes that
// follow it plus the data. Numbers go out in the machine's own byte order, and WAV expects
// little-endian.
bool WriteWav(const char* path, const std::vector<float>& stereo) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const std::uint32_t rate = rr::AudioMixer::kSampleRate, bytes = stereo.size() * 2;
  auto u32 = [&](std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [&](std::uint16_t v) { std::fwrite(&v, 2, 1, f); };
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);  // PCM
  u16(2);
  u32(rate);
  u32(rate * 4);
  u16(4);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(bytes);
  for (float x : stereo) {
    // Clamped first because a value beyond the 16-bit range has no defined conversion; 1.5 becomes
    // 1 and is written as 32767.
    const float c = x < -1 ? -1 : (x > 1 ? 1 : x);
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(c * 32767)));
  }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || (argc != 2 && !(argc == 4 && !std::strcmp(argv[2], "--truck")))) {
    std::fprintf(stderr, "usage: %s OUT.wav [--truck N]\n", argv[0]);
    return 2;
  }
  const int kind = argc == 4 ? std::atoi(argv[3]) : 0;
  rr::Engine engine;
  rr::Scene& scene = engine.runningScene();
  auto& ground = scene.CreateObject("Ground").Add<rr::BoxShape>();
  // Two units high and centred at -1, the box has its top face at height 0, just under the truck's
  // start.
  ground.SetSize({400, 2, 2000});
  ground.SetCenter({0, -1, 600});
  rr::SceneObject& root = scene.CreateObject("Truck");
  root.transform().SetLocalPosition({0, 0.5f, 0});
  rr::VehicleController& truck = rr::BuildTruck(root, kind, rr::VehicleController::Driver::Player);

  // Steps may overlap: from 8 to 11 throttle and nitro are both down. No key is held before 1.5,
  // which gives the idle, nor between 11 and 13, which gives the coasting.
  const Step script[] = {{1.5, 11, rr::Key::Accelerate},
                         {8, 11, rr::Key::Nitro},
                         {13, 14.6, rr::Key::Accelerate},
                         {13.8, 15.2, rr::Key::Handbrake},
                         {13.8, 15.2, rr::Key::SteerRight}};
  constexpr double kDropAt = 17, kEnd = 20;
  std::vector<float> out;
  bool dropped = false;
  float fastest = 0;
  while (rr::Time::SecondsSinceLaunch() < kEnd) {
    const double t = rr::Time::SecondsSinceLaunch();
    for (rr::Key k :
         {rr::Key::Accelerate, rr::Key::Nitro, rr::Key::Handbrake, rr::Key::SteerRight}) {
      bool held = false;
      // Combined with "or" since Accelerate has two steps; at t = 5 the second one, not yet begun,
      // must not release the key.
      for (const Step& s : script) held = held || (s.key == k && t >= s.from && t < s.to);
      rr::Input::SetKey(k, held);
    }
    // The flag lifts the truck a single time; without it every later frame would raise it another
    // 4 units.
    if (!dropped && t >= kDropAt) {
      dropped = true;
      root.transform().SetPosition(root.transform().position() + rr::Vector3{0, 4, 0});
    }
    engine.Frame(kFrame);
    fastest = std::max(fastest, truck.speed());
    // Adding 0.5 rounds to the nearest whole frame, as 1.0 / 60 is not exact; a rate of 44100, for
    // example, gives 735 frames.
    const int frames = static_cast<int>(kFrame * rr::AudioMixer::kSampleRate + 0.5);
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(frames) * 2);
    // The address is taken after the resize, which may have moved the buffer.
    rr::AudioMixer::Instance().Render(out.data() + at, frames);
  }
  std::printf("%s: %.0f s, truck %d, fastest %.1f m/s\n", argv[1], kEnd, kind, fastest);
  if (!WriteWav(argv[1], out)) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
