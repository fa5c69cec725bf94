/*
 * Forwards a component's sound settings and play calls to the process-wide mixer. Volume, pitch,
 * pan and loop are stored here first, so they outlast a voice and shape the next Play. voice_
 * holds the id of the own clip's voice, while owner_ tags every voice started here, including
 * one-shots whose ids are not kept.
 */
#include "platform/audio/audio_source.h"

#include <cmath>
#include <string>
#include <utility>

#include "platform/objects/readout.h"
#include "platform/objects/scene_object.h"
#include "platform/services/log.h"

namespace rr {

AudioSource::AudioSource() : owner_(AudioMixer::NewOwner()) {}

// A source destroyed without ever waking (its scene never ran) still must not leave voices.
AudioSource::~AudioSource() {
  AudioMixer::Instance().StopOwner(owner_);
}

void AudioSource::SetVolume(float volume) {
  // The negated test also catches NaN, which fails every comparison and so becomes 0; -0.2 gives 0
  // and 1.5 gives 1.
  if (!(volume > 0.0f)) volume = 0.0f;
  if (volume > 1.0f) volume = 1.0f;
  volume_ = volume;
  if (voice_) AudioMixer::Instance().SetVolume(voice_, volume_);
}

void AudioSource::SetPitch(float pitch) {
  if (!(pitch > 0.05f)) pitch = 0.05f;
  if (pitch > 8.0f) pitch = 8.0f;
  pitch_ = pitch;
  if (voice_) AudioMixer::Instance().SetPitch(voice_, pitch_);
}

void AudioSource::SetPan(float pan) {
  if (!(pan > -1.0f)) pan = -1.0f;
  if (pan > 1.0f) pan = 1.0f;
  pan_ = pan;
  if (voice_) AudioMixer::Instance().SetPan(voice_, pan_);
}

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  if (voice_) AudioMixer::Instance().SetLoop(voice_, loop_);
}

bool AudioSource::IsPlaying() const {
  // voice_ may still hold the id of a voice that has ended; ids are not reused, so it cannot match
  // a newer sound.
  return AudioMixer::Instance().IsPlaying(voice_);
}

double AudioSource::time() const {
  return AudioMixer::Instance().Position(voice_);
}

bool AudioSource::CanPlay(const char* what) const {
  if (IsLive()) return true;
  Log(std::string("AudioSource.") + what + " ignored: " + sceneObject().Path() +
      " is not active and enabled");
  return false;
}

void AudioSource::Play() {
  // The clip is tested first, so a source without one returns without logging.
  if (!clip || !CanPlay("Play")) return;
  AudioMixer& mixer = AudioMixer::Instance();
  // Must precede the assignment below, which overwrites the only handle to the old voice;
  // StopOwner here would cut one-shots too.
  mixer.Stop(voice_);
  voice_ = mixer.Play(clip, volume_, loop_, owner_, pan_);
  if (pitch_ != 1.0f) mixer.SetPitch(voice_, pitch_);
}

void AudioSource::Stop() {
  AudioMixer::Instance().Stop(voice_);
  voice_ = 0;
}

void AudioSource::PlayLayered(ClipRef oneShot, float volumeScale) {
  if (!oneShot || !CanPlay("PlayLayered")) return;
  AudioMixer::Instance().Play(std::move(oneShot), volume_ * volumeScale, false, owner_, pan_);
}

void AudioSource::OnActivate() {
  if (playWhenActive) Play();
}

void AudioSource::OnDeactivate() {
  // Stopping by owner also reaches the one-shots, which voice_ does not track.
  AudioMixer::Instance().StopOwner(owner_);
  voice_ = 0;
}

void AudioSource::OnRemove() {
  AudioMixer::Instance().StopOwner(owner_);
  voice_ = 0;
}

void AudioSource::Inspect(Readout& out) const {
  Readout& audio = out.Child("audio");
  audio.Set("clip", clip ? clip->name : std::string());
  // Rounded so 0.8f reads as 0.8 rather than 0.800000011920929.
  audio.Set("volume", std::round(static_cast<double>(volume_) * 1e4) / 1e4);
  audio.Set("loop", loop_);
  if (pan_ != 0.0f) audio.Set("pan", std::round(static_cast<double>(pan_) * 1e3) / 1e3);
  audio.Set("playing", IsPlaying());
}

}  // namespace rr
