/*
 * Runs the panels of the menu scene. OnCreate hides the screens and picks the first one from the
 * save state and the GameManager request flags; after that the Open and Close methods hand pairs
 * of panels to Transition, whose routine plays the old panel out, hides it, then shows the new one
 * and plays it in. Equipping in the garage uses the same routine from outside. The wallet lives in
 * the preferences, and the coin labels here are copies refreshed on the first frame and after a
 * grant.
 */
#include "menus/menu_manager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ads/ads_controller.h"
#include "ads/self_ads.h"
#include "core/build_indices.h"
#include "core/prefs_keys.h"
#include "core/saved_counts.h"
#include "core/sound_manager.h"
#include "platform/camera_rig/orbit_camera.h"
#include "platform/engine.h"
#include "platform/objects/scenes.h"
#include "platform/prefs/prefs.h"
#include "platform/services/input.h"
#include "platform/services/log.h"
#include "platform/services/platform.h"
#include "platform/services/time.h"
#include "race/game_manager.h"

namespace rr {
namespace {

// An empty animator is skipped, so a panel without an animation can go through the same routines.
void PlayState(const Ref<Animator>& animator, const std::string& state) {
  if (animator) animator->Play(state);
}

}  // namespace

void InterstitialCheck() {
  AdsController* ads = AdsController::Instance.get();
  if (ads && ads->IsInterstitialAdLoaded()) ads->ShowInterstitialAd();
}

MenuManager* FindMenuManager() {
  return FindFirst<MenuManager>();
}

void MenuManager::OnCreate() {
  Platform::SetKeepScreenOn(true);
  // Hidden first, because the routines below show the chosen panel only after their wait.
  // ExitPanel and NotSavingPanel are not in the list this call works through.
  OffAllScreensPanels();
  // A store that cannot be saved to holds no profile (or one that cannot change): the player
  // learns so over the main menu instead of meeting the first-start profile.
  const std::string& notSaving = Prefs::SaveProblem();
  // The notice has no animator, so it simply appears after 0.5 s, at the same delay as the panel
  // chosen below.
  if (!notSaving.empty() && NotSavingPanel) {
    if (notSavingText)
      notSavingText->SetText(notSaving.find("in use") != std::string::npos
                                 ? "Another Rig Rally is using the saved progress: quit it and "
                                   "start again to keep what you win."
                                 : "The saved progress cannot be written: this run plays on, "
                                   "but nothing is kept.");
    StartRoutine(ShowPanel(NotSavingPanel, Ref<Animator>(), "", 0.5f));
  }
  // A stored nickname means the profile was filled in earlier. A store with a problem takes this
  // branch too, even without a nickname, so the profile form is not opened on it.
  if (Prefs::Contains(prefs::kNickname) || !notSaving.empty()) {
    Log("in after time");
    // The map request counts only together with the level request: both open the map selection,
    // the level request alone opens the levels, and a map request alone falls through to the main
    // menu.
    if (GameManager::IsNextLevelRequested && GameManager::IsNextMapRequested) {
      StartRoutine(ShowPanel(MapSelectionPanel, mapSelAnimator, "MapSelectIn", 0.5f));
    } else if (GameManager::IsNextLevelRequested) {
      StartRoutine(ShowPanel(LevelSelectionPanel, levelSelAnimator, "LevelSelectIn", 0.5f));
    } else {
      StartRoutine(ShowPanel(MainMenuPanel, mainMenuAnimtor, "MenuIn", 0.5f));
      // Counted from now, not from the panel's appearance: the menu shows at 0.5 s and the reward
      // panel at 2 s, about 1.5 s later.
      CallLater(&MenuManager::EnableDailyReward, 2.0f);
    }
  } else {
    Log("in first time");
    StartRoutine(ShowPanel(UserProfilePanel, profileAnimator, "UserProfileIn", 1.5f));
  }
}

void MenuManager::OnActivate() {
  PlayClip(ClipName::LandingScreenMusic);
}

void MenuManager::OnFirstFrame() {
  Platform::SetFrameRateCap(60);
  if (totalCoinsText)
    totalCoinsText->SetText(std::to_string(Prefs::ReadInt(prefs::kTotalCoins, 0)));
  if (totalCoinsTextGarage)
    totalCoinsTextGarage->SetText(std::to_string(Prefs::ReadInt(prefs::kTotalCoins, 0)));
  const int selected = Prefs::ReadInt(prefs::kSelectedTruck, 0);
  // A stored index without a model in playerArr activates nothing.
  if (selected >= 0 && static_cast<std::size_t>(selected) < playerArr.size())
    SetActive(playerArr[static_cast<std::size_t>(selected)], true);
  if (AdsController::Instance) AdsController::Instance->ShowFreeCoinsButtonsIfRewardedAdLoaded();
}

void MenuManager::OnFrame() {
  // Back opens the exit question only while the main menu panel is active; on the other panels it
  // has no effect here.
  if (Input::Held(Key::Back) && MainMenuPanel && MainMenuPanel->IsActive())
    SetActive(ExitPanel, true);
}

void MenuManager::YesExit() {
  PlayClip(ClipName::ClickBtnSound);
  Platform::Quit();
}

void MenuManager::NoExit() {
  PlayClip(ClipName::ClickBtnSound);
  SetActive(ExitPanel, false);
}

void MenuManager::EnableDailyReward() {
  SetActive(DailyRewardPanel, true);
}

void MenuManager::OffAllScreensPanels() {
  for (const Ref<SceneObject>* panel :
       {&MainMenuPanel, &LoadingPanel, &UserProfilePanel, &SettingsPanel, &MapSelectionPanel,
        &LevelSelectionPanel, &DailyRewardPanel, &TruckSelectionPanel})
    SetActive(*panel, false);
}

// The state names arrive as plain pointers but become std::string parameters of the routine, which
// keeps its own copies through the waits.
void MenuManager::Transition(Ref<SceneObject> oldPanel, Ref<Animator> oldAnimator,
                             const char* oldState, float oldWait, Ref<SceneObject> panel,
                             Ref<Animator> animator, const char* state, float wait) {
  StartRoutine(
      ShowPanelNHideOld(oldPanel, oldAnimator, oldState, oldWait, panel, animator, state, wait));
}

void MenuManager::OpenMapSelection() {
  PlayClip(ClipName::ClickBtnSound);
  Log("Play Clicked");
  // The two waits add up: the map panel appears 0.4 + 0.01 = 0.41 s after the click.
  Transition(MainMenuPanel, mainMenuAnimtor, "MenuOut", 0.4f, MapSelectionPanel, mapSelAnimator,
             "MapSelectIn", 0.01f);
  if (SelfAds::instance) SelfAds::instance->loadAdsInterstial();
}

void MenuManager::OpenTruckSelection() {
  PlayClip(ClipName::ClickBtnSound);
  // The camera changes mode at once, while the main menu is still playing out.
  SetOrbitGarageMode(true);
  Transition(MainMenuPanel, mainMenuAnimtor, "MenuOut", 0.4f, TruckSelectionPanel, truckSelAnimator,
             "TruckSelectionIn", 0.01f);
}

// Unlike the other Open methods here, this one plays no click sound.
void MenuManager::OpenLevelSelection() {
  Transition(MainMenuPanel, mainMenuAnimtor, "MenuOut", 0.4f, LevelSelectionPanel, levelSelAnimator,
             "LevelSelectIn", 0.5f);
}

void MenuManager::OpenSettings() {
  PlayClip(ClipName::ClickBtnSound);
  Transition(MainMenuPanel, mainMenuAnimtor, "MenuOut", 0.4f, SettingsPanel, settingsAnimator,
             "SettingsIn", 0.5f);
  // Comes after the transition has been started, so the panels change whether or not an ad is
  // shown.
  InterstitialCheck();
}

void MenuManager::OpenProfilePanel() {
  PlayClip(ClipName::ClickBtnSound);
  Transition(MainMenuPanel, mainMenuAnimtor, "MenuOut", 0.4f, UserProfilePanel, profileAnimator,
             "UserProfileIn", 0.01f);
  InterstitialCheck();
}

void MenuManager::CloseProfilePanel() {
  PlayClip(ClipName::CloseBtnSound);
  Transition(UserProfilePanel, profileAnimator, "UserProfileOut", 0.4f, MainMenuPanel,
             mainMenuAnimtor, "MenuIn", 0.1f);
}

void MenuManager::CloseTruckSelPanel() {
  PlayClip(ClipName::CloseBtnSound);
  // Leaving without equipping: the stage shows the equipped truck again and the camera goes
  // back to its main-menu mode, as after an equip.
  SetOrbitGarageMode(false);
  // The saved selection decides, not the truck last browsed, so a truck looked at but not equipped
  // leaves the stage.
  const int selected = Prefs::ReadInt(prefs::kSelectedTruck, 0);
  for (std::size_t i = 0; i < playerArr.size(); ++i)
    SetActive(playerArr[i], static_cast<int>(i) == selected);
  // The garage leaves on its entry state here, as the panel's animation was made.
  Transition(TruckSelectionPanel, truckSelAnimator, "TruckSelectionIn", 0.4f, MainMenuPanel,
             mainMenuAnimtor, "MenuIn", 0.01f);
}

void MenuManager::CloseSettingPanel() {
  PlayClip(ClipName::CloseBtnSound);
  Transition(SettingsPanel, settingsAnimator, "SettingsOut", 0.4f, MainMenuPanel, mainMenuAnimtor,
             "MenuIn", 0.01f);
}

void MenuManager::PlayTheGame() {
  PlayClip(ClipName::ClickBtnSound);
  Scenes::Switch(kMenuScene);
}

// The amount goes to the wallet unchanged; adCounter only chooses the label. A counter of 1
// announces (1 + 1) * 100 = 200, 2 announces 300, and 3 is back to 100.
void MenuManager::GrantFreeCoinsByAd(int amount, int adCounter) {
  // The label announces the next reward: 200 and 300 on the rising steps, then 100 a time.
  int next = adCounter < 3 ? (adCounter + 1) * 100 : 100;
  // The controller's own counter has the last word: above 3 the label says 100 whatever adCounter
  // was passed.
  if (AdsController::Instance && AdsController::Instance->freeCoinsAdCounter > 3) next = 100;
  const std::string label = "GET " + std::to_string(next) + " Free coins";
  if (watchAdCoinsAmount) watchAdCoinsAmount->SetText(label);
  if (watchAdCoinsAmountGarage) watchAdCoinsAmountGarage->SetText(label);

  PrefsBatch batch;
  // Read before the coins are added, because the count-up needs the old balance as its starting
  // value.
  const int start = Prefs::ReadInt(prefs::kTotalCoins, 0);
  // The labels aim for the balance returned here rather than start + amount.
  const int balance = AddToSavedCount(prefs::kTotalCoins, amount);
  // Each label gets its own routine, and an unset one is passed over. An example of the equal
  // floats: near 2^31 floats lie 128 apart, so 2147483470 and 2147483570 both become 2147483520
  // although 100 coins were added.
  for (const Ref<Text>& text : {totalCoinsText, totalCoinsTextGarage}) {
    if (!text) continue;
    // Near the top of the range two balances can be the same float, and the count-up would
    // have nothing to count: the text then shows the new balance when the count-up would have.
    if (start != balance && static_cast<float>(start) >= static_cast<float>(balance))
      StartRoutine(ShowNumberAfter(0.5f, balance, text));
    else
      StartRoutine(ShowCounterNumbers(0.5f, static_cast<float>(start), static_cast<float>(balance),
                                      1.5f, text));
  }
}

// The label is tested after the wait, when it is about to be used, not when the routine is
// created.
Routine MenuManager::ShowNumberAfter(float delay, int value, Ref<Text> text) {
  co_await Wait(delay);
  if (text) text->SetText(std::to_string(value));
}

// The panel is made active before its state is played, since the animator of a hidden panel does
// not run.
Routine MenuManager::ShowPanel(Ref<SceneObject> panelName, Ref<Animator> panelAnimator,
                               std::string animName, float waitTime) {
  co_await Wait(waitTime);
  SetActive(panelName, true);
  PlayState(panelAnimator, animName);
}

// The reverse order of ShowPanel: the state is played while the panel is still active, and
// waitTime is what gives it time to be seen before the panel is hidden.
Routine MenuManager::CloseAfterShowPanel(Ref<SceneObject> panelName, Ref<Animator> panelAnimator,
                                         std::string animName, float waitTime) {
  PlayState(panelAnimator, animName);
  co_await Wait(waitTime);
  SetActive(panelName, false);
}

// The parameters are taken by value because the routine outlives the call that made it; references
// to a caller's locals would dangle after the first wait.
Routine MenuManager::ShowPanelNHideOld(Ref<SceneObject> oldPanelName,
                                       Ref<Animator> oldPanelAnimator, std::string oldAnimName,
                                       float oldWaitTime, Ref<SceneObject> panelName,
                                       Ref<Animator> panelAnimator, std::string animName,
                                       float waitTime) {
  PlayState(oldPanelAnimator, oldAnimName);
  co_await Wait(oldWaitTime);
  SetActive(oldPanelName, false);
  // Neither panel of the pair is active during this second wait. For CloseProfilePanel that is 0.1
  // s, after 0.4 s of the old panel's exit.
  co_await Wait(waitTime);
  SetActive(panelName, true);
  // After showing: the animator of a hidden panel does not run.
  PlayState(panelAnimator, animName);
}

// Not a coroutine itself, as it has no co_await: it passes on the routine that CountUp makes, and
// the caller starts that one.
Routine MenuManager::ShowCounterNumbers(float delyTime, float startfrom, float targetVal,
                                        float duration, Ref<Text> scoreText) {
  return CountUp(delyTime, startfrom, targetVal, duration, std::move(scoreText));
}

OrbitCamera* MenuManager::orbitController() const {
  return MainCamera ? MainCamera->Get<OrbitCamera>() : nullptr;
}

// Without an orbit camera this does nothing, so callers need no check of their own.
void MenuManager::SetOrbitGarageMode(bool garage) {
  OrbitCamera* orbit = orbitController();
  if (!orbit) return;
  orbit->zoomEnabled = garage;
  orbit->limitXAxis = !garage;
  orbit->limitYAxis = !garage;
}

}  // namespace rr
