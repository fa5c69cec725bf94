#include "content/game_clips.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <iterator>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/build_indices.h"
#include "platform/audio/synth.h"
#include "platform/services/work_beside.h"

namespace rr {
namespace {

using namespace synth;
using Note = Sequencer::Note;

// ---------------------------------------------------------------------------------------------
// Percussion

Buffer Kick(double from = 160.0, double to = 45.0, double body = 0.09) {
  Buffer b = Sweep(Wave::Sine, from, to, 0.32);
  ApplyDecay(b, body);
  Buffer click = WhiteNoise(0.004, 11, 0.4f);
  LowPass(click, 3000.0);
  MixInto(b, click);
  ApplyFade(b, 0.0, 0.03);
  return b;
}

Buffer Snare(std::uint32_t seed, double tone = 190.0, double snap = 0.05) {
  Buffer n = WhiteNoise(0.25, seed);
  HighPass(n, 1200.0);
  ApplyDecay(n, snap);
  Buffer body = Sweep(Wave::Triangle, tone * 1.4, tone, 0.12);
  ApplyDecay(body, 0.035);
  MixInto(n, body, 0, 0.9f);
  ApplyFade(n, 0.0, 0.03);
  return n;
}

Buffer Hat(std::uint32_t seed, double decay) {
  Buffer n = WhiteNoise(decay * 6.0, seed);
  HighPass(n, 7000.0);
  ApplyDecay(n, decay);
  ApplyFade(n, 0.0, decay);
  return n;
}

Buffer Shaker(std::uint32_t seed) {
  Buffer n = WhiteNoise(0.09, seed);
  HighPass(n, 5000.0);
  ApplyAdsr(n, {0.02, 0.03, 0.3, 0.04});
  return n;
}

Buffer Clap(std::uint32_t seed) {
  Buffer out;
  for (int i = 0; i < 3; ++i) {
    Buffer burst = WhiteNoise(i < 2 ? 0.012 : 0.18, seed + i);
    HighPass(burst, 900.0);
    LowPass(burst, 5000.0);
    ApplyDecay(burst, i < 2 ? 0.004 : 0.045);
    MixInto(out, burst, FramesFor(0.011 * i));
  }
  return out;
}

Buffer Crash(std::uint32_t seed, double seconds = 1.4) {
  Buffer n = WhiteNoise(seconds, seed);
  HighPass(n, 3500.0);
  ApplyDecay(n, seconds / 3.0);
  ApplyFade(n, 0.0, 0.2);
  return n;
}

Buffer FrameDrum() {
  Buffer b = Sweep(Wave::Sine, 130.0, 85.0, 0.4);
  ApplyDecay(b, 0.13);
  Buffer skin = WhiteNoise(0.06, 5, 0.5f);
  LowPass(skin, 900.0);
  ApplyDecay(skin, 0.015);
  MixInto(b, skin);
  ApplyFade(b, 0.0, 0.05);
  return b;
}

// ---------------------------------------------------------------------------------------------
// Pitched voices: each takes a frequency and how long the key is held, and may ring past it.

Buffer ElectricPiano(double f, double held) {
  double len = held + 0.35;
  Buffer b = Tone(Wave::Sine, f, len);
  AddTone(b, Wave::Sine, 2.0 * f, 0.22f);
  Buffer tine = Tone(Wave::Sine, 7.0 * f, 0.08, 0.12f);
  ApplyDecay(tine, 0.02);
  MixInto(b, tine);
  ApplyDecay(b, 0.9);
  ApplyAdsr(b, {0.004, 0.0, 1.0, 0.35});
  return b;
}

Buffer RoundBass(double f, double held) {
  Buffer b = Tone(Wave::Triangle, f, held + 0.08);
  AddTone(b, Wave::Sine, f, 0.6f);
  LowPass(b, 1200.0);
  ApplyAdsr(b, {0.006, 0.15, 0.6, 0.08});
  return b;
}

Buffer Bell(double f, double held) {
  double len = held + 0.6;
  Buffer b = Tone(Wave::Sine, f, len);
  Buffer partial = Tone(Wave::Sine, 2.76 * f, len, 0.35f);
  ApplyDecay(partial, 0.18);
  MixInto(b, partial);
  Buffer high = Tone(Wave::Sine, 5.4 * f, 0.3, 0.15f);
  ApplyDecay(high, 0.06);
  MixInto(b, high);
  ApplyDecay(b, 0.45);
  ApplyFade(b, 0.002, 0.1);
  return b;
}

Buffer Lute(double f, double held) {
  Buffer b = Pluck(f, held + 0.5, 0x1A7E, 0.35);
  ApplyFade(b, 0.0, 0.25);
  return b;
}

Buffer Drone(double f, double held) {
  double len = held + 0.6;
  Buffer b = Tone(Wave::Saw, f, len, 0.6f);
  AddTone(b, Wave::Saw, f * 1.4983, 0.4f);  // the fifth above
  AddTone(b, Wave::Saw, f * 1.003, 0.3f);
  LowPass(b, 700.0);
  ApplyAdsr(b, {0.35, 0.3, 0.8, 0.6});
  return b;
}

Buffer Flute(double f, double held) {
  std::size_t n = FramesFor(held + 0.12);
  Buffer b(n);
  Oscillator osc(Wave::Sine);
  Oscillator vibrato(Wave::Sine);
  for (std::size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kSampleRate;
    double depth = t < 0.15 ? 0.0 : 0.006;  // vibrato comes in once the note settles
    b[i] = osc.Next(f * (1.0 + depth * vibrato.Next(5.2)));
  }
  Buffer breath = WhiteNoise(held + 0.12, 77, 0.08f);
  LowPass(breath, 2500.0);
  MixInto(b, breath);
  ApplyAdsr(b, {0.06, 0.1, 0.8, 0.12});
  return b;
}

Buffer Pad(double f, double held) {
  double len = held + 1.0;
  Buffer b = Tone(Wave::Saw, f * 1.004, len, 0.5f);
  AddTone(b, Wave::Saw, f * 0.996, 0.5f);
  LowPass(b, 900.0);
  ApplyAdsr(b, {0.7, 0.6, 0.8, 1.0});
  return b;
}

Buffer Harp(double f, double held) {
  Buffer b = Pluck(f, held + 1.2, 0x4A2F, 0.1);
  ApplyFade(b, 0.0, 0.4);
  return b;
}

Buffer SynthBass(double f, double held) {
  double len = held + 0.03;
  Buffer b = Tone(Wave::Saw, f, len);
  AddTone(b, Wave::Square, f * 0.5, 0.5f);
  LowPassSweep(b, 2600.0, 280.0);
  Saturate(b, 2.0f);
  ApplyAdsr(b, {0.002, 0.08, 0.7, 0.03});
  return b;
}

Buffer Stab(double f, double held) {
  Buffer b = Tone(Wave::Saw, f, held + 0.1);
  AddTone(b, Wave::Saw, f * 1.006, 0.7f);
  LowPassSweep(b, 4000.0, 600.0);
  ApplyAdsr(b, {0.002, 0.06, 0.4, 0.1});
  return b;
}

Buffer PowerChord(double f, double held) {
  double len = held + 0.05;
  Buffer b = Tone(Wave::Saw, f, len);
  AddTone(b, Wave::Saw, f * 1.4983, 0.8f);
  AddTone(b, Wave::Saw, f * 2.0, 0.5f);
  Saturate(b, 4.0f);
  LowPass(b, 2800.0);
  ApplyAdsr(b, {0.003, 0.12, 0.75, 0.05});
  return b;
}

Buffer PulseLead(double f, double held) {
  std::size_t n = FramesFor(held + 0.06);
  Buffer b(n);
  Oscillator osc(Wave::Square);
  osc.SetPulseWidth(0.25);
  for (float& s : b) s = osc.Next(f);
  LowPass(b, 5000.0);
  ApplyAdsr(b, {0.003, 0.07, 0.55, 0.06});
  return b;
}

Buffer OctaveBass(double f, double held) {
  double len = held + 0.03;
  Buffer b = Tone(Wave::Square, f, len, 0.6f);
  AddTone(b, Wave::Saw, f * 2.0, 0.4f);
  LowPassSweep(b, 3000.0, 500.0);
  Saturate(b, 3.0f);
  ApplyAdsr(b, {0.002, 0.05, 0.6, 0.03});
  return b;
}

Buffer Brass(double f, double held) {
  double len = held + 0.2;
  Buffer b = Tone(Wave::Saw, f, len);
  AddTone(b, Wave::Saw, f * 1.003, 0.8f);
  LowPassSweep(b, 700.0, 3200.0);
  ApplyAdsr(b, {0.03, 0.15, 0.8, 0.2});
  return b;
}

// A muted, wobbling horn for the losing phrase; the last note sags in pitch.
Buffer SadHorn(double f, double held, bool sag) {
  std::size_t n = FramesFor(held + 0.25);
  Buffer b(n);
  Oscillator osc(Wave::Saw);
  Oscillator wobble(Wave::Sine);
  for (std::size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kSampleRate;
    double pitch = f * (1.0 + 0.012 * wobble.Next(4.0));
    if (sag) pitch *= 1.0 - 0.06 * (t / (held + 0.25));
    b[i] = osc.Next(pitch);
  }
  LowPass(b, 900.0);
  LowPass(b, 1400.0);
  ApplyAdsr(b, {0.05, 0.2, 0.75, 0.25});
  return b;
}

// Chords as lists of MIDI notes, held from a step for some steps.
void Chord(Sequencer& seq, double step, double length, const std::vector<double>& notes,
           const Sequencer::Voice& voice, float gain) {
  std::vector<Note> list;
  for (double n : notes) list.push_back({step, length, n});
  seq.Notes(list, voice, gain);
}

// Note lists below are laid out as bars; keep the formatter from putting one note per line.
// clang-format off

// ---------------------------------------------------------------------------------------------
// Effects

Buffer ClickSound() {
  Buffer b = Tone(Wave::Sine, 2100.0, 0.035);
  Buffer tick = WhiteNoise(0.01, 3, 0.6f);
  HighPass(tick, 2500.0);
  MixInto(b, tick);
  ApplyDecay(b, 0.006);
  ApplyFade(b, 0.0005, 0.005);
  return b;
}

Buffer CloseSound() {
  Buffer b = Sweep(Wave::Square, 620.0, 260.0, 0.16);
  LowPass(b, 2500.0);
  ApplyAdsr(b, {0.002, 0.05, 0.6, 0.07});
  return b;
}

Buffer StartSound() {
  Buffer out;
  const double notes[] = {72, 76, 79, 84};  // C major climbing to the octave
  for (int i = 0; i < 4; ++i) {
    double held = i == 3 ? 0.25 : 0.06;
    Buffer note = Bell(NoteFrequency(notes[i] + 12.0), held);
    MixInto(note, Tone(Wave::Square, NoteFrequency(notes[i]), held + 0.05, 0.12f));
    ApplyFade(note, 0.001, 0.1);
    MixInto(out, note, FramesFor(0.065 * i), 0.8f);
  }
  return out;
}

Buffer CountingCoinSound() {
  Buffer b = Tone(Wave::Sine, 3520.0, 0.05);
  MixInto(b, Tone(Wave::Sine, 5317.0, 0.05, 0.6f));  // inharmonic: reads as metal
  MixInto(b, Tone(Wave::Square, 7040.0, 0.05, 0.15f));
  ApplyDecay(b, 0.01);
  ApplyFade(b, 0.0005, 0.01);
  return b;
}

// Two bright notes with a sparkle an octave up: sines and a triangle's soft overtones rather
// than a square's, which ring on up to the top of hearing and grate at every pick-up.
Buffer CoinNote(double note, double seconds) {
  Buffer b = Tone(Wave::Sine, NoteFrequency(note), seconds, 0.5f);
  MixInto(b, Tone(Wave::Triangle, NoteFrequency(note), seconds, 0.3f));
  MixInto(b, Tone(Wave::Sine, NoteFrequency(note + 12), seconds, 0.12f));
  return b;
}

Buffer CoinPickUpSound() {
  Buffer first = CoinNote(83, 0.07);  // B5
  ApplyFade(first, 0.002, 0.005);
  Buffer second = CoinNote(88, 0.3);  // E6
  MixInto(second, Tone(Wave::Sine, NoteFrequency(100), 0.3, 0.15f));  // sparkle on top
  ApplyDecay(second, 0.11);
  ApplyFade(second, 0.002, 0.03);
  Buffer b = Concat({first, second});
  LowPass(b, 7000.0);
  return b;
}

Buffer NewTruckUnlockSound() {
  Sequencer seq(150.0, 4, 8, Tail::Ring);  // 16ths at 150 BPM
  seq.Notes({{0, 1, 67}, {1, 1, 72}, {2, 1, 76}, {3, 1, 79}}, Brass, 0.6f);  // G C E G up
  Chord(seq, 4, 5, {72, 76, 79, 84}, Brass, 0.35f);                         // C major held
  seq.Notes({{4, 2, 96}}, Bell, 0.25f);
  seq.Place(4, Crash(21, 0.7), 0.25f);
  seq.Place(4, Kick(), 0.5f);
  return seq.Take();
}

Buffer PanelMoveSound() {
  Buffer b = WhiteNoise(0.32, 99);
  LowPassSweep(b, 300.0, 4500.0);
  HighPass(b, 200.0);
  ApplyAdsr(b, {0.16, 0.05, 0.8, 0.14});
  return b;
}

// ---------------------------------------------------------------------------------------------
// Themes. Each is a whole number of bars on its own grid; tails wrap so they loop seamlessly.

// Relaxed menu groove: F major, 96 BPM, electric piano, round bass, light percussion.
Sequencer LandingScreenTheme() {
  Sequencer seq(96.0, 4, 32);  // 2 bars of 16ths
  Chord(seq, 0, 6, {53, 57, 60, 64}, ElectricPiano, 0.22f);   // Fmaj7
  Chord(seq, 10, 4, {53, 57, 60, 64}, ElectricPiano, 0.16f);
  Chord(seq, 16, 6, {58, 62, 65, 69}, ElectricPiano, 0.22f);  // Bbmaj7
  Chord(seq, 26, 4, {58, 62, 65, 69}, ElectricPiano, 0.16f);
  seq.Notes({{0, 5, 41}, {6, 2, 48}, {10, 4, 41}, {14, 2, 45},
             {16, 5, 46}, {22, 2, 53}, {26, 4, 46}, {30, 2, 48}},
            RoundBass, 0.5f);
  seq.Notes({{2, 2, 84}, {4, 2, 81}, {7, 1, 79}, {8, 4, 81},
             {18, 2, 86}, {20, 2, 84}, {23, 1, 81}, {24, 6, 77}},
            Bell, 0.12f);
  seq.Pattern("X.........x.....", Kick(140.0, 50.0, 0.08), 0.5f);
  seq.Pattern("....o.......o...", Snare(41, 220.0, 0.04), 0.5f);
  seq.Pattern("..x...x...x...xo", Shaker(42), 0.25f);
  return seq;
}

// Minor and old-world: D dorian in 3/4 at 108 BPM, lute over an open-fifth drone, frame drum.
Sequencer CastleTheme() {
  Sequencer seq(108.0, 2, 24);  // 4 bars of 3/4 in eighths
  seq.Notes({{0, 1, 69}, {1, 1, 65}, {2, 1, 62}, {3, 1, 65}, {4, 1, 69}, {5, 1, 74},
             {6, 1, 72}, {7, 1, 69}, {8, 1, 65}, {9, 1, 69}, {10, 1, 72}, {11, 1, 69},
             {12, 1, 70}, {13, 1, 67}, {14, 1, 62}, {15, 1, 67}, {16, 1, 70}, {17, 1, 67},
             {18, 1, 69}, {19, 1, 67}, {20, 1, 65}, {21, 1, 64}, {22, 2, 62}},
            Lute, 0.5f);
  seq.Notes({{0, 6, 50}, {6, 6, 48}, {12, 6, 46}, {18, 6, 45}}, Drone, 0.3f);  // D C Bb A
  seq.Notes({{0, 5, 38}, {6, 5, 36}, {12, 5, 34}, {18, 5, 33}}, RoundBass, 0.35f);
  seq.Notes({{3, 3, 81}, {15, 3, 77}}, Flute, 0.12f);
  seq.Pattern("X..xx.", FrameDrum(), 0.5f);
  seq.Pattern("..x..x", Shaker(7), 0.2f);
  return seq;
}

// Driving city night: A minor at 126 BPM, sixteenth-note synth bass, four on the floor.
Sequencer CityTheme() {
  Sequencer seq(126.0, 4, 64);  // 4 bars of 16ths
  const double roots[] = {33, 29, 36, 31};  // A F C G
  std::vector<Note> bass;
  for (int bar = 0; bar < 4; ++bar)
    for (int i = 0; i < 16; ++i) {
      double note = roots[bar] + ((i % 4 == 2) ? 12.0 : 0.0);
      bass.push_back({bar * 16.0 + i, 0.7, note, i % 4 == 0 ? 1.0f : 0.75f});
    }
  seq.Notes(bass, SynthBass, 0.4f);
  const std::vector<double> chords[] = {{57, 60, 64}, {53, 57, 60}, {60, 64, 67}, {55, 59, 62}};
  for (int bar = 0; bar < 4; ++bar)
    for (int hit : {2, 7, 10})
      Chord(seq, bar * 16.0 + hit, 1, chords[bar], Stab, 0.12f);
  seq.Pattern("X...", Kick(), 0.7f);
  seq.Pattern("....X.......X...", Clap(55), 0.35f);
  seq.Pattern("..x...x...x...x.", Hat(60, 0.02), 0.3f);
  seq.Pattern("o.o.o.o.o.o.o.o.", Hat(61, 0.008), 0.25f);
  return seq;
}

// Stadium rock: E at 140 BPM, overdriven power chords chugging eighths, a big backbeat.
Sequencer StadiumTheme() {
  Sequencer seq(140.0, 2, 32);  // 4 bars of eighths
  const double riff[32] = {40, 40, 40, 40, 40, 40, 43, 43,  // E . . . G
                           45, 45, 45, 45, 45, 45, 43, 43,  // A . . . G
                           40, 40, 40, 40, 40, 40, 43, 43,  // E . . . G
                           36, 36, 36, 36, 38, 38, 38, 38};  // C . D .
  std::vector<Note> chug;
  for (int i = 0; i < 32; ++i) chug.push_back({double(i), 0.8, riff[i], i % 2 ? 0.7f : 1.0f});
  seq.Notes(chug, PowerChord, 0.3f);
  seq.Pattern("X...Xx..", Kick(120.0, 45.0, 0.1), 0.7f);
  seq.Pattern("..X...X.", Snare(81, 180.0, 0.07), 0.55f);
  seq.Pattern("xxxxxxxX", Hat(82, 0.03), 0.2f);
  seq.Place(0, Crash(83), 0.3f);
  seq.Place(16, Crash(84), 0.25f);
  return seq;
}

// Open and airy: G lydian at 80 BPM, slow pads, a harp arpeggio and a breathy flute.
Sequencer MountainTheme() {
  Sequencer seq(80.0, 2, 16);  // 2 bars of eighths
  Chord(seq, 0, 8, {55, 59, 62, 69}, Pad, 0.14f);  // G add9
  Chord(seq, 8, 8, {48, 52, 55, 59}, Pad, 0.14f);  // Cmaj7
  seq.Notes({{0, 1, 43}, {1, 1, 50}, {2, 1, 55}, {3, 1, 59}, {4, 1, 62}, {5, 1, 59},
             {6, 1, 55}, {7, 1, 50}, {8, 1, 36}, {9, 1, 43}, {10, 1, 48}, {11, 1, 52},
             {12, 1, 54}, {13, 1, 52}, {14, 1, 48}, {15, 1, 43}},
            Harp, 0.3f);
  seq.Notes({{0, 3, 74}, {3, 1, 71}, {4, 4, 69}, {8, 3, 76}, {11, 1, 74}, {12, 4, 78}},
            Flute, 0.18f);
  seq.Pattern("x.......", Kick(90.0, 40.0, 0.12), 0.25f);
  return seq;
}

// Fast and punchy: B minor at 168 BPM, octave bass, pulse lead riff, broken beat.
Sequencer OpenStuntTheme() {
  Sequencer seq(168.0, 4, 64);  // 4 bars of 16ths
  const double roots[] = {35, 31, 38, 33};  // B G D A
  std::vector<Note> bass;
  for (int bar = 0; bar < 4; ++bar)
    for (int i = 0; i < 8; ++i)
      bass.push_back({bar * 16.0 + 2 * i, 1.4, roots[bar] + (i % 2 ? 12.0 : 0.0)});
  seq.Notes(bass, OctaveBass, 0.35f);
  const double arps[4][4] = {{71, 74, 78, 83}, {67, 71, 74, 79}, {74, 78, 81, 86},
                             {69, 73, 76, 81}};
  std::vector<Note> lead;
  for (int bar = 0; bar < 4; ++bar) {
    const int hits[] = {0, 3, 6, 8, 10, 11, 13, 14};
    for (int k = 0; k < 8; ++k)
      lead.push_back({bar * 16.0 + hits[k], 1.0, arps[bar][k % 4], k == 0 ? 1.0f : 0.75f});
  }
  seq.Notes(lead, PulseLead, 0.16f);
  seq.Pattern("X.....X.X.......", Kick(180.0, 50.0, 0.07), 0.75f);
  seq.Pattern("....X.......X..o", Snare(91, 200.0, 0.05), 0.55f);
  seq.Pattern("xoxoxoxoxoxoxoxx", Hat(92, 0.012), 0.22f);
  seq.Place(0, Crash(93, 1.0), 0.22f);
  return seq;
}

// Losing: a slow phrase falling down C minor to a sagging low note, over a pad that carries
// the loop back to the top without a gap.
Sequencer DefeatPhrase() {
  Sequencer seq(72.0, 2, 16, Tail::Wrap);
  const double line[] = {67, 65, 63, 62};  // G F Eb D
  for (int i = 0; i < 4; ++i)
    seq.Place(2.0 * i, SadHorn(NoteFrequency(line[i]), 1.7 * seq.stepSeconds(), false), 0.45f);
  seq.Place(8, SadHorn(NoteFrequency(60), 5.0 * seq.stepSeconds(), true), 0.5f);  // C, sagging
  Chord(seq, 0, 8, {51, 55, 60}, Pad, 0.12f);   // C minor over G
  Chord(seq, 8, 8, {48, 51, 55}, Pad, 0.14f);   // C minor, low, held into the next round
  seq.Notes({{0, 8, 43}, {8, 8, 36}}, RoundBass, 0.4f);
  seq.Pattern("X...............", FrameDrum(), 0.3f);
  return seq;
}

// Winning: a brass fanfare to a held high C, then a second phrase over F and G that leads
// straight back into the fanfare, with drums all the way through.
Sequencer VictoryPhrase() {
  Sequencer seq(132.0, 2, 32, Tail::Wrap);
  seq.Notes({{0, 1, 67}, {1, 1, 72}, {2, 1, 76}, {3, 2, 79}, {5, 1, 76}, {6, 2, 79}},
            Brass, 0.5f);
  seq.Notes({{8, 8, 84}}, Brass, 0.55f);
  seq.Notes({{16, 1, 81}, {17, 1, 77}, {18, 2, 81}, {20, 2, 84}, {22, 2, 81},
             {24, 1, 79}, {25, 1, 74}, {26, 2, 79}, {28, 2, 83}, {30, 2, 79}},
            Brass, 0.45f);
  Chord(seq, 0, 8, {55, 60, 64}, Pad, 0.2f);
  Chord(seq, 8, 8, {60, 64, 67, 72}, Brass, 0.25f);
  Chord(seq, 8, 8, {48, 55}, Pad, 0.3f);
  Chord(seq, 16, 8, {53, 57, 60, 65}, Pad, 0.25f);  // F
  Chord(seq, 24, 8, {55, 59, 62, 67}, Pad, 0.25f);  // G, back to C at the top
  seq.Notes({{8, 6, 96}, {10, 4, 91}}, Bell, 0.15f);
  seq.Notes({{0, 8, 36}, {8, 8, 36}, {16, 8, 41}, {24, 8, 43}}, RoundBass, 0.35f);
  Buffer roll = Snare(101, 210.0, 0.04);
  for (int i = 0; i < 16; ++i) seq.Place(4.0 + 0.25 * i, roll, 0.12f + 0.025f * i);
  seq.Place(8, Kick(), 0.8f);
  seq.Place(8, Crash(102, 1.8), 0.4f);
  seq.Pattern("X...x...X...x...", Kick(180.0, 50.0, 0.07), 0.55f);
  seq.Pattern("....X.......X...", Snare(103, 200.0, 0.05), 0.35f);
  seq.Pattern("x.x.x.x.x.x.x.xo", Hat(104, 0.012), 0.18f);
  return seq;
}

// clang-format on

// ---------------------------------------------------------------------------------------------
// Truck sounds. The loops are built from parts that repeat a whole number of times a second;
// each is synthesised for two seconds and the second one kept, so that filters and decays have
// settled and the end runs into the start without a seam.

constexpr double kLoopSeconds = 1.0;

Buffer SettledLoop(Buffer twoLoops) {
  const std::size_t n = FramesFor(kLoopSeconds);
  return Buffer(twoLoops.end() - static_cast<std::ptrdiff_t>(n), twoLoops.end());
}

// An engine as a train of firing pulses: each firing a knock of the block (a decaying low tone)
// and a puff of exhaust (a burst of noise), the cylinders a little unequal in strength.
// `harmonics` brightens the knock, `rasp` adds exhaust noise and `drive` saturates the whole.
Buffer EngineLoop(double firingHz, double harmonics, float rasp, float drive, std::uint32_t seed) {
  const double seconds = 2 * kLoopSeconds;
  const std::size_t n = FramesFor(seconds);
  Buffer b(n, 0.0f);
  const float cylinders[6] = {1.0f, 0.82f, 0.94f, 0.78f, 0.97f, 0.86f};
  const auto period = static_cast<std::size_t>(kSampleRate / firingHz);
  Random random(seed);
  std::size_t firing = 0;
  for (std::size_t start = 0; start < n; start += period, ++firing) {
    const float strength = cylinders[firing % 6];
    const double knockHz = firingHz * (2.0 + harmonics);
    for (std::size_t i = 0; i < period && start + i < n; ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      const double knock =
          std::exp(-t / 0.011) * std::sin(2 * std::numbers::pi * knockHz * t) +
          0.5 * std::exp(-t / 0.02) * std::sin(2 * std::numbers::pi * firingHz * t);
      const double puff = std::exp(-t / 0.004) * random.NextFloat();
      b[start + i] += strength * static_cast<float>(knock + rasp * puff);
    }
  }
  LowPass(b, 1800.0 + 900.0 * harmonics);
  Saturate(b, drive);
  HighPass(b, 25.0);
  return SettledLoop(std::move(b));
}

Buffer TyreSquealLoop() {
  const std::size_t n = FramesFor(2 * kLoopSeconds);
  Buffer b(n);
  Oscillator tone(Wave::Triangle), wobble(Wave::Sine), flutter(Wave::Sine);
  for (std::size_t i = 0; i < n; ++i) {
    const double f = 980.0 * (1.0 + 0.035 * wobble.Next(7.0) + 0.01 * flutter.Next(23.0));
    b[i] = 0.6f * tone.Next(f);
  }
  Oscillator overtone(Wave::Sine);
  for (float& x : b) x += 0.2f * overtone.Next(2 * 980.0);
  Buffer grit = WhiteNoise(2 * kLoopSeconds, 501, 0.35f);
  HighPass(grit, 1500.0);
  LowPass(grit, 5000.0);
  MixInto(b, grit);
  return SettledLoop(std::move(b));
}

// Steel dragged along a barrier: a grinding rasp (noise through a narrow, wandering band) with
// a few rough metallic tones under it.
Buffer WallScrapeLoop() {
  const std::size_t n = FramesFor(2 * kLoopSeconds);
  Buffer b = WhiteNoise(2 * kLoopSeconds, 901, 0.7f);
  HighPass(b, 1200.0);
  LowPass(b, 4200.0);
  Oscillator judder(Wave::Sine), ring(Wave::Triangle), ring2(Wave::Triangle);
  for (std::size_t i = 0; i < n; ++i) {
    const double shake = 0.6 + 0.4 * judder.Next(31.0);
    b[i] = static_cast<float>(b[i] * shake + 0.12 * ring.Next(1370.0) + 0.08 * ring2.Next(2210.0));
  }
  Saturate(b, 1.8f);
  return SettledLoop(std::move(b));
}

Buffer ImpactSound() {
  Buffer b = Sweep(Wave::Sine, 110.0, 38.0, 0.45);
  ApplyDecay(b, 0.12);
  Buffer crunch = WhiteNoise(0.25, 611);
  LowPass(crunch, 1400.0);
  ApplyDecay(crunch, 0.035);
  MixInto(b, crunch, 0, 0.7f);
  Buffer rattle = WhiteNoise(0.3, 612, 0.25f);
  HighPass(rattle, 2500.0);
  ApplyDecay(rattle, 0.05);
  MixInto(b, rattle, FramesFor(0.01));
  Saturate(b, 2.5f);
  ApplyFade(b, 0.001, 0.08);
  return b;
}

Buffer NitroLoop() {
  const std::size_t n = FramesFor(2 * kLoopSeconds);
  Buffer b = WhiteNoise(2 * kLoopSeconds, 701);
  HighPass(b, 500.0);
  LowPass(b, 3500.0);
  Buffer roar = WhiteNoise(2 * kLoopSeconds, 702);
  LowPass(roar, 220.0);
  LowPass(roar, 220.0);
  MixInto(b, roar, 0, 3.0f);
  Oscillator flutter(Wave::Sine);
  for (std::size_t i = 0; i < n; ++i) b[i] *= 0.8f + 0.2f * flutter.Next(9.0);
  return SettledLoop(std::move(b));
}

Sequencer FireworksPiece() {
  // A launch whistle, then bursts of crackle, each a decaying noise burst.
  Sequencer seq(120.0, 4, 16, Tail::Ring);
  Buffer whistle = Sweep(Wave::Sine, 900.0, 2200.0, 0.6, 0.25f);
  ApplyFade(whistle, 0.05, 0.2);
  seq.Place(0, whistle);
  for (int burst = 0; burst < 3; ++burst) {
    Buffer bang = WhiteNoise(0.9, 300u + static_cast<std::uint32_t>(burst), 1.0f);
    ApplyDecay(bang, 0.18);
    LowPass(bang, 2500.0 - 500.0 * burst);
    seq.Place(5.0 + 3.0 * burst, bang, 0.8f - 0.15f * static_cast<float>(burst));
  }
  return seq;
}

constexpr float kEffectPeak = 0.9f;
constexpr float kMusicPeak = 0.8f;

// Every clip of the game: its name, its field in GameClips (none for the fireworks), how it is
// made and the peak it is brought to.
struct Recipe {
  const char* name;
  ClipRef GameClips::*field;
  Buffer (*make)();
  float peak;
  Sequencer (*score)() = nullptr;  // instead of make: a piece of music, made in pieces
};
const Recipe kRecipes[] = {
    {"clickBtnSound", &GameClips::clickBtnSound, ClickSound, kEffectPeak},
    {"closeBtnSound", &GameClips::closeBtnSound, CloseSound, kEffectPeak},
    {"startBtnSound", &GameClips::startBtnSound, StartSound, kEffectPeak},
    {"countingCoinSound", &GameClips::countingCoinSound, CountingCoinSound, 0.7f},
    {"coinPickUpSound", &GameClips::coinPickUpSound, CoinPickUpSound, kEffectPeak},
    {"newtruckUnlockSound", &GameClips::newtruckUnlockSound, NewTruckUnlockSound, kEffectPeak},
    {"panelMoveSound", &GameClips::panelMoveSound, PanelMoveSound, 0.7f},
    {"landingScreenMusic", &GameClips::landingScreenMusic, nullptr, kMusicPeak, LandingScreenTheme},
    {"castleBGMusic", &GameClips::castleBGMusic, nullptr, kMusicPeak, CastleTheme},
    {"cityBGMusic", &GameClips::cityBGMusic, nullptr, kMusicPeak, CityTheme},
    {"stadiumBGMusic", &GameClips::stadiumBGMusic, nullptr, kMusicPeak, StadiumTheme},
    {"mountainBGMusic", &GameClips::mountainBGMusic, nullptr, kMusicPeak, MountainTheme},
    {"openStuntBGMusic", &GameClips::openStuntBGMusic, nullptr, kMusicPeak, OpenStuntTheme},
    {"defeatMusic", &GameClips::defeatMusic, nullptr, kMusicPeak, DefeatPhrase},
    {"victoryMusic", &GameClips::victoryMusic, nullptr, kMusicPeak, VictoryPhrase},
    // Idle at 36 firings a second (a six-cylinder diesel at 720 rpm); the trucks pitch it up.
    {"engineSound", &GameClips::engineSound, [] { return EngineLoop(36.0, 0.5, 0.25f, 1.5f, 801); },
     0.8f},
    {"engineLoadSound", &GameClips::engineLoadSound,
     [] { return EngineLoop(36.0, 2.5, 0.9f, 3.5f, 802); }, 0.8f},
    {"tyreSquealSound", &GameClips::tyreSquealSound, TyreSquealLoop, 0.6f},
    {"impactSound", &GameClips::impactSound, ImpactSound, kEffectPeak},
    {"nitroSound", &GameClips::nitroSound, NitroLoop, 0.6f},
    {"wallScrapeSound", &GameClips::wallScrapeSound, WallScrapeLoop, 0.6f},
    {"fireworksSound", nullptr, nullptr, 0.8f, FireworksPiece},  // last: kFireworks
};
constexpr int kRecipeCount = static_cast<int>(std::size(kRecipes));
constexpr int kFireworks = kRecipeCount - 1;

Buffer Levelled(Buffer samples, const Recipe& recipe) {
  Normalize(samples, recipe.peak);
  return samples;
}

Buffer Make(const Recipe& recipe) {
  return Levelled(recipe.score ? recipe.score().Take() : recipe.make(), recipe);
}

// Without a worker, the time a slice between frames gives to a piece of music before it waits
// for the next slice.
constexpr std::chrono::microseconds kScoreWorkPerSlice{5000};

// The run's clips and the worker thread that makes them, one at a time, first come first made
// (a clip wanted by a source goes to the front). The thread starts with the first request and
// is stopped at exit, throwing away the clip it was making.
class ClipMaker {
 public:
  ClipMaker() {
    for (int i = 0; i < kRecipeCount; ++i) {
      clips_[i] = MakePendingClip(kRecipes[i].name, kSampleRate, [this, i] { Want(i); });
      if (kRecipes[i].field) set_.*kRecipes[i].field = clips_[i];
    }
  }
  ~ClipMaker() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  const GameClips& set() const { return set_; }
  ClipRef clip(int i) const { return clips_[i]; }

  void Request(std::initializer_list<int> wanted) {
    std::lock_guard lock(mutex_);
    for (int i : wanted)
      if (!queued_[i]) {
        queued_[i] = true;
        queue_.push_back(i);
      }
    StartLocked();
  }
  // Made next: a source is about to play it.
  void Want(int i) {
    std::lock_guard lock(mutex_);
    if (clips_[i]->ready()) return;
    std::erase(queue_, i);
    if (making_ != i) queue_.push_front(i);
    queued_[i] = true;
    StartLocked();
  }
  void WaitForAll() {
    {
      std::lock_guard lock(mutex_);
      for (int i = 0; i < kRecipeCount; ++i)
        if (!queued_[i]) {
          queued_[i] = true;
          queue_.push_back(i);
        }
      StartLocked();
    }
    const auto allMade = [this] {
      return std::all_of(clips_.begin(), clips_.end(), [](const auto& c) { return c->ready(); });
    };
    if constexpr (!kHasThreads) {
      while (!allMade() && MakeNext()) {
      }
      return;
    }
    std::unique_lock lock(mutex_);
    made_.wait(lock, allMade);
  }

 private:
  void StartLocked() {
    if constexpr (!kHasThreads) {
      // No worker: one clip per slice between frames.
      if (!sliceQueued_) {
        sliceQueued_ = true;
        BetweenFrames::Add([this] {
          sliceQueued_ = MakeNext();
          return sliceQueued_;
        });
      }
      return;
    }
    wake_.notify_one();
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
  }
  // Without threads: makes the next clip that is not made yet, or a piece of music a slice at a
  // time (it is laid out in one slice, then played through in the next ones); true while work
  // is left.
  bool MakeNext() {
    if (score_) {
      const auto start = std::chrono::steady_clock::now();
      while (score_->Advance(1) && std::chrono::steady_clock::now() - start < kScoreWorkPerSlice) {
      }
      if (score_->piecesLeft() == 0) {
        clips_[scoring_]->Fill(Levelled(score_->Take(), kRecipes[scoring_]));
        score_.reset();
        scoring_ = -1;
      }
      return score_ || !queue_.empty();
    }
    while (!queue_.empty()) {
      const int i = queue_.front();
      queue_.pop_front();
      if (clips_[i]->ready()) continue;
      if (kRecipes[i].score) {
        score_.emplace(kRecipes[i].score());
        scoring_ = i;
        return true;
      }
      clips_[i]->Fill(Make(kRecipes[i]));
      break;
    }
    return !queue_.empty();
  }
  void Run() {
    synth::StopWhen(&stopping_);
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      const int i = queue_.front();
      queue_.pop_front();
      if (clips_[i]->ready()) continue;
      making_ = i;
      lock.unlock();
      Buffer samples = Make(kRecipes[i]);
      lock.lock();
      making_ = -1;
      if (stop_) return;  // cut short: thrown away
      clips_[i]->Fill(std::move(samples));
      made_.notify_all();
    }
  }

  std::array<std::shared_ptr<AudioClip>, kRecipeCount> clips_;
  GameClips set_;
  std::mutex mutex_;
  std::condition_variable wake_, made_;
  std::deque<int> queue_;
  std::array<bool, kRecipeCount> queued_{};
  int making_ = -1;
  bool stop_ = false;
  bool sliceQueued_ = false;
  std::optional<Sequencer> score_;  // without threads: the music being made, and its clip
  int scoring_ = -1;
  std::atomic<bool> stopping_{false};  // stop_ for the sequencers, read without the lock
  std::thread worker_;
};

ClipMaker& Maker() {
  static ClipMaker maker;
  return maker;
}

int Index(ClipRef GameClips::*field) {
  for (int i = 0; i < kRecipeCount; ++i)
    if (kRecipes[i].field == field) return i;
  return 0;
}

}  // namespace

std::vector<ClipRef> GameClips::all() const {
  return {clickBtnSound,    closeBtnSound,       startBtnSound,  countingCoinSound,
          coinPickUpSound,  newtruckUnlockSound, panelMoveSound, landingScreenMusic,
          castleBGMusic,    cityBGMusic,         stadiumBGMusic, mountainBGMusic,
          openStuntBGMusic, defeatMusic,         victoryMusic};
}

std::vector<ClipRef> GameClips::truck() const {
  return {engineSound, engineLoadSound, tyreSquealSound, impactSound, nitroSound, wallScrapeSound};
}

ClipRef GameClips::Find(std::string_view name) const {
  for (const ClipRef& clip : all())
    if (clip && clip->name == name) return clip;
  return nullptr;
}

GameClips BuildGameClips() {
  GameClips c;
  for (const Recipe& r : kRecipes)
    if (r.field) c.*r.field = MakeClip(r.name, Make(r), kSampleRate);
  return c;
}

const GameClips& GameClipsForRun() {
  return Maker().set();
}

ClipRef FireworksSound() {
  return Maker().clip(kFireworks);
}

void RequestSceneClips(int buildIndex) {
  using G = GameClips;
  ClipMaker& maker = Maker();
  if (buildIndex == kMenuScene) {
    maker.Request({Index(&G::clickBtnSound), Index(&G::landingScreenMusic),
                   Index(&G::closeBtnSound), Index(&G::startBtnSound), Index(&G::panelMoveSound),
                   Index(&G::countingCoinSound), Index(&G::newtruckUnlockSound)});
    return;
  }
  if (buildIndex < kFirstThemeScene || buildIndex > kStuntScene) return;
  // The race's music as the theme files name their scenes: build index 2 + theme.
  static constexpr ClipRef G::*kMusic[] = {&G::mountainBGMusic, &G::castleBGMusic,
                                           &G::stadiumBGMusic, &G::cityBGMusic,
                                           &G::openStuntBGMusic};
  maker.Request({Index(&G::clickBtnSound), Index(&G::engineSound),
                 Index(kMusic[buildIndex - kFirstThemeScene]), Index(&G::engineLoadSound),
                 Index(&G::startBtnSound), Index(&G::tyreSquealSound), Index(&G::impactSound),
                 Index(&G::nitroSound), Index(&G::wallScrapeSound), Index(&G::coinPickUpSound),
                 Index(&G::countingCoinSound), Index(&G::victoryMusic), Index(&G::defeatMusic),
                 Index(&G::closeBtnSound), kFireworks});
}

const GameClips& LoadGameClips() {
  Maker().WaitForAll();
  return Maker().set();
}

}  // namespace rr
