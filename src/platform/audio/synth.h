#pragma once
// A small synthesiser for building the game's sounds in code: oscillators, seeded noise,
// envelopes, filters, buffer mixing and a beat-grid sequencer. Everything is deterministic: the
// same calls give the same samples on every run.
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace rr::synth {

inline constexpr int kSampleRate = 44100;
using Buffer = std::vector<float>;

// Frequency in Hz of a MIDI note number (69 = A4 = 440 Hz; fractions detune).
double NoteFrequency(double midiNote);
// Whole frames in the given duration (rounded to nearest).
std::size_t FramesFor(double seconds, int rate = kSampleRate);

enum class Wave { Sine, Square, Saw, Triangle };

// A phase-accumulating oscillator; the frequency may change on every sample (sweeps, vibrato).
// Square and saw are band-limited at their edges, so high notes do not alias harshly.
class Oscillator {
 public:
  explicit Oscillator(Wave wave, int rate = kSampleRate, double phase = 0.0)
      : wave_(wave), rate_(rate), phase_(phase - std::floor(phase)) {}
  float Next(double frequency);
  // Square only: fraction of the cycle spent high (0.5 = even square).
  void SetPulseWidth(double width) { width_ = width; }

 private:
  Wave wave_;
  int rate_;
  double phase_;  // in cycles, 0..1
  double width_ = 0.5;
};

// A steady tone.
Buffer Tone(Wave wave, double frequency, double seconds, float amplitude = 1.0f,
            int rate = kSampleRate);
// Adds a steady tone over the whole buffer (layering partials or detuned copies without a
// temporary buffer).
void AddTone(Buffer& buffer, Wave wave, double frequency, float amplitude = 1.0f,
             int rate = kSampleRate);
// A tone gliding from one frequency to another along an exponential path, so the pitch moves
// by equal musical steps over time.
Buffer Sweep(Wave wave, double fromHz, double toHz, double seconds, float amplitude = 1.0f,
             int rate = kSampleRate);

// Seeded xorshift generator: the same seed always gives the same sequence.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  std::uint32_t NextU32();
  float NextFloat();  // uniform in -1..1

 private:
  std::uint32_t state_;
};

Buffer WhiteNoise(double seconds, std::uint32_t seed, float amplitude = 1.0f,
                  int rate = kSampleRate);
// A plucked string (delay line fed with a burst of noise): bright attack, natural decay.
// damping 0..1: higher damps the high partials faster.
Buffer Pluck(double frequency, double seconds, std::uint32_t seed, double damping = 0.5,
             int rate = kSampleRate);

// Attack, decay and release in seconds; sustain as a level 0..1.
struct Adsr {
  double attack = 0.005;
  double decay = 0.1;
  double sustain = 0.7;
  double release = 0.1;
};
// Envelope level at time t for a note whose key is held for gate seconds.
double AdsrLevel(const Adsr& env, double t, double gate);
// Shapes a buffer with the envelope; the key is released release seconds before the end.
void ApplyAdsr(Buffer& buffer, const Adsr& env, int rate = kSampleRate);
// Multiplies by exp(-t / timeConstant): a struck or plucked decay.
void ApplyDecay(Buffer& buffer, double timeConstant, int rate = kSampleRate);
// Linear fade in from silence and out to silence.
void ApplyFade(Buffer& buffer, double fadeIn, double fadeOut, int rate = kSampleRate);

// One-pole filters (6 dB per octave).
void LowPass(Buffer& buffer, double cutoffHz, int rate = kSampleRate);
// Low-pass whose cutoff glides exponentially from one frequency to another over the buffer.
void LowPassSweep(Buffer& buffer, double fromHz, double toHz, int rate = kSampleRate);
void HighPass(Buffer& buffer, double cutoffHz, int rate = kSampleRate);
// Soft saturation, for overdriven guitars and punchy bass; drive 1 is gentle.
void Saturate(Buffer& buffer, float drive);

// Adds src * gain into dst starting at frame offset, growing dst as needed.
void MixInto(Buffer& dst, const Buffer& src, std::size_t offset = 0, float gain = 1.0f);
// Buffers one after another.
Buffer Concat(const std::vector<Buffer>& parts);
void Scale(Buffer& buffer, float gain);
float Peak(const Buffer& buffer);
// Scales so the largest absolute sample is targetPeak (silence stays silence).
void Normalize(Buffer& buffer, float targetPeak);

// Lays sounds on a beat grid. With Tail::Wrap the result is exactly the length of the grid and
// whatever rings past the end is folded back onto the start, so the buffer loops without a seam.
// With Tail::Ring the buffer grows to hold the last sound's tail (a phrase that ends).
// A maker that may have to stop early (the game quits while a track is being made) names a flag
// here for its thread: once the flag is set the sequencers of that thread stop adding notes and
// drum hits, and what they return is to be thrown away. nullptr: never stop.
void StopWhen(const std::atomic<bool>* flag);
bool Stopping();

enum class Tail { Wrap, Ring };

// The sequencer keeps each placement, note and drum hit as a piece of work and does the pieces
// in order when asked: all at once by Take(), or a few at a time by Advance() (between the
// browser's frames). Either way the samples are the same.
class Sequencer {
 public:
  Sequencer(double bpm, int stepsPerBeat, int steps, Tail tail = Tail::Wrap,
            int rate = kSampleRate);

  double stepSeconds() const { return 60.0 / bpm_ / stepsPerBeat_; }
  int steps() const { return steps_; }
  int rate() const { return rate_; }
  // Frame at which a (possibly fractional) step starts.
  std::size_t FrameAt(double step) const;
  std::size_t gridFrames() const { return FrameAt(steps_); }

  void Place(double step, const Buffer& sound, float gain = 1.0f);
  // A drum line, one character per step, repeated to fill the grid: 'X' accent, 'x' hit,
  // 'o' ghost note, anything else a rest.
  void Pattern(std::string_view pattern, const Buffer& sound, float gain = 1.0f);

  struct Note {
    double step;
    double length;  // in steps, how long the key is held
    double midi;
    float velocity = 1.0f;
  };
  // Makes the sound of one note: frequency in Hz, held for seconds (it may ring longer).
  using Voice = std::function<Buffer(double frequency, double seconds)>;
  // Plays notes through a voice; equal pitch and length are synthesised once.
  void Notes(const std::vector<Note>& notes, const Voice& voice, float gain = 1.0f);

  // Does up to `pieces` of the work laid so far; true while some is left.
  bool Advance(std::size_t pieces);
  std::size_t piecesLeft() const { return pending_.size() - done_; }
  // The samples, every piece done.
  Buffer Take();

 private:
  using Piece = std::function<void(Sequencer&)>;
  void PlaceNow(double step, const Buffer& sound, float gain);

  double bpm_;
  int stepsPerBeat_;
  int steps_;
  Tail tail_;
  int rate_;
  Buffer out_;
  std::vector<Piece> pending_;
  std::size_t done_ = 0;
};

}  // namespace rr::synth
