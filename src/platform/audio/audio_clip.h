#pragma once
// A sound ready to play: mono samples in -1..1 at a sample rate. Clips are built once and then
// shared read-only between sources and the mixer; a null ClipRef is a clip field left empty.
//
// A clip may also be handed out before its samples exist (MakePendingClip): its name is there
// at once, its samples arrive later from another thread (Fill). Until then it reads as ready()
// false with a length of 0, and the mixer holds a voice of it at its start, silent, so a sound
// or a track played early starts from its beginning as soon as it arrives.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rr {

struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<float> samples;  // mono, -1..1; read only once ready()
  // sampleRate and name never change once the clip is shared, pending or not.

  bool ready() const { return ready_.load(std::memory_order_acquire); }
  // Duration in seconds (0 while the samples have not arrived).
  double length() const {
    return ready() && sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
  }
  // A pending clip: asks whoever makes it to make it next (a source wants to play it). Called
  // on the thread that plays the clip; never while the mixer's lock is held.
  void Want() const {
    if (!ready() && wanted_) wanted_();
  }

  // The maker's side of a pending clip: the samples (at the rate the clip was made with), once,
  // from any thread.
  void Fill(std::vector<float> made) {
    samples = std::move(made);
    ready_.store(true, std::memory_order_release);
  }

  std::atomic<bool> ready_{true};
  std::function<void()> wanted_;  // set before the clip is shared, never changed after
};

using ClipRef = std::shared_ptr<const AudioClip>;

inline ClipRef MakeClip(std::string name, std::vector<float> samples, int sampleRate = 44100) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->sampleRate = sampleRate;
  clip->samples = std::move(samples);
  return clip;
}

// A clip whose samples come later through Fill; `wanted` (may be empty) is its Want.
inline std::shared_ptr<AudioClip> MakePendingClip(std::string name, int sampleRate,
                                                  std::function<void()> wanted = {}) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->sampleRate = sampleRate;
  clip->ready_.store(false, std::memory_order_relaxed);
  clip->wanted_ = std::move(wanted);
  return clip;
}

}  // namespace rr
