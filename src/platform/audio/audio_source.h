#pragma once
// A component that plays sounds through the mixer. Its own clip (Play/Stop, optionally looping)
// is what IsPlaying() and time report on; one-shots are fire-and-forget voices that overlap each
// other and the own clip. Disabling or destroying the source silences all of its voices.
#include <cstdint>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer.h"
#include "platform/objects/component.h"

namespace rr {

class AudioSource : public Component {
 public:
  AudioSource();
  ~AudioSource() override;

  // Plays the own clip each time the source becomes active and enabled.
  bool playWhenActive = false;

  // The source's own clip, used by Play. Changing it does not affect a clip already playing.
  ClipRef clip;

  float volume() const { return volume_; }
  // Clamped to 0..1; a playing own clip follows from the next rendered block. One-shots keep
  // the loudness they started with.
  void SetVolume(float volume);
  float pitch() const { return pitch_; }
  // Playback speed of the own clip (1 as recorded), clamped to 0.05..8; a playing own clip
  // follows from the next rendered block. One-shots play as recorded.
  void SetPitch(float pitch);
  float pan() const { return pan_; }
  // Where the source sits between the speakers: -1 left .. 0 centre .. 1 right (clamped). A
  // playing own clip follows from the next rendered block; one-shots keep the pan they
  // started with.
  void SetPan(float pan);
  bool loop() const { return loop_; }
  // Also applies to the own clip while it plays.
  void SetLoop(bool loop);

  // The own clip is playing: false once a non-looping clip has been mixed to its end.
  bool IsPlaying() const;
  // Position of the own clip in seconds; 0 when it is not playing.
  double time() const;

  // Plays the own clip from its start (restarting it if it plays). Nothing without a clip, or
  // while the source is not active and enabled.
  void Play();
  // Stops the own clip; one-shots play on.
  void Stop();
  // Plays clip once on top of whatever plays, at volume() * volumeScale and pan() as they are
  // now.
  void PlayLayered(ClipRef clip, float volumeScale = 1.0f);

  void OnActivate() override;
  void OnDeactivate() override;
  void OnRemove() override;
  void Inspect(Readout& out) const override;

 private:
  bool CanPlay(const char* what) const;

  std::uint64_t owner_;
  AudioMixer::VoiceId voice_ = 0;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  float pan_ = 0.0f;
  bool loop_ = false;
};

}  // namespace rr
