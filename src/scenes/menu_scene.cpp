#include "core/prefs_keys.h"
#include "platform/prefs/player_prefs.h"
#include "platform/scene_manager.h"
#include "scenes/game_content.h"
#include "scenes/house_ad_slots.h"
#include "scenes/scene_builders.h"
#include "scenes/ui_builder.h"

namespace rr {

// The menu scene as far as the game has one: a title and a play button that starts the race
// of the current theme.
void BuildMenuScene(Scene& scene) {
  AddSoundService(scene);
  GameObject& canvas = ui::Canvas(scene, "Canvas");
  ui::Panel(scene, canvas, "Background", {0.1f, 0.14f, 0.2f, 1});
  ui::Label(scene, canvas, "MenuTitle", "Main menu", {0, 160, 800, 100}, 72);
  Button& play = ui::PushButton(scene, canvas, "PlayButton", "PLAY", {0, -60, 320, 90});
  play.AddListener([] {
    SceneManager::LoadScene(kFirstThemeScene + PlayerPrefs::GetInt(prefs::kCurrentTheme, 0));
  });
  AddHouseAdSlots(scene);
}

}  // namespace rr
