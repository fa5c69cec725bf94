/*
 * Connects the mixer to SDL's audio output. Open loads SDL, narrows the drivers, starts the audio
 * subsystem, then builds a converting stream and a device; a failure on the way logs one line and
 * returns null. Once the device is unpaused, SDL's thread pulls sound through Impl::Callback,
 * which shares the stream and the block buffer with no lock of its own, so both must outlive the
 * device.
 */
#include "platform/desktop/audio_device.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/audio/audio_mixer.h"
#include "platform/desktop/sdl_library.h"
#include "platform/services/log.h"

namespace rr {
namespace {
constexpr int kDeviceRate = 48000;
constexpr int kBlockFrames = 512;

// The error_code overload turns a failed lookup into false instead of an exception.
bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// The sound systems worth trying on this machine. A driver whose hardware is plainly absent is
// left out, so that its library does not print its own complaints before our one line.
std::string CandidateDrivers() {
  // A driver named in the environment skips the checks below; an empty value counts as unset.
  if (const char* chosen = std::getenv("SDL_AUDIODRIVER"); chosen && *chosen) return chosen;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string run = runtime && *runtime ? runtime : "";
  bool anyCard = false;
  std::error_code ec;
  // If the directory can't be opened, ec takes the error and the loop runs zero times, leaving
  // anyCard false.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", ec))
    anyCard = anyCard || entry.path().filename().string().rfind("pcm", 0) == 0;
  std::string list;
  for (int i = 0; i < Sdl().SDL_GetNumAudioDrivers(); ++i) {
    const std::string name = Sdl().SDL_GetAudioDriver(i);
    const bool present = name == "pulseaudio" ? std::getenv("PULSE_SERVER") ||
                                                    (!run.empty() && Exists(run + "/pulse/native"))
                         : name == "pipewire" ? !run.empty() && Exists(run + "/pipewire-0")
                         : name == "alsa"     ? anyCard
                         : name == "sndio"    ? Exists("/tmp/sndio") || Exists("/dev/audio0")
                         : name == "dsp"      ? Exists("/dev/dsp")
                                              : name != "disk" && name != "dummy";
    // Names without a check of their own are kept, except disk and dummy. SDL's order is
    // preserved, as in "pulseaudio,alsa".
    if (present) list += (list.empty() ? "" : ",") + name;
  }
  return list;
}
}  // namespace

struct AudioDevice::Impl {
  explicit Impl(AudioMixer& m) : mixer(m) {}
  AudioMixer& mixer;
  SDL_AudioDeviceID device = 0;
  SDL_AudioStream* stream = nullptr;  // the mixer's rate to the device's
  std::array<float, kBlockFrames * AudioMixer::kChannels> block{};

  ~Impl() {
    if (device) Sdl().SDL_CloseAudioDevice(device);  // waits for the callback to finish
    // Freed only after the device is closed, because the callback reads the stream.
    if (stream) Sdl().SDL_FreeAudioStream(stream);
    Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // On SDL's audio thread: mix blocks until the device's request can be served.
  static void Callback(void* user, Uint8* out, int bytes) {
    auto* self = static_cast<Impl*>(user);
    while (Sdl().SDL_AudioStreamAvailable(self->stream) < bytes) {
      self->mixer.Render(self->block.data(), kBlockFrames);
      // A failed put would leave the available count short for good, so the loop ends here and the
      // rest is filled with silence.
      if (Sdl().SDL_AudioStreamPut(self->stream, self->block.data(),
                                   static_cast<int>(self->block.size() * sizeof(float))) != 0)
        break;
    }
    const int got = Sdl().SDL_AudioStreamGet(self->stream, out, bytes);
    // SDL returns -1 on error, which counts as no bytes; zero bytes are silence in float samples.
    if (got < bytes)
      std::memset(out + (got > 0 ? got : 0), 0,
                  static_cast<std::size_t>(bytes - (got > 0 ? got : 0)));
  }
};

AudioDevice::AudioDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AudioDevice::~AudioDevice() = default;

std::unique_ptr<AudioDevice> AudioDevice::Open(AudioMixer& mixer) {
  if (std::string why; !SdlLibrary::Open(&why)) {
    Log("rigrally: no audio device (" + why + "); the game runs silent");
    return nullptr;
  }
  const std::string drivers = CandidateDrivers();
  if (drivers.empty()) {
    Log("rigrally: no audio device; the game runs silent");
    return nullptr;
  }
  // Set before the subsystem starts, since SDL picks its driver there.
  Sdl().SDL_SetHint(SDL_HINT_AUDIODRIVER, drivers.c_str());
  if (Sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log(std::string("rigrally: no audio device (") + Sdl().SDL_GetError() +
        "); the game runs silent");
    return nullptr;
  }
  // Made only after the subsystem started, so that each later return lets the destructor balance
  // that start.
  auto impl = std::make_unique<Impl>(mixer);
  impl->stream =
      Sdl().SDL_NewAudioStream(AUDIO_F32SYS, AudioMixer::kChannels, AudioMixer::kSampleRate,
                               AUDIO_F32SYS, AudioMixer::kChannels, kDeviceRate);
  SDL_AudioSpec want{}, have{};
  want.freq = kDeviceRate;
  want.format = AUDIO_F32SYS;
  want.channels = AudioMixer::kChannels;
  // At 48000 Hz, 1024 frames are about 21 ms of sound per request.
  want.samples = 1024;
  want.callback = &Impl::Callback;
  // Moving the unique_ptr below leaves the Impl at this address.
  want.userdata = impl.get();
  // Allowing no changes makes SDL convert if the hardware differs, so the callback can rely on the
  // wanted format. Without a stream, device stays 0 and the same branch handles both failures.
  if (impl->stream) impl->device = Sdl().SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!impl->device) {
    Log(std::string("rigrally: no audio device (") + Sdl().SDL_GetError() +
        "); the game runs silent");
    return nullptr;
  }
  // SDL opens devices paused; the callbacks start here, with everything they use in place.
  Sdl().SDL_PauseAudioDevice(impl->device, 0);
  return std::unique_ptr<AudioDevice>(new AudioDevice(std::move(impl)));
}

}  // namespace rr
