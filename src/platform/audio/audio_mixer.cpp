#include "platform/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/internal/engine_state.h"

namespace rr {
namespace {

float Clamp01(float v) {
  if (!(v > 0.0f)) return 0.0f;  // also catches NaN
  return v > 1.0f ? 1.0f : v;
}

constexpr int kBlockFrames = 1024;

}  // namespace

float AudioListener::volume() {
  return AudioMixer::Instance().masterVolume();
}
void AudioListener::SetVolume(float volume) {
  AudioMixer::Instance().SetMasterVolume(volume);
}

AudioMixer& AudioMixer::Instance() {
  return *internal::State().mixer;
}

std::uint64_t AudioMixer::NewOwner() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}

void AudioMixer::SetMasterVolume(float volume) {
  master_.store(Clamp01(volume));
}

AudioMixer::Voice* AudioMixer::FindLocked(VoiceId voice) {
  for (Voice& v : voices_)
    if (v.id == voice) return &v;
  return nullptr;
}

const AudioMixer::Voice* AudioMixer::FindLocked(VoiceId voice) const {
  for (const Voice& v : voices_)
    if (v.id == voice) return &v;
  return nullptr;
}

AudioMixer::VoiceId AudioMixer::Play(ClipRef clip, float volume, bool loop, std::uint64_t owner) {
  if (!clip || clip->samples.empty() || clip->sampleRate <= 0) return 0;
  Voice v;
  v.owner = owner;
  v.clip = std::move(clip);
  // One-shots may be louder than 1 through their scale; never negative.
  v.volume = volume > 0.0f ? volume : 0.0f;
  v.loop = loop;
  std::lock_guard lock(mutex_);
  static std::atomic<VoiceId> nextId{1};  // process-wide: an old engine's ids never match
  v.id = nextId.fetch_add(1);
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void AudioMixer::Stop(VoiceId voice) {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

void AudioMixer::StopOwner(std::uint64_t owner) {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [owner](const Voice& v) { return v.owner == owner; });
}

void AudioMixer::StopAll() {
  std::lock_guard lock(mutex_);
  voices_.clear();
}

bool AudioMixer::IsPlaying(VoiceId voice) const {
  if (voice == 0) return false;
  std::lock_guard lock(mutex_);
  return FindLocked(voice) != nullptr;
}

double AudioMixer::Position(VoiceId voice) const {
  std::lock_guard lock(mutex_);
  const Voice* v = FindLocked(voice);
  return v ? static_cast<double>(v->position) /
                 (static_cast<double>(kSampleRate) * v->clip->sampleRate)
           : 0.0;
}

void AudioMixer::SetVolume(VoiceId voice, float volume) {
  std::lock_guard lock(mutex_);
  if (Voice* v = FindLocked(voice)) v->volume = volume > 0.0f ? volume : 0.0f;
}

void AudioMixer::SetLoop(VoiceId voice, bool loop) {
  std::lock_guard lock(mutex_);
  if (Voice* v = FindLocked(voice)) v->loop = loop;
}

int AudioMixer::VoiceCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(voices_.size());
}

int AudioMixer::VoiceCount(std::uint64_t owner) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(),
                                        [owner](const Voice& v) { return v.owner == owner; }));
}

void AudioMixer::MixLocked(float* out, int frames, Meter& meter) {
  std::fill(out, out + static_cast<std::size_t>(frames) * kChannels, 0.0f);
  for (Voice& v : voices_) {
    const std::vector<float>& s = v.clip->samples;
    const std::int64_t end = static_cast<std::int64_t>(s.size()) * kSampleRate;
    const std::int64_t step = v.clip->sampleRate;
    std::int64_t pos = v.position;
    // The position split into clip sample and fraction, stepped without a division per frame
    // (this loop is most of a headless frame's sound work).
    auto i = static_cast<std::size_t>(pos / kSampleRate);
    std::int64_t frac = pos % kSampleRate;
    const auto wholeStep = static_cast<std::size_t>(step / kSampleRate);
    const std::int64_t fracStep = step % kSampleRate;
    for (int f = 0; f < frames; ++f) {
      if (pos >= end) {
        if (!v.loop) break;
        pos %= end;
        i = static_cast<std::size_t>(pos / kSampleRate);
        frac = pos % kSampleRate;
      }
      float x = s[i];
      if (frac != 0) {  // between two clip samples
        float next = i + 1 < s.size() ? s[i + 1] : (v.loop ? s[0] : 0.0f);
        x += (next - x) * (static_cast<float>(frac) / kSampleRate);
      }
      x *= v.volume;
      out[2 * f] += x;
      out[2 * f + 1] += x;
      pos += step;
      i += wholeStep;
      frac += fracStep;
      if (frac >= kSampleRate) {
        frac -= kSampleRate;
        ++i;
      }
    }
    if (v.loop && pos >= end) pos %= end;
    v.position = pos;
  }
  // A non-looping voice ends as soon as its last sample has been mixed.
  std::erase_if(voices_, [](const Voice& v) {
    return !v.loop && v.position >= static_cast<std::int64_t>(v.clip->samples.size()) * kSampleRate;
  });

  // Kept in locals (two sums, one per channel) so the loop does not wait on memory or on one
  // long chain of additions.
  const float master = master_.load();
  float peak = meter.peak;
  double left = 0, right = 0;
  for (int k = 0; k < frames * kChannels; k += 2) {
    const float a = std::clamp(out[k] * master, -1.0f, 1.0f);
    const float b = std::clamp(out[k + 1] * master, -1.0f, 1.0f);
    out[k] = a;
    out[k + 1] = b;
    peak = std::max(peak, std::max(std::fabs(a), std::fabs(b)));
    left += static_cast<double>(a) * a;
    right += static_cast<double>(b) * b;
  }
  meter.peak = peak;
  meter.sumSquares += left + right;
  meter.frames += frames;
}

void AudioMixer::FinishStatsLocked(const Meter& meter) {
  stats_.peak = meter.peak;
  stats_.rms = meter.frames > 0
                   ? static_cast<float>(std::sqrt(meter.sumSquares / (meter.frames * kChannels)))
                   : 0.0f;
  stats_.framesRendered = meter.frames;
  stats_.totalFrames += meter.frames;
}

void AudioMixer::Render(float* interleavedStereo, int frames) {
  if (frames <= 0) return;
  std::lock_guard lock(mutex_);
  Meter meter;
  MixLocked(interleavedStereo, frames, meter);
  FinishStatsLocked(meter);
}

void AudioMixer::AdvanceHeadless(double seconds) {
  std::lock_guard lock(mutex_);
  // Frame times are not exact in binary (1/60 s, or a float clock's 1/30 s, is a hair off a
  // whole number of frames). Counting in 1/1024ths of a frame drops that error, so fixed steps
  // add up exactly however long the game runs; the carry itself then stays exact.
  if (seconds > 0.0) carry_ += std::round(seconds * kSampleRate * 1024.0) / 1024.0;
  auto frames = static_cast<long long>(std::floor(carry_));
  carry_ -= static_cast<double>(frames);
  scratch_.resize(static_cast<std::size_t>(kBlockFrames) * kChannels);
  Meter meter;
  while (frames > 0) {
    if (voices_.empty()) {  // silence from here on: nothing to mix, only to count
      meter.frames += frames;
      break;
    }
    int block = static_cast<int>(std::min<long long>(frames, kBlockFrames));
    MixLocked(scratch_.data(), block, meter);
    frames -= block;
  }
  FinishStatsLocked(meter);
}

MixStats AudioMixer::LastStats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

void AudioMixer::Reset() {
  std::lock_guard lock(mutex_);
  voices_.clear();
  stats_ = {};
  carry_ = 0;
  master_.store(1.0f);
}

}  // namespace rr
