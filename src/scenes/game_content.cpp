#include "scenes/game_content.h"

#include "ads/ads_controller.h"
#include "ads/self_ads.h"
#include "content/game_clips.h"
#include "core/prefs_keys.h"
#include "platform/engine.h"
#include "platform/objects/scenes.h"
#include "platform/prefs/prefs.h"
#include "scenes/scene_builders.h"
#include "scenes/track_builder.h"
#include "scenes/track_props.h"

namespace rr {

namespace {

// While a race scene's bar runs: its sounds, its files and the raced level's meshes and static
// batch (the level is the one saved progress names when the load is asked for).
ScenePreparer PrepareRace(int sceneIndex, int theme) {
  return [sceneIndex, theme] {
    RequestSceneClips(sceneIndex);
    return PrepareRaceScene(theme, Prefs::ReadInt(prefs::kCurrentLevel, 0));
  };
}

}  // namespace

void RegisterGameContent() {
  Scenes::Register(kBootScene, "Boot", BuildBootScene);
  // The menu's level selection shows every level's par times, from the level files.
  Scenes::Register(kMenuScene, "Menu", BuildMenuScene, [] {
    RequestSceneClips(kMenuScene);
    return ReadEveryLevelFile();
  });
  for (int theme = 0; theme < 4; ++theme)
    Scenes::Register(
        kFirstThemeScene + theme, "Theme" + std::to_string(theme),
        [theme](Scene& scene) { BuildRaceScene(scene, theme); },
        PrepareRace(kFirstThemeScene + theme, theme));
  Scenes::Register(
      kStuntScene, "Stunt", [](Scene& scene) { BuildRaceScene(scene, -1); },
      PrepareRace(kStuntScene, -1));
  RegisterTruckTemplates();
  RegisterEffectTemplates();
}

namespace {
std::string& HouseAdsHost() {
  static std::string host = SelfAds::kDefaultCatalogueHost;
  return host;
}
}  // namespace

void SetHouseAdsHost(std::string host) {
  HouseAdsHost() = host.empty() ? SelfAds::kDefaultCatalogueHost : std::move(host);
}

void CreatePersistentServices() {
  // The ad services keep themselves alive across scene loads.
  Scene& scene = Engine::Current().persistentScene();
  auto& ads = scene.CreateObject("AdsController").Add<AdsController>();
  ads.androidBannerID = "rigrally-android-banner";
  ads.androidInterstitialID = "rigrally-android-interstitial";
  ads.androidRewardedVideoID = "rigrally-android-rewarded";
  ads.androidRewardedInterstitialID = "rigrally-android-rewarded-interstitial";

  auto& house = scene.CreateObject("SelfAds").Add<SelfAds>(HouseAdsHost());
  house.onlineStores = store::googleplay;
  house.currentgameID = "rig-rally";
  house.isLandscapeOrientation = true;
}

}  // namespace rr
