#pragma once
// The sound card: the software mixer's output, played at 48 kHz stereo through SDL. Without an
// audio device the game runs silent after one log line.
#include <memory>

namespace rr {

class AudioMixer;

// The device plays one mixer (the running engine's) and must close before that mixer goes: its
// thread calls the mixer until then.
class AudioDevice {
 public:
  static std::unique_ptr<AudioDevice> Open(AudioMixer& mixer);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;

  struct Impl;

 private:
  explicit AudioDevice(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace rr
