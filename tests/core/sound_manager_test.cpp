/*
 * Drives the sound service through a running scene and checks what reaches the mixer, the two
 * audio sources, the settings controls and the prefs. PlayClip takes effects, the counting tick
 * and music by one entry, but each behaves differently: effects overlap, ticks wait for the one
 * before, and a change of music fades. The Sound and Music settings are looked at again when a
 * clip is requested, while slider positions, texts and check marks are restored when the scene is
 * created. Tests of restored settings must therefore write the prefs before starting the scene.
 */
#include "core/sound_manager.h"

#include <gtest/gtest.h>

#include "content/game_clips.h"
#include "core/prefs_keys.h"
#include "platform/objects/scenes.h"
#include "platform/vehicle/vehicle_controller.h"
#include "scenes/scene_builders.h"
#include "support/harness.h"

namespace rr {
namespace {

constexpr int kPlainScene = 50;     // a scene whose service has no settings controls
constexpr int kSettingsScene = 51;  // one that carries the sliders, texts and check marks

// Wires the controls into the service's fields by hand, as children of one panel. A control added
// to the service needs a line here before the settings tests can reach it.
void BuildSettingsScene(Scene& scene) {
  SoundManager& sound = AddSoundService(scene);
  SceneObject& panel = scene.CreateObject("Settings");
  sound.soundSlider = &scene.CreateObject("SoundSlider", &panel).Add<Slider>();
  sound.musicSlider = &scene.CreateObject("MusicSlider", &panel).Add<Slider>();
  sound.SoundText = &scene.CreateObject("SoundText", &panel).Add<Text>();
  sound.MusicText = &scene.CreateObject("MusicText", &panel).Add<Text>();
  sound.touchCheck = &scene.CreateObject("TouchCheck", &panel);
  sound.steeringCheck = &scene.CreateObject("SteeringCheck", &panel);
}

// GoogleTest builds a new fixture for each test, and the harness member exists before SetUp runs.
// The scenes are registered there, so StartScene can find them by index.
class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadGameClips();  // the service's timing with its clips made (pending ones: audio_test)
    Scenes::Register(kPlainScene, "Sound", [](Scene& s) { AddSoundService(s); });
    Scenes::Register(kSettingsScene, "Settings", BuildSettingsScene);
  }
  // The reference belongs to the scene just started. Starting another scene ends that service, so
  // fetch it again instead of keeping the old one.
  SoundManager& StartScene(int scene = kPlainScene) {
    h.engine().StartScene(scene);
    return *SoundManager::Instance;
  }
  // Counts the voices of the whole mixer, music included, so a playing track adds one to the
  // effects.
  int Voices() { return AudioMixer::Instance().VoiceCount(); }

  test::Harness h;
};

TEST_F(SoundManagerTest, EffectsPlayAsOverlappingOneShotsAtFullVolume) {
  SoundManager& sound = StartScene();
  for (ClipName effect :
       {ClipName::ClickBtnSound, ClipName::CloseBtnSound, ClipName::StartBtnSound,
        ClipName::CoinPickUpSound, ClipName::NewTruckUnlockSound, ClipName::PanelMoveSound}) {
    SCOPED_TRACE(static_cast<int>(effect));
    // Clears the voices of the previous effect, so the count of 2 belongs to this one. The odd
    // volume of 0.3 then shows that PlayClip itself sets 1.0.
    AudioMixer::Instance().StopAll();
    sound.soundSource->SetVolume(0.3f);
    sound.PlayClip(effect);
    sound.PlayClip(effect);
    EXPECT_EQ(Voices(), 2);  // the second overlaps the first
    EXPECT_FLOAT_EQ(sound.soundSource->volume(), 1.0f);
    EXPECT_EQ(sound.soundSource->clip, nullptr);  // a one-shot leaves the source's clip alone
    // The source reports only its own clip here, so it is not playing although two one-shots
    // sound.
    EXPECT_FALSE(sound.soundSource->IsPlaying());
  }
}

TEST_F(SoundManagerTest, SoundSettingOfExactlyZeroSilencesEffectsButNotMusic) {
  SoundManager& sound = StartScene();
  Prefs::WriteFloat(prefs::kSound, 0.0f);
  sound.PlayClip(ClipName::ClickBtnSound);
  sound.PlayClip(ClipName::CountingCoinSound);
  // Checked before the music starts, since the track would add a voice of its own.
  EXPECT_EQ(Voices(), 0);
  sound.PlayClip(ClipName::MountainBGMusic);
  EXPECT_TRUE(sound.musicSource->IsPlaying());

  Prefs::WriteFloat(prefs::kSound, 0.01f);
  sound.PlayClip(ClipName::ClickBtnSound);
  // One voice is the music started above and the other is the click; a setting of 0.01 is enough
  // to let it through.
  EXPECT_EQ(Voices(), 2);
  EXPECT_FLOAT_EQ(sound.soundSource->volume(), 1.0f);  // catalogue volume, not the setting
}

TEST_F(SoundManagerTest, CountingTicksNeverOverlap) {
  SoundManager& sound = StartScene();
  const double tick = LoadGameClips().countingCoinSound->length();
  int started = 0;
  for (int frame = 0; frame < 60; ++frame) {  // one second of a counting display
    // Sampled before the call, so it counts the frames in which the previous tick had ended and a
    // new one may begin.
    if (!sound.soundSource->IsPlaying()) ++started;
    sound.PlayClip(ClipName::CountingCoinSound);
    EXPECT_LE(Voices(), 1);
    h.Frame();
  }
  EXPECT_EQ(sound.soundSource->clip, LoadGameClips().countingCoinSound);
  EXPECT_FLOAT_EQ(sound.soundSource->volume(), 0.2f);
  EXPECT_GE(started, 2);
  // One second holds 1 / tick whole ticks and the start of one more. A tick of 0.3 s, for example,
  // would allow 3 + 1 = 4 starts, at 0, 0.3, 0.6 and 0.9.
  EXPECT_LE(started, static_cast<int>(1.0 / tick) + 1);
}

TEST_F(SoundManagerTest, MusicStartsAtOnceWhenIdleAndFadesForAboutASecondWhenChanged) {
  SoundManager& sound = StartScene();
  const GameClips& clips = LoadGameClips();
  sound.PlayClip(ClipName::MountainBGMusic);
  EXPECT_EQ(sound.musicSource->clip, clips.mountainBGMusic);
  EXPECT_TRUE(sound.musicSource->loop());
  EXPECT_FLOAT_EQ(sound.musicSource->volume(), 0.3f);

  sound.PlayClip(ClipName::VictoryMusic);
  // Stays at -1 if the clip is not swapped within 120 frames, two seconds, and the check for about
  // 1.0 then fails.
  double swappedAt = -1;
  float previous = sound.musicSource->volume();
  for (int frame = 1; frame <= 120 && swappedAt < 0; ++frame) {
    h.Frame();
    if (sound.musicSource->clip == clips.victoryMusic) {
      swappedAt = frame / 60.0;
    } else {
      EXPECT_LT(sound.musicSource->volume(), previous);  // fading out
      previous = sound.musicSource->volume();
    }
  }
  // The tolerance is three frames at 60 a second, so a swap from about frame 57 to 63 passes. The
  // loop ends on the swap frame, so the new track must already be playing at its own volume.
  EXPECT_NEAR(swappedAt, 1.0, 0.05);
  EXPECT_TRUE(sound.musicSource->IsPlaying());
  EXPECT_TRUE(sound.musicSource->loop());
  EXPECT_FLOAT_EQ(sound.musicSource->volume(), 1.0f);
}

TEST_F(SoundManagerTest, TheHeldTrackIsNeitherRestartedNorFaded) {
  SoundManager& sound = StartScene();
  sound.PlayClip(ClipName::CastleBGMusic);
  h.Advance(0.5);
  sound.PlayClip(ClipName::CastleBGMusic);
  h.Advance(0.5);
  // A restart at the second request would leave the position near 0.5 instead of 1.0, and a fade
  // would have lowered the volume.
  EXPECT_NEAR(sound.musicSource->time(), 1.0, 0.05);
  EXPECT_FLOAT_EQ(sound.musicSource->volume(), 0.3f);

  sound.musicSource->Stop();  // held without playing: still not started again
  sound.PlayClip(ClipName::CastleBGMusic);
  EXPECT_FALSE(sound.musicSource->IsPlaying());
}

TEST_F(SoundManagerTest, TheLastOfSeveralMusicRequestsWins) {
  SoundManager& sound = StartScene();
  sound.PlayClip(ClipName::CityBGMusic);
  h.Frame();
  sound.PlayClip(ClipName::StadiumBGMusic);
  // Only 0.3 s pass, so the third request arrives while the fade of about a second is still
  // running. The three seconds after it give an overtaken request time to show itself by putting
  // its clip back.
  h.Advance(0.3);
  sound.PlayClip(ClipName::OpenStuntBGMusic);
  h.Advance(3.0);
  EXPECT_EQ(sound.musicSource->clip, LoadGameClips().openStuntBGMusic);
  EXPECT_TRUE(sound.musicSource->IsPlaying());
  EXPECT_FLOAT_EQ(sound.musicSource->volume(), 0.4f);
}

TEST_F(SoundManagerTest, MusicSettingOfExactlyZeroStartsAndChangesNothing) {
  SoundManager& sound = StartScene();
  Prefs::WriteFloat(prefs::kMusic, 0.0f);
  sound.PlayClip(ClipName::LandingScreenMusic);
  EXPECT_FALSE(sound.musicSource->IsPlaying());
  EXPECT_EQ(sound.musicSource->clip, nullptr);
}

TEST_F(SoundManagerTest, ValuesOutsideTheCataloguePlayNothing) {
  SoundManager& sound = StartScene();
  sound.PlayClip(static_cast<ClipName>(15));
  sound.PlayClip(static_cast<ClipName>(-1));
  // Both routes are checked: an effect would show as a voice, a track as the music source's clip.
  EXPECT_EQ(Voices(), 0);
  EXPECT_EQ(sound.musicSource->clip, nullptr);
}

TEST_F(SoundManagerTest, DelayedPlayWaitsInGameTime) {
  SoundManager& sound = StartScene();
  // With the scale at 0 a second of frames passes without game time, so the 0.3 s wait does not
  // move. After that, 0.25 s is still too short and 0.35 s is enough.
  Time::SetScale(0);
  sound.StartRoutine(sound.PlayClipWithWait(ClipName::PanelMoveSound, 0.3f));
  h.Advance(1.0);
  EXPECT_EQ(Voices(), 0);
  Time::SetScale(1);
  h.Advance(0.25);
  EXPECT_EQ(Voices(), 0);
  h.Advance(0.1);
  EXPECT_EQ(Voices(), 1);
}

TEST_F(SoundManagerTest, InstanceNamesTheServiceOfTheRunningScene) {
  StartScene();
  // A Ref turns false once its object is gone, which a plain reference could not show.
  Ref<SoundManager> first = SoundManager::Instance;
  h.engine().StartScene(kSettingsScene);
  EXPECT_FALSE(first);
  ASSERT_TRUE(SoundManager::Instance);
  EXPECT_EQ(SoundManager::Instance->sceneObject().scene().buildIndex(), kSettingsScene);
}

TEST_F(SoundManagerTest, FreshInstallShowsFullVolumesAndWritesThem) {
  SoundManager& sound = StartScene(kSettingsScene);
  EXPECT_EQ(sound.SoundText->text(), "100 %");
  EXPECT_EQ(sound.MusicText->text(), "100 %");
  EXPECT_FLOAT_EQ(sound.soundSlider->value(), 1.0f);
  EXPECT_FLOAT_EQ(sound.musicSlider->value(), 1.0f);
  EXPECT_TRUE(Prefs::Contains(prefs::kSound));
  // The fallback of -1 would come back if the key were absent, so a result of 1 proves that the
  // default was written.
  EXPECT_FLOAT_EQ(Prefs::ReadFloat(prefs::kMusic, -1), 1.0f);
  EXPECT_FLOAT_EQ(MasterVolume::volume(), 1.0f);
  EXPECT_TRUE(sound.touchCheck->ActiveFlag());
  EXPECT_FALSE(sound.steeringCheck->ActiveFlag());
  EXPECT_EQ(Prefs::ReadInt(prefs::kControlType, -1), 0);
}

TEST_F(SoundManagerTest, StoredSettingsAreRestoredAtCreation) {
  Prefs::WriteFloat(prefs::kSound, 0.25f);
  Prefs::WriteFloat(prefs::kMusic, 0.5f);
  Prefs::WriteInt(prefs::kControlType, 1);
  SoundManager& sound = StartScene(kSettingsScene);
  EXPECT_EQ(sound.SoundText->text(), "25 %");
  EXPECT_EQ(sound.MusicText->text(), "50 %");
  EXPECT_FLOAT_EQ(sound.musicSource->volume(), 0.5f);
  // The master volume follows the Music setting of 0.5, not the Sound setting of 0.25.
  EXPECT_FLOAT_EQ(MasterVolume::volume(), 0.5f);
  EXPECT_FALSE(sound.touchCheck->ActiveFlag());
  EXPECT_TRUE(sound.steeringCheck->ActiveFlag());
  EXPECT_EQ(VehicleSettings::controllerType(), MobileControllerType::SteeringWheel);
}

TEST_F(SoundManagerTest, VolumeTextsRoundHalvesToEven) {
  // 12.5 goes down to the even 12 and 99.5 up to the even 100; rounding halves up would give 13
  // for the first. The stored value stays unrounded.
  const std::pair<float, const char*> cases[] = {
      {0.125f, "12 %"}, {0.005f, "0 %"}, {0.995f, "100 %"}, {0.5f, "50 %"}, {0.0f, "0 %"}};
  SoundManager& sound = StartScene(kSettingsScene);
  for (auto [value, text] : cases) {
    sound.SoundControl(value);
    EXPECT_EQ(sound.SoundText->text(), text) << value;
    EXPECT_FLOAT_EQ(Prefs::ReadFloat(prefs::kSound, -1), value);
  }
}

TEST_F(SoundManagerTest, MusicSliderAlsoSetsTheMasterVolume) {
  SoundManager& sound = StartScene(kSettingsScene);
  sound.PlayClip(ClipName::LandingScreenMusic);
  sound.MusicControl(0.0f);
  EXPECT_FLOAT_EQ(MasterVolume::volume(), 0.0f);
  EXPECT_FLOAT_EQ(sound.musicSource->volume(), 0.0f);
  // The peak is read after a frame has run at the new volume.
  h.Frame();
  EXPECT_EQ(AudioMixer::Instance().LastStats().peak, 0.0f);  // effects silenced too
}

TEST_F(SoundManagerTest, UnknownControlTypeIsStoredAndChangesNothingElse) {
  SoundManager& sound = StartScene(kSettingsScene);
  // The 7 is stored as given, while the check marks and the controller type keep the touch setting
  // from the start.
  sound.SetMobileController(7);
  EXPECT_EQ(Prefs::ReadInt(prefs::kControlType, -1), 7);
  EXPECT_TRUE(sound.touchCheck->ActiveFlag());
  EXPECT_EQ(VehicleSettings::controllerType(), MobileControllerType::TouchScreen);
}

}  // namespace
}  // namespace rr
