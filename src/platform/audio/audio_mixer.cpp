#include "platform/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/internal/facility_state.h"

namespace rr {
namespace {

float Clamp01(float v) {
  if (!(v > 0.0f)) return 0.0f;  // also catches NaN
  return v > 1.0f ? 1.0f : v;
}

constexpr int kBlockFrames = 1024;

float ClampPan(float pan) {
  if (!(pan > -1.0f)) return -1.0f;  // also catches NaN
  return pan > 1.0f ? 1.0f : pan;
}

}  // namespace

StereoGain PanGain(float volume, float pan) {
  pan = ClampPan(pan);
  constexpr float kQuarter = 1.5707963f;
  return {volume * std::cos(std::max(pan, 0.0f) * kQuarter),
          volume * std::cos(std::max(-pan, 0.0f) * kQuarter)};
}

float MasterVolume::volume() {
  return AudioMixer::Instance().masterVolume();
}
void MasterVolume::SetVolume(float volume) {
  AudioMixer::Instance().SetMasterVolume(volume);
}

AudioMixer& AudioMixer::Instance() {
  return internal::StateOf<AudioMixer>();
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

AudioMixer::VoiceId AudioMixer::Play(ClipRef clip, float volume, bool loop, std::uint64_t owner,
                                     float pan) {
  if (!clip || clip->sampleRate <= 0 || (clip->ready() && clip->samples.empty())) return 0;
  clip->Want();  // a clip still being made: made next, the voice waits at its start
  Voice v;
  v.owner = owner;
  v.clip = std::move(clip);
  // One-shots may be louder than 1 through their scale; never negative.
  v.volume = volume > 0.0f ? volume : 0.0f;
  v.loop = loop;
  v.pan = ClampPan(pan);
  v.step = v.clip->sampleRate;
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

void AudioMixer::SetPitch(VoiceId voice, float pitch) {
  if (!(pitch > 0.05f)) pitch = 0.05f;  // also catches NaN
  if (pitch > 8.0f) pitch = 8.0f;
  std::lock_guard lock(mutex_);
  if (Voice* v = FindLocked(voice))
    v->step =
        std::max<std::int64_t>(1, std::llround(static_cast<double>(v->clip->sampleRate) * pitch));
}

void AudioMixer::SetPan(VoiceId voice, float pan) {
  std::lock_guard lock(mutex_);
  if (Voice* v = FindLocked(voice)) v->pan = ClampPan(pan);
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

namespace {
// Adds (or, for the first voice of a block, writes) a run of same-rate samples into both
// channels at their own gains: no interpolation, no position arithmetic per frame.
void AddRun(float* out, const float* samples, int count, StereoGain gain, bool first) {
  int k = 0;
#if defined(__SSE2__)
  const __m128 left = _mm_set1_ps(gain.left), right = _mm_set1_ps(gain.right);
  for (; k + 4 <= count; k += 4) {
    const __m128 x = _mm_loadu_ps(samples + k);
    const __m128 l = _mm_mul_ps(x, left), r = _mm_mul_ps(x, right);
    __m128 lo = _mm_unpacklo_ps(l, r);  // frames k, k+1 as left/right pairs
    __m128 hi = _mm_unpackhi_ps(l, r);
    float* o = out + 2 * k;
    if (!first) {
      lo = _mm_add_ps(lo, _mm_loadu_ps(o));
      hi = _mm_add_ps(hi, _mm_loadu_ps(o + 4));
    }
    _mm_storeu_ps(o, lo);
    _mm_storeu_ps(o + 4, hi);
  }
#endif
  for (; k < count; ++k) {
    const float l = samples[k] * gain.left, r = samples[k] * gain.right;
    out[2 * k] = first ? l : out[2 * k] + l;
    out[2 * k + 1] = first ? r : out[2 * k + 1] + r;
  }
}

// Adds a voice whose clip steps `step` (in clip samples times the output rate) per output frame,
// blending neighbouring clip samples. Runs that stay clear of the clip's last sample go through
// a loop without end checks; the last sample, where the next one is the first (looping) or
// silence, takes the careful way. Returns the voice's new position.
std::int64_t MixResampled(float* out, int frames, const std::vector<float>& s, std::int64_t pos,
                          std::int64_t step, StereoGain gain, bool loop) {
  constexpr std::int64_t kRate = AudioMixer::kSampleRate;
  constexpr float kInvRate = 1.0f / static_cast<float>(kRate);
  const std::int64_t end = static_cast<std::int64_t>(s.size()) * kRate;
  const std::int64_t clear = end - kRate;  // below this the next clip sample exists
  const std::size_t wholeStep = static_cast<std::size_t>(step / kRate);
  const std::int64_t fracStep = step % kRate;
  const float* samples = s.data();
  int f = 0;
  while (f < frames) {
    if (pos >= end) {
      if (!loop) break;
      pos %= end;
    }
    if (pos < clear) {
      const std::int64_t room = (clear - pos + step - 1) / step;  // frames before the last sample
      const int run = static_cast<int>(std::min<std::int64_t>(frames - f, room));
      auto i = static_cast<std::size_t>(pos / kRate);
      std::int64_t frac = pos % kRate;
      float* o = out + 2 * static_cast<std::size_t>(f);
      for (int k = 0; k < run; ++k) {
        const float a = samples[i], b = samples[i + 1];
        const float x = a + (b - a) * (static_cast<float>(frac) * kInvRate);
        o[2 * k] += x * gain.left;
        o[2 * k + 1] += x * gain.right;
        frac += fracStep;
        const bool carry = frac >= kRate;
        frac -= carry ? kRate : 0;
        i += wholeStep + (carry ? 1 : 0);
      }
      pos = static_cast<std::int64_t>(i) * kRate + frac;
      f += run;
      continue;
    }
    // On the clip's last sample.
    const auto i = static_cast<std::size_t>(pos / kRate);
    const std::int64_t frac = pos % kRate;
    float x = s[i];
    if (frac != 0) {
      const float next = loop ? s[0] : 0.0f;
      x += (next - x) * (static_cast<float>(frac) * kInvRate);
    }
    out[2 * f] += x * gain.left;
    out[2 * f + 1] += x * gain.right;
    pos += step;
    ++f;
  }
  return pos;
}

}  // namespace

void AudioMixer::MixLocked(std::vector<Voice>& voices, float* out, int frames, Meter& meter) const {
  const std::size_t values = static_cast<std::size_t>(frames) * kChannels;
  // The first voice that covers the whole block writes it instead of adding to zeros.
  bool written = false;
  for (Voice& v : voices) {
    if (!v.clip->ready()) continue;  // silent at its start until its samples arrive
    const std::vector<float>& s = v.clip->samples;
    const std::int64_t end = static_cast<std::int64_t>(s.size()) * kSampleRate;
    const std::int64_t step = v.step;
    const StereoGain gain = PanGain(v.volume, v.pan);
    std::int64_t pos = v.position;
    if (step == kSampleRate && pos % kSampleRate == 0) {
      // A clip at the output rate: every frame is one whole clip sample, mixed in runs up to
      // the clip's end.
      auto i = static_cast<std::size_t>(pos / kSampleRate);
      int f = 0;
      const bool covers = v.loop || s.size() - i >= static_cast<std::size_t>(frames);
      const bool first = !written && covers;
      if (!written && !covers) std::fill(out, out + values, 0.0f);
      while (f < frames) {
        if (i >= s.size()) {
          if (!v.loop) break;
          i = 0;
        }
        const int run = static_cast<int>(
            std::min<std::size_t>(static_cast<std::size_t>(frames - f), s.size() - i));
        AddRun(out + 2 * static_cast<std::size_t>(f), s.data() + i, run, gain, first);
        f += run;
        i += static_cast<std::size_t>(run);
      }
      written = true;
      pos = static_cast<std::int64_t>(i) * kSampleRate;
    } else {
      if (!written) std::fill(out, out + values, 0.0f);
      written = true;
      pos = MixResampled(out, frames, s, pos, step, gain, v.loop);
    }
    if (v.loop && pos >= end) pos %= end;
    v.position = pos;
  }
  if (!written) std::fill(out, out + values, 0.0f);
  // A non-looping voice ends as soon as its last sample has been mixed.
  std::erase_if(voices, [](const Voice& v) {
    return !v.loop && v.clip->ready() &&
           v.position >= static_cast<std::int64_t>(v.clip->samples.size()) * kSampleRate;
  });

  float peak = 0, squares = 0;
  if (written) FinishLocked(out, frames, peak, squares);
  meter.peak = std::max(meter.peak, peak);
  meter.sumSquares += squares;
  meter.frames += frames;
}

// The limiter follows the louder channel of each frame at once (so no frame ever leaves above
// the ceiling) and lets go exponentially over the release time, so a loud moment is turned
// down as a whole instead of having its tops cut off. Below the ceiling it does nothing.
void AudioMixer::FinishLocked(float* out, int frames, float& peak, float& squares) const {
  static const float kRelease =
      static_cast<float>(std::exp(-1.0 / (kLimiterReleaseSeconds * kSampleRate)));
  const float master = master_.load();
  float envelope = envelope_, p = 0, q = 0;
  for (int f = 0; f < frames; ++f) {
    float& l = out[2 * f];
    float& r = out[2 * f + 1];
    l *= master;
    r *= master;
    const float level = std::max(std::fabs(l), std::fabs(r));
    envelope = std::max(level, envelope * kRelease);
    if (envelope > kCeiling) {
      const float g = kCeiling / envelope;
      l *= g;
      r *= g;
    }
    if (!(std::fabs(l) <= kCeiling)) l = std::isnan(l) ? 0.0f : std::copysign(kCeiling, l);
    if (!(std::fabs(r) <= kCeiling)) r = std::isnan(r) ? 0.0f : std::copysign(kCeiling, r);
    p = std::max(p, std::max(std::fabs(l), std::fabs(r)));
    q += l * l + r * r;
  }
  envelope_ = envelope < 1e-6f ? 0.0f : envelope;
  peak = p;
  squares = q;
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
  pendingFrames_ = 0;  // these are the last call's figures now
  pending_.clear();
  Meter meter;
  if (paused_.load()) {
    std::fill(interleavedStereo, interleavedStereo + static_cast<std::size_t>(frames) * kChannels,
              0.0f);
    meter.frames = frames;
  } else {
    MixLocked(voices_, interleavedStereo, frames, meter);
  }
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
  // No one hears a headless run: the voices move on by arithmetic alone, and the call's output
  // is mixed only when its figures are asked for (LastStats), from the voices as they stood.
  pendingFrames_ = paused_.load() ? 0 : frames;
  pending_.assign(voices_.begin(), voices_.end());
  stats_.framesRendered = frames;
  stats_.totalFrames += frames;
  stats_.peak = stats_.rms = 0;
  if (pendingFrames_ == 0) return;
  for (Voice& v : voices_) {  // as the mix would leave them, frame for frame
    if (!v.clip->ready()) continue;
    const std::int64_t end = static_cast<std::int64_t>(v.clip->samples.size()) * kSampleRate;
    v.position += v.step * frames;
    if (v.loop) v.position %= end;
  }
  std::erase_if(voices_, [](const Voice& v) {
    return !v.loop && v.clip->ready() &&
           v.position >= static_cast<std::int64_t>(v.clip->samples.size()) * kSampleRate;
  });
}

MixStats AudioMixer::LastStats() const {
  std::lock_guard lock(mutex_);
  if (pendingFrames_ > 0) {
    std::vector<float> block(static_cast<std::size_t>(kBlockFrames) * kChannels);
    Meter meter;
    for (long long left = pendingFrames_; left > 0;) {
      if (pending_.empty()) {
        meter.frames += left;
        break;
      }
      const int n = static_cast<int>(std::min<long long>(left, kBlockFrames));
      MixLocked(pending_, block.data(), n, meter);
      left -= n;
    }
    stats_.peak = meter.peak;
    stats_.rms = meter.frames > 0
                     ? static_cast<float>(std::sqrt(meter.sumSquares / (meter.frames * kChannels)))
                     : 0.0f;
    pendingFrames_ = 0;
    pending_.clear();
  }
  return stats_;
}

void AudioMixer::Reset() {
  std::lock_guard lock(mutex_);
  voices_.clear();
  pending_.clear();
  pendingFrames_ = 0;
  stats_ = {};
  carry_ = 0;
  envelope_ = 0;
  master_.store(1.0f);
  paused_.store(false);
}

}  // namespace rr
