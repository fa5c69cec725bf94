#pragma once
// The software mixer: every playing sound of the process is a voice here, placed between the
// left and right speakers by its pan and mixed to 44100 Hz interleaved stereo float. The sum
// goes through the master volume and then a peak limiter, so however many loud voices play at
// once the output stays below kCeiling and never clips. The audio device thread pulls blocks with
// Render; without a device (headless runs, tests) the main loop calls AdvanceHeadless with the real
// frame time, so sounds run on the wall clock and are not stretched or paused by the game's time
// scale.
//
// All members lock one mutex, so the device thread may render while the main thread starts and
// stops sounds.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace rr {

// What one render call produced, measured on the output as the device would get it.
// A voice's loudness in each channel.
struct StereoGain {
  float left = 1, right = 1;
};

// Where a pan of -1 (left) .. 0 (centre) .. 1 (right) puts a voice of `volume`: the centre plays
// at full volume in both speakers; towards one side the other one fades, along a quarter sine
// (constant power), to silence at the side.
StereoGain PanGain(float volume, float pan);

struct MixStats {
  float peak = 0;                // largest absolute sample of the call
  float rms = 0;                 // root mean square over both channels of the call
  long long framesRendered = 0;  // frames of the call
  long long totalFrames = 0;     // frames rendered since start (or the last Reset)
};

// The master volume: scales everything the mixer outputs.
class MasterVolume {
 public:
  static float volume();
  static void SetVolume(float volume);  // clamped to 0..1
};

class AudioMixer {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kChannels = 2;
  // The loudest sample the mixer ever outputs (about -1.4 dB below full scale, leaving room
  // for the device's resampling to overshoot on sharp edges).
  static constexpr float kCeiling = 0.85f;
  // How fast the limiter lets the level back up after a peak has pushed it down.
  static constexpr double kLimiterReleaseSeconds = 0.12;
  using VoiceId = std::uint64_t;  // 0 is never a voice

  // The running engine's mixer.
  static AudioMixer& Instance();

  AudioMixer() = default;
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // Mixes the next frames of every voice into out (frames * 2 floats, overwritten) and
  // advances them. Voices that reach the end of a non-looping clip are dropped.
  void Render(float* interleavedStereo, int frames);
  // Renders seconds worth of frames into nothing, keeping the fraction of a frame left over for
  // the next call, so sixty calls of 1/60 s make exactly one second of audio. The voices advance
  // at once; the samples themselves are mixed only if LastStats asks for them.
  void AdvanceHeadless(double seconds);
  MixStats LastStats() const;

  // Starts a voice. owner groups voices so a source can stop all of its own at once (see
  // NewOwner). An empty clip starts nothing and returns 0.
  VoiceId Play(ClipRef clip, float volume, bool loop, std::uint64_t owner, float pan = 0);
  void Stop(VoiceId voice);
  void StopOwner(std::uint64_t owner);
  void StopAll();
  bool IsPlaying(VoiceId voice) const;
  // Position of a voice in its clip, in seconds (0 once it has ended).
  double Position(VoiceId voice) const;
  // Takes effect from the next rendered block.
  void SetVolume(VoiceId voice, float volume);
  void SetLoop(VoiceId voice, bool loop);
  // -1 left .. 1 right (clamped); takes effect from the next rendered block.
  void SetPan(VoiceId voice, float pan);
  // Playback speed of a voice, 1 as recorded: 2 plays it an octave higher in half the time.
  // Clamped to 0.05..8; takes effect from the next rendered block.
  void SetPitch(VoiceId voice, float pitch);
  int VoiceCount() const;
  int VoiceCount(std::uint64_t owner) const;

  // Paused (the game suspended): the output is silence and no voice advances, so every sound
  // goes on from where it was once unpaused.
  void SetPaused(bool paused) { paused_.store(paused); }
  bool paused() const { return paused_.load(); }

  float masterVolume() const { return master_.load(); }
  void SetMasterVolume(float volume);

  // A fresh owner key, never handed out twice in the process.
  static std::uint64_t NewOwner();

  // Back to a just-started mixer (tests): no voices, no stats, no carried fraction, master
  // volume 1. Voice ids keep counting up, so ids held from before never match a new voice.
  void Reset();

 private:
  struct Voice {
    VoiceId id = 0;
    std::uint64_t owner = 0;
    ClipRef clip;
    // Position in clip samples times the output rate: it advances by the clip's rate each
    // output frame, so resampled clips keep exact time however long they play.
    std::int64_t position = 0;
    std::int64_t step = 0;  // per output frame: the clip's rate times the pitch
    float volume = 1;
    float pan = 0;
    bool loop = false;
  };
  struct Meter {
    double sumSquares = 0;
    float peak = 0;
    long long frames = 0;
  };

  // Mixes and advances `voices` (the live ones, or a headless call's copy of them).
  void MixLocked(std::vector<Voice>& voices, float* out, int frames, Meter& meter) const;
  // Master volume and the limiter over a mixed block, metering it on the way.
  void FinishLocked(float* out, int frames, float& peak, float& squares) const;
  void FinishStatsLocked(const Meter& meter);
  Voice* FindLocked(VoiceId voice);
  const Voice* FindLocked(VoiceId voice) const;

  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  std::atomic<float> master_{1.0f};
  std::atomic<bool> paused_{false};
  double carry_ = 0;  // fraction of a frame owed by AdvanceHeadless
  // The limiter's hold on the level: the largest recent peak, decaying over the release time.
  // Above kCeiling the output is scaled by kCeiling / envelope.
  mutable float envelope_ = 0;
  mutable MixStats stats_;
  // The voices at the start of the last headless call and its length, mixed on demand.
  mutable std::vector<Voice> pending_;
  mutable long long pendingFrames_ = 0;
};

}  // namespace rr
