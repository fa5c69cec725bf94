#include "content/game_clips.h"
#include "core/sound_manager.h"
#include "scenes/scene_builders.h"

namespace rr {

SoundManager& AddSoundService(Scene& scene) {
  SceneObject& root = scene.CreateObject("SoundManager");
  auto& sound = root.Add<SoundManager>();
  sound.soundSource = &scene.CreateObject("SoundSource", &root).Add<AudioSource>();
  sound.musicSource = &scene.CreateObject("MusicSource", &root).Add<AudioSource>();

  // Every field gets its clip at once; those this scene plays are made first, off the main
  // thread, and any clip played before it is made starts when it arrives.
  RequestSceneClips(scene.buildIndex());
  const GameClips& clips = GameClipsForRun();
  sound.clickBtnSound = clips.clickBtnSound;
  sound.closeBtnSound = clips.closeBtnSound;
  sound.startBtnSound = clips.startBtnSound;
  sound.countingCoinSound = clips.countingCoinSound;
  sound.coinPickUpSound = clips.coinPickUpSound;
  sound.newtruckUnlockSound = clips.newtruckUnlockSound;
  sound.panelMoveSound = clips.panelMoveSound;
  sound.landingScreenMusic = clips.landingScreenMusic;
  sound.castleBGMusic = clips.castleBGMusic;
  sound.cityBGMusic = clips.cityBGMusic;
  sound.stadiumBGMusic = clips.stadiumBGMusic;
  sound.mountainBGMusic = clips.mountainBGMusic;
  sound.openStuntBGMusic = clips.openStuntBGMusic;
  sound.defeatMusic = clips.defeatMusic;
  sound.victoryMusic = clips.victoryMusic;
  return sound;
}

}  // namespace rr
