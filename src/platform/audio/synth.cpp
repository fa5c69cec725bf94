#include "platform/audio/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace rr::synth {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kSineTableSize = 4096;

// One cycle of sine plus a guard point for interpolation; a table is far cheaper than std::sin
// per sample and gives identical values every run.
const std::array<float, kSineTableSize + 1>& SineTable() {
  static const auto table = [] {
    std::array<float, kSineTableSize + 1> t{};
    for (int i = 0; i <= kSineTableSize; ++i)
      t[i] = static_cast<float>(std::sin(kTwoPi * i / kSineTableSize));
    return t;
  }();
  return table;
}

float SineAt(double phase) {
  const auto& table = SineTable();
  double x = phase * kSineTableSize;
  auto i = static_cast<int>(x);
  float frac = static_cast<float>(x - i);
  return table[i] + (table[i + 1] - table[i]) * frac;
}

// Polynomial correction that rounds off the jump of a saw or square within one sample.
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

double Wrap01(double x) { return x - std::floor(x); }

}  // namespace

double NoteFrequency(double midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0); }

std::size_t FramesFor(double seconds, int rate) {
  if (!(seconds > 0.0)) return 0;
  return static_cast<std::size_t>(std::llround(seconds * rate));
}

float Oscillator::Next(double frequency) {
  double dt = frequency / rate_;
  if (dt < 0.0) dt = 0.0;
  if (dt > 0.5) dt = 0.5;
  double p = phase_;
  double v = 0.0;
  switch (wave_) {
    case Wave::Sine:
      v = SineAt(p);
      break;
    case Wave::Saw:
      v = 2.0 * p - 1.0 - PolyBlep(p, dt);
      break;
    case Wave::Square:
      v = (p < width_ ? 1.0 : -1.0) + PolyBlep(p, dt) - PolyBlep(Wrap01(p + 1.0 - width_), dt);
      break;
    case Wave::Triangle:
      v = 1.0 - 4.0 * std::fabs(Wrap01(p + 0.25) - 0.5);
      break;
  }
  phase_ += dt;
  if (phase_ >= 1.0) phase_ -= 1.0;
  return static_cast<float>(v);
}

Buffer Tone(Wave wave, double frequency, double seconds, float amplitude, int rate) {
  Buffer out(FramesFor(seconds, rate));
  Oscillator osc(wave, rate);
  for (float& s : out) s = osc.Next(frequency) * amplitude;
  return out;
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
  double length = static_cast<double>(buffer.size()) / rate;
  double gate = std::max(0.0, length - env.release);
  for (std::size_t i = 0; i < buffer.size(); ++i)
    buffer[i] *= static_cast<float>(AdsrLevel(env, static_cast<double>(i) / rate, gate));
}

void ApplyDecay(Buffer& buffer, double timeConstant, int rate) {
  if (timeConstant <= 0.0) return;
  const double k = std::exp(-1.0 / (timeConstant * rate));
  double level = 1.0;
  for (float& s : buffer) {
    s = static_cast<float>(s * level);
    level *= k;
  }
}

void ApplyFade(Buffer& buffer, double fadeIn, double fadeOut, int rate) {
  std::size_t in = std::min(FramesFor(fadeIn, rate), buffer.size());
  std::size_t out = std::min(FramesFor(fadeOut, rate), buffer.size());
  for (std::size_t i = 0; i < in; ++i) buffer[i] *= static_cast<float>(i) / in;
  for (std::size_t i = 0; i < out; ++i)
    buffer[buffer.size() - 1 - i] *= static_cast<float>(i) / out;
}

void LowPass(Buffer& buffer, double cutoffHz, int rate) {
  const double a = 1.0 - std::exp(-kTwoPi * cutoffHz / rate);
  double y = 0.0;
  for (float& s : buffer) {
    y += a * (s - y);
    s = static_cast<float>(y);
  }
}

void LowPassSweep(Buffer& buffer, double fromHz, double toHz, int rate) {
  if (buffer.empty() || fromHz <= 0.0 || toHz <= 0.0) return;
  double fc = fromHz;
  const double ratio =
      buffer.size() > 1 ? std::pow(toHz / fromHz, 1.0 / static_cast<double>(buffer.size() - 1))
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
  const double a = 1.0 - std::exp(-kTwoPi * cutoffHz / rate);
  double low = 0.0;
  for (float& s : buffer) {
    low += a * (s - low);
    s = static_cast<float>(s - low);
  }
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
    : bpm_(bpm), stepsPerBeat_(std::max(1, stepsPerBeat)), steps_(std::max(1, steps)),
      tail_(tail), rate_(rate) {
  out_.assign(gridFrames(), 0.0f);
}

std::size_t Sequencer::FrameAt(double step) const {
  if (!(step > 0.0)) return 0;
  return static_cast<std::size_t>(std::llround(step * stepSeconds() * rate_));
}

void Sequencer::Place(double step, const Buffer& sound, float gain) {
  std::size_t start = FrameAt(step);
  if (tail_ == Tail::Ring || out_.empty()) {
    MixInto(out_, sound, start, gain);
    return;
  }
  const std::size_t n = out_.size();
  std::size_t k = start % n;
  for (float s : sound) {
    out_[k] += s * gain;
    if (++k == n) k = 0;
  }
}

void Sequencer::Pattern(std::string_view pattern, const Buffer& sound, float gain) {
  if (pattern.empty()) return;
  for (int step = 0; step < steps_; ++step) {
    float level = 0.0f;
    switch (pattern[static_cast<std::size_t>(step) % pattern.size()]) {
      case 'X': level = 1.0f; break;
      case 'x': level = 0.7f; break;
      case 'o': level = 0.35f; break;
      default: break;
    }
    if (level > 0.0f) Place(step, sound, gain * level);
  }
}

void Sequencer::Notes(const std::vector<Note>& notes, const Voice& voice, float gain) {
  std::map<std::pair<double, double>, Buffer> made;
  for (const Note& note : notes) {
    auto key = std::make_pair(note.midi, note.length);
    auto it = made.find(key);
    if (it == made.end())
      it = made.emplace(key, voice(NoteFrequency(note.midi), note.length * stepSeconds())).first;
    Place(note.step, it->second, gain * note.velocity);
  }
}

}  // namespace rr::synth
