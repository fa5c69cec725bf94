#pragma once
// The menu scene's controller: decides the first panel when the menu is entered, runs every
// panel transition as a timed sequence of its own (so a transition asked for by another panel
// goes on after that panel is hidden), shows the wallet and the selected truck on the stage,
// answers the back key, and grants the coins of a watched free-coins ad.
#include <string>
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/objects/routine.h"
#include "platform/objects/scene_object.h"
#include "platform/ui/widgets.h"

namespace rr {

class OrbitCamera;

class MenuManager : public Component {
 public:
  std::vector<Ref<SceneObject>> playerArr;  // truck models of the stage, by truck index
  Ref<SceneObject> MainCamera;              // carries the orbit camera
  Ref<SceneObject> menuWatchAdBtn;
  Ref<SceneObject> garageWatchAdBtn;
  Ref<SceneObject> MainMenuPanel;
  Ref<SceneObject> LoadingPanel;
  Ref<SceneObject> UserProfilePanel;
  Ref<SceneObject> SettingsPanel;
  Ref<SceneObject> MapSelectionPanel;
  Ref<SceneObject> LevelSelectionPanel;
  Ref<SceneObject> DailyRewardPanel;  // may be unset
  Ref<SceneObject> TruckSelectionPanel;
  Ref<SceneObject> ExitPanel;
  Ref<SceneObject> NotSavingPanel;  // shown over the menu when progress is not being saved
  Ref<Text> notSavingText;
  Ref<Animator> mainMenuAnimtor;
  Ref<Animator> profileAnimator;
  Ref<Animator> settingsAnimator;
  Ref<Animator> mapSelAnimator;
  Ref<Animator> levelSelAnimator;
  Ref<Animator> truckSelAnimator;
  Ref<Text> totalCoinsText;
  Ref<Text> totalCoinsTextGarage;
  Ref<Text> watchAdCoinsAmount;
  Ref<Text> watchAdCoinsAmountGarage;  // may be unset

  void OnCreate() override;
  void OnActivate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

  void YesExit();
  void NoExit();
  void EnableDailyReward();
  void OffAllScreensPanels();
  void OpenMapSelection();
  void OpenTruckSelection();
  void OpenLevelSelection();
  void OpenSettings();
  void OpenProfilePanel();
  void CloseProfilePanel();
  void CloseTruckSelPanel();
  void CloseSettingPanel();
  void PlayTheGame();
  // The free-coins button's response to a rewarded ad watched to the end.
  void GrantFreeCoinsByAd(int amount, int adCounter);

  // Timed sequences; the caller starts them on this controller.
  Routine ShowPanel(Ref<SceneObject> panelName, Ref<Animator> panelAnimator, std::string animName,
                    float waitTime);
  Routine CloseAfterShowPanel(Ref<SceneObject> panelName, Ref<Animator> panelAnimator,
                              std::string animName, float waitTime);
  Routine ShowPanelNHideOld(Ref<SceneObject> oldPanelName, Ref<Animator> oldPanelAnimator,
                            std::string oldAnimName, float oldWaitTime, Ref<SceneObject> panelName,
                            Ref<Animator> panelAnimator, std::string animName, float waitTime);
  Routine ShowNumberAfter(float delay, int value, Ref<Text> text);
  Routine ShowCounterNumbers(float delyTime, float startfrom, float targetVal, float duration,
                             Ref<Text> scoreText);

  // The orbit camera of MainCamera, or null.
  OrbitCamera* orbitController() const;
  // Main-menu mode (zoom off, both limits on) or garage mode (zoom on, limits off).
  void SetOrbitGarageMode(bool garage);

 private:
  void Transition(Ref<SceneObject> oldPanel, Ref<Animator> oldAnimator, const char* oldState,
                  float oldWait, Ref<SceneObject> panel, Ref<Animator> animator, const char* state,
                  float wait);
};

// The interstitial check that follows menu navigation: if the ad network has an interstitial
// ready it is shown (asking may bring up the house ad instead). Never holds navigation up.
void InterstitialCheck();

// The one MenuManager of the running scene, or null.
MenuManager* FindMenuManager();

}  // namespace rr
