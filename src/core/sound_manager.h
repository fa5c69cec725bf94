#pragma once
// Plays every sound of the game: effects on one source, one music track at a time on another,
// with a fade between tracks. The same class carries the settings panel's volume sliders and
// control-scheme choice. Each scene that plays sound brings its own; Instance names the one of
// the running scene and reads empty once that scene has ended.
#include "core/clip_name.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/objects/routine.h"
#include "platform/objects/scene_object.h"
#include "platform/ui/widgets.h"

namespace rr {

class SoundManager : public Component {
 public:
  // Playback.
  Ref<AudioSource> soundSource;
  Ref<AudioSource> musicSource;
  ClipRef clickBtnSound, closeBtnSound, startBtnSound, countingCoinSound, coinPickUpSound,
      newtruckUnlockSound, panelMoveSound;
  ClipRef landingScreenMusic, castleBGMusic, cityBGMusic, stadiumBGMusic, mountainBGMusic,
      openStuntBGMusic, defeatMusic, victoryMusic;

  // Settings panel (only the menu scene's service carries them).
  Ref<Slider> soundSlider;
  Ref<Slider> musicSlider;
  Ref<Text> SoundText;
  Ref<Text> MusicText;
  Ref<SceneObject> touchCheck;
  Ref<SceneObject> steeringCheck;

  static inline Ref<SoundManager> Instance;

  void OnCreate() override;

  void PlayClip(ClipName clipName);
  // A sound effect of something in the world, placed between the speakers by `pan` (-1 left ..
  // 1 right, as PanFromView gives it); routed like PlayClip.
  void PlayClipAt(ClipName clipName, float pan);
  Routine PlayClipWithWait(ClipName clipName, float waitTime);
  Routine FadeOut(float FadeTime, ClipRef music, bool isLoop, float volume);

  // Settings handlers, bound to the panel's controls.
  void SoundControl(float val);
  void MusicControl(float val);
  void SetMobileController(int index);

 private:
  void PlaySound(const ClipRef& sound, float volume);
  void PlayCoinSound(const ClipRef& sound, float volume);
  void PlayMusic(const ClipRef& music, bool isLoop, float volume);
  void SetUpVolumes();
};

// Plays a clip through the running scene's audio service; nothing in a scene without one.
inline void PlayClip(ClipName clipName) {
  if (SoundManager* sound = SoundManager::Instance.get()) sound->PlayClip(clipName);
}

// The percentage text of a volume: v x 100 in single precision, halves to even, then " %".
std::string VolumePercentText(float volume);

}  // namespace rr
