#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace rr::synth {
namespace {

constexpr double kTwoPi = 6.283185307179586;
// sin(2 pi p) for a phase p in cycles, 0..1, from an odd polynomial on the folded quarter wave
// (error below 4e-6). Plain arithmetic without a table lookup, so tone loops vectorise.
inline float SineAt(double p) {
  float q = static_cast<float>(0.5 - p);           // sin(2 pi p) = sin(2 pi q), q in -0.5..0.5
  q = std::max(std::min(q, 0.5f - q), -0.5f - q);  // fold onto -0.25..0.25
  const float x = static_cast<float>(kTwoPi) * q, x2 = x * x;
  return x *
         (1.0f + x2 * (-1.0f / 6 + x2 * (1.0f / 120 + x2 * (-1.0f / 5040 + x2 * (1.0f / 362880)))));
}

// Polynomial correction that rounds off the jump of a saw or square within one sample.
// Written without branches (both corrections computed, then selected) so tone loops vectorise.
inline double PolyBlep(double t, double dt, double invDt) {
  const double a = t * invDt;
  const double lo = a + a - a * a - 1.0;
  const double b = (t - 1.0) * invDt;
  const double hi = b * b + b + b + 1.0;
  return (t < dt ? lo : 0.0) + (t > 1.0 - dt ? hi : 0.0);
}

// Fractional part of a non-negative phase (truncation is cheaper than floor).
double Wrap01(double x) {
  return x - static_cast<double>(static_cast<std::int32_t>(x));
}

// One sample of a wave at phase p (cycles, 0..1) advancing dt cycles per sample.
template <Wave W>
inline float WaveAt(double p, double dt, double invDt, double width) {
  if constexpr (W == Wave::Sine) {
    return SineAt(p);
  } else if constexpr (W == Wave::Saw) {
    return static_cast<float>(2.0 * p - 1.0 - PolyBlep(p, dt, invDt));
  } else if constexpr (W == Wave::Square) {
    return static_cast<float>((p < width ? 1.0 : -1.0) + PolyBlep(p, dt, invDt) -
                              PolyBlep(Wrap01(p + 1.0 - width), dt, invDt));
  } else {
    return static_cast<float>(1.0 - 4.0 * std::fabs(Wrap01(p + 0.25) - 0.5));
  }
}

double PhaseStep(double frequency, int rate) {
  return std::clamp(frequency / rate, 0.0, 0.5);
}

// A fixed-frequency tone: each sample's phase comes straight from its index, so there is no
// running sum to drift and no chain from one sample to the next. 32-bit index and truncation:
// clips are far shorter than 2^31 frames, and these convert in vector registers.
inline double PhaseOf(std::int32_t i, double dt) {
  double p = static_cast<double>(i) * dt;
  return p - static_cast<double>(static_cast<std::int32_t>(p));
}

template <bool Add>
inline void Put(float& dst, float v) {
  if constexpr (Add)
    dst += v;
  else
    dst = v;
}

// Writes (or with Add, adds) a tone over the whole buffer.
template <Wave W, bool Add>
void FillTone(Buffer& out, double dt, float amplitude) {
  const auto n = static_cast<std::int32_t>(out.size());
  const double invDt = dt > 0.0 ? 1.0 / dt : 0.0;
  float* o = out.data();
  if constexpr (W == Wave::Saw || W == Wave::Square) {
    // The band-limiting correction is zero except within a sample of an edge: lay down the
    // plain wave, then add the correction to the few samples around each edge.
    for (std::int32_t i = 0; i < n; ++i) {
      double p = PhaseOf(i, dt);
      double v = W == Wave::Saw ? 2.0 * p - 1.0 : (p < 0.5 ? 1.0 : -1.0);
      Put<Add>(o[i], static_cast<float>(v) * amplitude);
    }
    if (dt <= 0.0) return;
    const double edgesPerCycle = W == Wave::Saw ? 1.0 : 2.0;
    std::int32_t done = 0;
    for (double e = 0.0;; e += 1.0 / edgesPerCycle) {
      const double at = e * invDt;  // sample position of the edge
      if (at > n + 1.0) break;
      const auto centre = static_cast<std::int32_t>(at);
      for (std::int32_t j = std::max(0, centre - 1); j <= centre + 1 && j < n; ++j) {
        if (j < done) continue;  // already corrected for the previous edge
        double p = PhaseOf(j, dt);
        float plain = static_cast<float>(W == Wave::Saw ? 2.0 * p - 1.0 : (p < 0.5 ? 1.0 : -1.0));
        o[j] += (WaveAt<W>(p, dt, invDt, 0.5) - plain) * amplitude;
        done = j + 1;
      }
    }
  } else {
    for (std::int32_t i = 0; i < n; ++i)
      Put<Add>(o[i], WaveAt<W>(PhaseOf(i, dt), dt, invDt, 0.5) * amplitude);
  }
}

}  // namespace

double NoteFrequency(double midiNote) {
  return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0);
}

std::size_t FramesFor(double seconds, int rate) {
  if (!(seconds > 0.0)) return 0;
  return static_cast<std::size_t>(std::llround(seconds * rate));
}

float Oscillator::Next(double frequency) {
  const double dt = PhaseStep(frequency, rate_);
  float v = 0.0f;
  switch (wave_) {
    case Wave::Sine:
      v = SineAt(phase_);
      break;
    case Wave::Saw:
      v = WaveAt<Wave::Saw>(phase_, dt, dt > 0.0 ? 1.0 / dt : 0.0, width_);
      break;
    case Wave::Square:
      v = WaveAt<Wave::Square>(phase_, dt, dt > 0.0 ? 1.0 / dt : 0.0, width_);
      break;
    case Wave::Triangle:
      v = WaveAt<Wave::Triangle>(phase_, dt, 0.0, width_);
      break;
  }
  phase_ += dt;
  if (phase_ >= 1.0) phase_ -= 1.0;
  return v;
}

namespace {
template <bool Add>
void ToneInto(Buffer& out, Wave wave, double frequency, float amplitude, int rate) {
  const double dt = PhaseStep(frequency, rate);
  switch (wave) {
    case Wave::Sine:
      FillTone<Wave::Sine, Add>(out, dt, amplitude);
      break;
    case Wave::Saw:
      FillTone<Wave::Saw, Add>(out, dt, amplitude);
      break;
    case Wave::Square:
      FillTone<Wave::Square, Add>(out, dt, amplitude);
      break;
    case Wave::Triangle:
      FillTone<Wave::Triangle, Add>(out, dt, amplitude);
      break;
  }
}
}  // namespace

Buffer Tone(Wave wave, double frequency, double seconds, float amplitude, int rate) {
  Buffer out(FramesFor(seconds, rate));
  ToneInto<false>(out, wave, frequency, amplitude, rate);
  return out;
}

void AddTone(Buffer& buffer, Wave wave, double frequency, float amplitude, int rate) {
  ToneInto<true>(buffer, wave, frequency, amplitude, rate);
}

Buffer Sweep(Wave wave, double fromHz, double toHz, double seconds, float amplitude, int rate) {
  Buffer out(FramesFor(seconds, rate));
  if (out.empty()) return out;
  Oscillator osc(wave, rate);
  double f = fromHz;
  double ratio = out.size() > 1 && fromHz > 0.0 && toHz > 0.0
                     ? std::pow(toHz / fromHz, 1.0 / static_cast<double>(out.size() - 1))
                     : 1.0;
  for (float& s : out) {
    s = osc.Next(f) * amplitude;
    f *= ratio;
  }
  return out;
}

std::uint32_t Random::NextU32() {
  std::uint32_t x = state_;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  state_ = x;
  return x;
}

float Random::NextFloat() {
  // 24 high-quality bits mapped to -1..1.
  return static_cast<float>((NextU32() >> 8) * (2.0 / 16777215.0) - 1.0);
}

Buffer WhiteNoise(double seconds, std::uint32_t seed, float amplitude, int rate) {
  Buffer out(FramesFor(seconds, rate));
  Random rng(seed);
  for (float& s : out) s = rng.NextFloat() * amplitude;
  return out;
}

Buffer Pluck(double frequency, double seconds, std::uint32_t seed, double damping, int rate) {
  Buffer out(FramesFor(seconds, rate));
  if (out.empty() || frequency <= 0.0) return out;
  auto period = static_cast<std::size_t>(std::max(2.0, std::round(rate / frequency)));
  damping = std::clamp(damping, 0.0, 1.0);
  // The excitation: noise, darker for a more damped string.
  Buffer line = WhiteNoise(static_cast<double>(period) / rate, seed, 1.0f, rate);
  line.resize(period);
  LowPass(line, 12000.0 - 9000.0 * damping, rate);
  const double loss = 0.998 - 0.012 * damping;
  std::size_t i = 0;
  for (float& s : out) {
    std::size_t next = i + 1 == period ? 0 : i + 1;
    s = line[i];
    line[i] = static_cast<float>(0.5 * (line[i] + line[next]) * loss);
    i = next;
  }
  return out;
}

double AdsrLevel(const Adsr& env, double t, double gate) {
  auto held = [&env](double u) {
    if (u < 0.0) return 0.0;
    if (u < env.attack) return u / env.attack;
    u -= env.attack;
    if (u < env.decay) return 1.0 - (1.0 - env.sustain) * (u / env.decay);
    return env.sustain;
  };
  if (t < gate) return held(t);
  if (env.release <= 0.0) return 0.0;
  double level = held(gate) * (1.0 - (t - gate) / env.release);
  return level > 0.0 ? level : 0.0;
}

void ApplyAdsr(Buffer& buffer, const Adsr& env, int rate) {
  const std::size_t n = buffer.size();
  const double length = static_cast<double>(n) / rate;
  const double gate = std::max(0.0, length - env.release);
  // The envelope is linear between its corners: walk the segments instead of evaluating
  // AdsrLevel per sample. Each segment is [from, to) in frames with level = a + b * frame.
  auto frame = [rate, n](double t) {
    return std::min(n, static_cast<std::size_t>(std::max(0.0, std::ceil(t * rate))));
  };
  auto ramp = [&buffer](std::size_t from, std::size_t to, double a, double b) {
    float* s = buffer.data();
    const auto end = static_cast<std::int32_t>(to);
    for (auto i = static_cast<std::int32_t>(from); i < end; ++i)
      s[i] *= static_cast<float>(a + b * static_cast<double>(i));
  };
  const std::size_t g = frame(gate);
  const std::size_t attackEnd = std::min(g, frame(env.attack));
  const std::size_t decayEnd = std::min(g, frame(env.attack + env.decay));
  if (env.attack > 0.0) ramp(0, attackEnd, 0.0, 1.0 / (env.attack * rate));
  if (env.decay > 0.0) {
    double slope = -(1.0 - env.sustain) / (env.decay * rate);
    ramp(attackEnd, decayEnd, 1.0 - slope * env.attack * rate, slope);
  }
  ramp(decayEnd, g, env.sustain, 0.0);
  std::size_t silentFrom = g;
  if (env.release > 0.0) {
    double top = AdsrLevel(env, gate, gate);
    double slope = -top / (env.release * rate);
    silentFrom = frame(gate + env.release);  // where the release line reaches zero
    ramp(g, silentFrom, top - slope * gate * rate, slope);
  }
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(silentFrom), buffer.end(), 0.0f);
}

void ApplyDecay(Buffer& buffer, double timeConstant, int rate) {
  if (timeConstant <= 0.0) return;
  // Eight interleaved geometric runs, so the multiplies do not wait on each other.
  constexpr std::size_t kLanes = 8;
  const double k = std::exp(-1.0 / (timeConstant * rate));
  double level[kLanes];
  level[0] = 1.0;
  for (std::size_t j = 1; j < kLanes; ++j) level[j] = level[j - 1] * k;
  const double stride = level[kLanes - 1] * k;
  std::size_t i = 0;
  for (; i + kLanes <= buffer.size(); i += kLanes)
    for (std::size_t j = 0; j < kLanes; ++j) {
      buffer[i + j] = static_cast<float>(buffer[i + j] * level[j]);
      level[j] *= stride;
    }
  for (std::size_t j = 0; i < buffer.size(); ++i, ++j)
    buffer[i] = static_cast<float>(buffer[i] * level[j]);
}

void ApplyFade(Buffer& buffer, double fadeIn, double fadeOut, int rate) {
  std::size_t in = std::min(FramesFor(fadeIn, rate), buffer.size());
  std::size_t out = std::min(FramesFor(fadeOut, rate), buffer.size());
  for (std::size_t i = 0; i < in; ++i) buffer[i] *= static_cast<float>(i) / in;
  for (std::size_t i = 0; i < out; ++i)
    buffer[buffer.size() - 1 - i] *= static_cast<float>(i) / out;
}

namespace {
// One-pole low-pass y += a * (x - y), four samples per step: each output of a group depends on
// the state before the group and on its inputs only, so the recurrence runs a quarter as long.
// Calls out(i, x, low) for every sample with its input and filtered value.
template <class Out>
void OnePole(Buffer& buffer, double cutoffHz, int rate, Out out) {
  const double a = 1.0 - std::exp(-kTwoPi * cutoffHz / rate);
  const double b = 1.0 - a, b2 = b * b, b3 = b2 * b, b4 = b3 * b;
  double y = 0.0;
  std::size_t i = 0;
  const std::size_t n = buffer.size();
  for (; i + 4 <= n; i += 4) {
    double x0 = a * buffer[i], x1 = a * buffer[i + 1], x2 = a * buffer[i + 2],
           x3 = a * buffer[i + 3];
    double y0 = b * y + x0;
    double y1 = b2 * y + (b * x0 + x1);
    double y2 = b3 * y + (b2 * x0 + b * x1 + x2);
    double y3 = b4 * y + (b3 * x0 + b2 * x1 + b * x2 + x3);
    out(i, buffer[i], y0);
    out(i + 1, buffer[i + 1], y1);
    out(i + 2, buffer[i + 2], y2);
    out(i + 3, buffer[i + 3], y3);
    y = y3;
  }
  for (; i < n; ++i) {
    y = b * y + a * buffer[i];
    out(i, buffer[i], y);
  }
}
}  // namespace

void LowPass(Buffer& buffer, double cutoffHz, int rate) {
  OnePole(buffer, cutoffHz, rate,
          [&buffer](std::size_t i, float, double low) { buffer[i] = static_cast<float>(low); });
}

void LowPassSweep(Buffer& buffer, double fromHz, double toHz, int rate) {
  if (buffer.empty() || fromHz <= 0.0 || toHz <= 0.0) return;
  double fc = fromHz;
  const double ratio = buffer.size() > 1
                           ? std::pow(toHz / fromHz, 1.0 / static_cast<double>(buffer.size() - 1))
                           : 1.0;
  double y = 0.0;
  for (float& s : buffer) {
    double w = kTwoPi * fc / rate;
    y += (w / (1.0 + w)) * (s - y);  // cheap stand-in for 1 - exp(-w), close for low cutoffs
    s = static_cast<float>(y);
    fc *= ratio;
  }
}

void HighPass(Buffer& buffer, double cutoffHz, int rate) {
  OnePole(buffer, cutoffHz, rate, [&buffer](std::size_t i, float x, double low) {
    buffer[i] = static_cast<float>(x - low);
  });
}

void Saturate(Buffer& buffer, float drive) {
  if (drive <= 0.0f) return;
  const float makeUp = (1.0f + drive) / drive;  // keeps a full-scale input at full scale
  for (float& s : buffer) {
    float x = s * drive;
    s = x / (1.0f + std::fabs(x)) * makeUp;
  }
}

void MixInto(Buffer& dst, const Buffer& src, std::size_t offset, float gain) {
  if (dst.size() < offset + src.size()) dst.resize(offset + src.size(), 0.0f);
  for (std::size_t i = 0; i < src.size(); ++i) dst[offset + i] += src[i] * gain;
}

Buffer Concat(const std::vector<Buffer>& parts) {
  Buffer out;
  std::size_t total = 0;
  for (const Buffer& p : parts) total += p.size();
  out.reserve(total);
  for (const Buffer& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

void Scale(Buffer& buffer, float gain) {
  for (float& s : buffer) s *= gain;
}

float Peak(const Buffer& buffer) {
  float peak = 0.0f;
  for (float s : buffer) peak = std::max(peak, std::fabs(s));
  return peak;
}

void Normalize(Buffer& buffer, float targetPeak) {
  float peak = Peak(buffer);
  if (peak > 0.0f) Scale(buffer, targetPeak / peak);
}

Sequencer::Sequencer(double bpm, int stepsPerBeat, int steps, Tail tail, int rate)
    : bpm_(bpm),
      stepsPerBeat_(std::max(1, stepsPerBeat)),
      steps_(std::max(1, steps)),
      tail_(tail),
      rate_(rate) {
  out_.assign(gridFrames(), 0.0f);
}

std::size_t Sequencer::FrameAt(double step) const {
  if (!(step > 0.0)) return 0;
  return static_cast<std::size_t>(std::llround(step * stepSeconds() * rate_));
}

void Sequencer::Place(double step, const Buffer& sound, float gain) {
  pending_.push_back([step, sound, gain](Sequencer& s) { s.PlaceNow(step, sound, gain); });
}

bool Sequencer::Advance(std::size_t pieces) {
  for (; pieces > 0 && done_ < pending_.size(); --pieces) {
    Piece piece = std::move(pending_[done_++]);  // frees what it holds once done
    if (!Stopping()) piece(*this);
  }
  return done_ < pending_.size();
}

Buffer Sequencer::Take() {
  Advance(pending_.size());
  pending_.clear();
  done_ = 0;
  return std::move(out_);
}

void Sequencer::PlaceNow(double step, const Buffer& sound, float gain) {
  std::size_t start = FrameAt(step);
  if (tail_ == Tail::Ring || out_.empty()) {
    MixInto(out_, sound, start, gain);
    return;
  }
  // Wrap: lay the sound in runs up to the end of the grid, carrying on from its start.
  const std::size_t n = out_.size();
  std::size_t at = start % n;
  for (std::size_t done = 0; done < sound.size();) {
    std::size_t run = std::min(sound.size() - done, n - at);
    for (std::size_t i = 0; i < run; ++i) out_[at + i] += sound[done + i] * gain;
    done += run;
    at = 0;
  }
}

void Sequencer::Pattern(std::string_view pattern, const Buffer& sound, float gain) {
  if (pattern.empty()) return;
  auto shared = std::make_shared<const Buffer>(sound);
  for (int step = 0; step < steps_; ++step) {
    float level = 0.0f;
    switch (pattern[static_cast<std::size_t>(step) % pattern.size()]) {
      case 'X':
        level = 1.0f;
        break;
      case 'x':
        level = 0.7f;
        break;
      case 'o':
        level = 0.35f;
        break;
      default:
        break;
    }
    if (level > 0.0f)
      pending_.push_back(
          [step, shared, g = gain * level](Sequencer& s) { s.PlaceNow(step, *shared, g); });
  }
}

namespace {
thread_local const std::atomic<bool>* stopFlag = nullptr;
}  // namespace

void StopWhen(const std::atomic<bool>* flag) {
  stopFlag = flag;
}
bool Stopping() {
  return stopFlag && stopFlag->load(std::memory_order_relaxed);
}

void Sequencer::Notes(const std::vector<Note>& notes, const Voice& voice, float gain) {
  // One piece per note; the voice's sound for a pitch and length is made by the first of them.
  auto made = std::make_shared<std::map<std::pair<double, double>, Buffer>>();
  auto sharedVoice = std::make_shared<const Voice>(voice);
  for (const Note& note : notes)
    pending_.push_back([note, made, sharedVoice, gain](Sequencer& s) {
      auto key = std::make_pair(note.midi, note.length);
      auto it = made->find(key);
      if (it == made->end())
        it = made->emplace(key,
                           (*sharedVoice)(NoteFrequency(note.midi), note.length * s.stepSeconds()))
                 .first;
      s.PlaceNow(note.step, it->second, gain * note.velocity);
    });
}

}  // namespace rr::synth
