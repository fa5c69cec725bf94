/*
 * Turns clip names into playback on two sources and keeps the volume and control settings in
 * Prefs. PlayClip picks the clip, its loudness and one of three private paths: layered effects,
 * coin ticks that do not overlap, or looping music. Music that replaces a playing track goes
 * through FadeOut, which runs over several frames. The slider handlers write the saved levels that
 * these paths read before each clip, so a level of 0 silences later requests. OnCreate applies the
 * saved control type and volumes.
 */
#include "core/sound_manager.h"

#include "core/prefs_keys.h"
#include "platform/audio/audio_mixer.h"
#include "platform/objects/math.h"
#include "platform/prefs/prefs.h"
#include "platform/services/time.h"
#include "platform/vehicle/vehicle_controller.h"

namespace rr {

std::string VolumePercentText(float volume) {
  // The product can land on an exact half: 0.125 gives 12.5, which rounds to the even 12, while
  // 0.375 gives 37.5 and rounds to 38.
  float product = volume * 100.0f;
  return std::to_string(RoundHalfEven(product)) + " %";
}

void SoundManager::OnCreate() {
  PrefsBatch batch;  // the control type and the first volumes together
  // With no saved choice this selects touch control, and the call also writes that 0 back to
  // Prefs.
  SetMobileController(Prefs::ReadInt(prefs::kControlType, 0));
  // The first manager keeps the role; a second one created while it lives does not replace it.
  if (!Instance) Instance = this;
  SetUpVolumes();
}

void SoundManager::PlayClip(ClipName clipName) {
  switch (clipName) {
    case ClipName::ClickBtnSound:
      PlaySound(clickBtnSound, 1.0f);
      break;
    case ClipName::CloseBtnSound:
      PlaySound(closeBtnSound, 1.0f);
      break;
    case ClipName::StartBtnSound:
      PlaySound(startBtnSound, 1.0f);
      break;
    case ClipName::CountingCoinSound:
      // Coin ticks take their own path at a fifth of the usual effect volume, because counting
      // asks for them in quick succession.
      PlayCoinSound(countingCoinSound, 0.2f);
      break;
    case ClipName::CoinPickUpSound:
      PlaySound(coinPickUpSound, 1.0f);
      break;
    case ClipName::NewTruckUnlockSound:
      PlaySound(newtruckUnlockSound, 1.0f);
      break;
    case ClipName::PanelMoveSound:
      PlaySound(panelMoveSound, 1.0f);
      break;
    case ClipName::LandingScreenMusic:
      PlayMusic(landingScreenMusic, true, 0.3f);
      break;
    case ClipName::CastleBGMusic:
      PlayMusic(castleBGMusic, true, 0.3f);
      break;
    case ClipName::CityBGMusic:
      PlayMusic(cityBGMusic, true, 0.3f);
      break;
    case ClipName::StadiumBGMusic:
      PlayMusic(stadiumBGMusic, true, 0.3f);
      break;
    case ClipName::MountainBGMusic:
      PlayMusic(mountainBGMusic, true, 0.3f);
      break;
    case ClipName::OpenStuntBGMusic:
      PlayMusic(openStuntBGMusic, true, 0.4f);
      break;
    case ClipName::DefeatMusic:
      PlayMusic(defeatMusic, true, 1.0f);
      break;
    case ClipName::VictoryMusic:
      PlayMusic(victoryMusic, true, 1.0f);
      break;
    default:
      break;  // not in the catalogue: nothing plays
  }
}

void SoundManager::PlayClipAt(ClipName clipName, float pan) {
  AudioSource* source = soundSource.get();
  if (!source) return;
  source->SetPan(pan);  // a one-shot keeps the pan it starts with
  PlayClip(clipName);
  // The source is shared by the effects, so the pan returns to the centre before another caller
  // uses it.
  source->SetPan(0);
}

Routine SoundManager::PlayClipWithWait(ClipName clipName, float waitTime) {
  co_await Wait(waitTime);
  PlayClip(clipName);
}

void SoundManager::PlaySound(const ClipRef& sound, float volume) {
  // The saved level is compared with exactly 0, and a missing key reads as 1, so effects are on
  // until the player turns them off.
  if (Prefs::ReadFloat(prefs::kSound, 1.0f) == 0.0f || !sound || !soundSource) return;
  soundSource->SetVolume(volume);
  soundSource->PlayLayered(sound);
}

void SoundManager::PlayCoinSound(const ClipRef& sound, float volume) {
  if (Prefs::ReadFloat(prefs::kSound, 1.0f) == 0.0f || !sound || !soundSource) return;
  // A tick that arrives while the source is busy is dropped, not queued. This path sets the
  // source's clip and calls Play instead of layering.
  if (soundSource->IsPlaying()) return;  // one tick at a time
  soundSource->SetVolume(volume);
  soundSource->clip = sound;
  soundSource->Play();
}

void SoundManager::PlayMusic(const ClipRef& music, bool isLoop, float volume) {
  if (Prefs::ReadFloat(prefs::kMusic, 1.0f) == 0.0f || !musicSource) return;
  if (music == musicSource->clip) return;  // the running track is not restarted
  if (musicSource->IsPlaying()) {
    // The new track is handed to the fade and starts when the old one has reached silence. With
    // nothing playing, the code below starts it at once.
    StartRoutine(FadeOut(1.0f, music, isLoop, volume));
    return;
  }
  musicSource->clip = music;
  musicSource->SetLoop(isLoop);
  musicSource->SetVolume(volume);
  musicSource->Play();
}

// The clip is taken by value because the routine outlives the PlayMusic call that passed it by
// reference.
Routine SoundManager::FadeOut(float FadeTime, ClipRef music, bool isLoop, float volume) {
  if (!musicSource) co_return;
  const float startVolume = musicSource->volume();
  while (musicSource && musicSource->volume() > 0) {
    // Each step is a share of the starting volume, so the fade is linear and takes FadeTime
    // seconds: from 0.3 over 1 second, a frame of 0.1 seconds takes off 0.03. The result is held
    // at 0, which ends the loop.
    float lowered = musicSource->volume() - startVolume * Time::FrameSeconds() / FadeTime;
    musicSource->SetVolume(lowered > 0 ? lowered : 0);
    co_await NextFrame();
  }
  // The source can disappear while the routine waits for a frame, so it is checked again before
  // the tracks are swapped.
  if (!musicSource) co_return;
  musicSource->Stop();
  musicSource->clip = music;
  musicSource->SetLoop(isLoop);
  musicSource->SetVolume(volume);
  musicSource->Play();
}

void SoundManager::SoundControl(float val) {
  if (soundSource) soundSource->SetVolume(val);
  Prefs::WriteFloat(prefs::kSound, val);
  if (SoundText) SoundText->SetText(VolumePercentText(val));
}

void SoundManager::MusicControl(float val) {
  if (musicSource) musicSource->SetVolume(val);
  Prefs::WriteFloat(prefs::kMusic, val);
  if (MusicText) MusicText->SetText(VolumePercentText(val));
  MasterVolume::SetVolume(val);
}

void SoundManager::SetMobileController(int index) {
  // Index 1 is the steering wheel and 0 is touch. Any other index leaves the marks and the vehicle
  // setting as they are.
  if (index == 1) {
    if (touchCheck) touchCheck->SetActive(false);
    if (steeringCheck) steeringCheck->SetActive(true);
    VehicleSettings::SetControllerType(MobileControllerType::SteeringWheel);
  } else if (index == 0) {
    if (touchCheck) touchCheck->SetActive(true);
    if (steeringCheck) steeringCheck->SetActive(false);
    VehicleSettings::SetControllerType(MobileControllerType::TouchScreen);
  }
  Prefs::WriteInt(prefs::kControlType, index);
}

void SoundManager::SetUpVolumes() {
  // Without both sliders nothing is applied here, so scenes that lack the settings panel leave the
  // sources at their own volumes and write no defaults.
  if (!soundSlider || !musicSlider) return;
  if (Prefs::Contains(prefs::kSound)) {
    float stored = Prefs::ReadFloat(prefs::kSound, 1.0f);
    if (soundSource) soundSource->SetVolume(stored);
    soundSlider->SetValueQuietly(stored);
    if (SoundText) SoundText->SetText(VolumePercentText(stored));
  } else {
    if (soundSource) soundSource->SetVolume(1.0f);
    soundSlider->SetValueQuietly(1.0f);
    if (SoundText) SoundText->SetText(VolumePercentText(1.0f));
    // Storing the default makes the key present, so the next start takes the branch above.
    Prefs::WriteFloat(prefs::kSound, 1.0f);
  }
  if (Prefs::Contains(prefs::kMusic)) {
    float stored = Prefs::ReadFloat(prefs::kMusic, 1.0f);
    if (musicSource) musicSource->SetVolume(stored);
    musicSlider->SetValueQuietly(stored);
    if (MusicText) MusicText->SetText(VolumePercentText(stored));
    MasterVolume::SetVolume(stored);
  } else {
    if (musicSource) musicSource->SetVolume(1.0f);
    musicSlider->SetValueQuietly(1.0f);
    Prefs::WriteFloat(prefs::kMusic, 1.0f);
    if (MusicText) MusicText->SetText(VolumePercentText(1.0f));
    MasterVolume::SetVolume(1.0f);
  }
}

}  // namespace rr
