/*
 * Opens the themes the player has reached and leads to the level panel, the stunt scene or the
 * menu. OnFirstFrame locks the buttons and then opens those up to the saved final theme, whose
 * button OnFrame pulses. The chosen theme passes to the level panel through Prefs. The two pulse
 * functions are shared with the level panel.
 */
#include "menus/map_selection.h"

#include <cmath>

#include "core/prefs_keys.h"
#include "core/scene_loading.h"
#include "core/sound_manager.h"
#include "menus/menu_manager.h"
#include "platform/prefs/prefs.h"
#include "platform/services/time.h"

namespace rr {
namespace {

constexpr int kStuntSceneIndex = 6;

Button* ButtonAt(const std::vector<Ref<Button>>& buttons, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= buttons.size()) return nullptr;
  return buttons[static_cast<std::size_t>(index)].get();
}

}  // namespace

float PingPong(float t, float length) {
  // Written this way, the test also catches a length that is not a number, and fmod never divides
  // by zero.
  if (!(length > 0)) return 0;
  // One cycle is there and back: with length 1, a t of 1.5 is past the turn and gives 0.5.
  // Negative times mirror positive ones.
  const float cycle = std::fmod(std::fabs(t), 2 * length);
  return cycle <= length ? cycle : 2 * length - cycle;
}

Color PulseColor(float p) {
  // p of 0 gives white and p of 1 gives half grey; alpha stays at 1.
  const float c = 1 - 0.5f * p;
  return {c, c, c, 1};
}

void MapSelection::OnFirstFrame() {
  LockAllThemes();
  // The final theme is included, so a saved 0 still opens the first one.
  for (int i = 0; i <= Prefs::ReadInt(prefs::kFinalTheme, 0); ++i) {
    const auto index = static_cast<std::size_t>(i);
    // More unlocked themes than buttons: the stored value is used as read, the extra skipped.
    if (index >= themesBtns.size()) break;
    if (themesBtns[index]) themesBtns[index]->interactable = true;
    if (index < lockImg.size() && lockImg[index]) lockImg[index]->SetActive(false);
  }
}

void MapSelection::OnFrame() {
  // An index past the last button gives null, and then nothing pulses.
  Button* frontier = ButtonAt(themesBtns, Prefs::ReadInt(prefs::kFinalTheme, 0));
  if (!frontier) return;
  // With length 0.5 the brightness dips to 0.75 and returns once a second, a quicker and shallower
  // pulse than on the level buttons.
  if (auto* image = frontier->sceneObject().Get<Image>())
    image->color = PulseColor(PingPong(static_cast<float>(Time::GameSeconds()), 0.5f));
}

void MapSelection::LockAllThemes() {
  for (auto& button : themesBtns)
    if (button) button->interactable = false;
}

void MapSelection::OnThemeSelection(int index) {
  // This must be written before the swap starts, because the level panel reads it on activation.
  Prefs::WriteInt(prefs::kCurrentTheme, index);
  PlayClip(ClipName::ClickBtnSound);
  if (MenuManager* menu = FindMenuManager())
    menu->StartRoutine(menu->ShowPanelNHideOld(&sceneObject(), mapAnimator, "MapSelectOut", 0.5f,
                                               LevelsPanel, levelsAnimator, "LevelSelectIn", 0.2f));
}

void MapSelection::StundMapSelect() {
  PlayClip(ClipName::StartBtnSound);
  if (LoadingPanel) LoadingPanel->SetActive(true);
  StartRoutine(LoadScene(kStuntSceneIndex));
}

void MapSelection::OnBack() {
  PlayClip(ClipName::CloseBtnSound);
  if (MenuManager* menu = FindMenuManager())
    menu->StartRoutine(menu->ShowPanelNHideOld(&sceneObject(), mapAnimator, "MapSelectOut", 0.4f,
                                               MenuPanel, menuAnimator, "MenuIn", 0.2f));
  InterstitialCheck();
}

}  // namespace rr
