#pragma once
// A sound ready to play: mono samples in -1..1 at a sample rate. Clips are built once and then
// shared read-only between sources and the mixer; a null ClipRef is a clip field left empty.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rr {

struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<float> samples;  // mono, -1..1

  // Duration in seconds.
  double length() const {
    return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
  }
};

using ClipRef = std::shared_ptr<const AudioClip>;

inline ClipRef MakeClip(std::string name, std::vector<float> samples, int sampleRate = 44100) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->sampleRate = sampleRate;
  clip->samples = std::move(samples);
  return clip;
}

}  // namespace rr
