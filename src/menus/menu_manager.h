#pragma once
// The menu scene's controller: decides the first panel when the menu is entered, runs every
// panel transition as a timed sequence of its own (so a transition asked for by another panel
// goes on after that panel is hidden), shows the wallet and the selected truck on the stage,
// answers the back key, and grants the coins of a watched free-coins ad.
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui/widgets.h"

namespace rr {

class OrbitCamera;

class MenuManager : public Component {
 public:
  std::vector<Ref<GameObject>> playerArr;  // truck models of the stage, by truck index
  Ref<GameObject> MainCamera;              // carries the orbit camera
  Ref<GameObject> menuWatchAdBtn;
  Ref<GameObject> garageWatchAdBtn;
  Ref<GameObject> MainMenuPanel;
  Ref<GameObject> LoadingPanel;
  Ref<GameObject> UserProfilePanel;
  Ref<GameObject> SettingsPanel;
  Ref<GameObject> MapSelectionPanel;
  Ref<GameObject> LevelSelectionPanel;
  Ref<GameObject> DailyRewardPanel;  // may be unset
  Ref<GameObject> TruckSelectionPanel;
  Ref<GameObject> ExitPanel;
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

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;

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
  Routine ShowPanel(Ref<GameObject> panelName, Ref<Animator> panelAnimator, std::string animName,
                    float waitTime);
  Routine CloseAfterShowPanel(Ref<GameObject> panelName, Ref<Animator> panelAnimator,
                              std::string animName, float waitTime);
  Routine ShowPanelNHideOld(Ref<GameObject> oldPanelName, Ref<Animator> oldPanelAnimator,
                            std::string oldAnimName, float oldWaitTime, Ref<GameObject> panelName,
                            Ref<Animator> panelAnimator, std::string animName, float waitTime);
  Routine ShowCounterNumbers(float delyTime, float startfrom, float targetVal, float duration,
                             Ref<Text> scoreText);

  // The orbit camera of MainCamera, or null.
  OrbitCamera* orbitController() const;
  // Main-menu mode (zoom off, both limits on) or garage mode (zoom on, limits off).
  void SetOrbitGarageMode(bool garage);

 private:
  void Transition(Ref<GameObject> oldPanel, Ref<Animator> oldAnimator, const char* oldState,
                  float oldWait, Ref<GameObject> panel, Ref<Animator> animator, const char* state,
                  float wait);
};

// The interstitial check that follows menu navigation: if the ad network has an interstitial
// ready it is shown (asking may bring up the house ad instead). Never holds navigation up.
void InterstitialCheck();

// The one MenuManager of the running scene, or null.
MenuManager* FindMenuManager();

}  // namespace rr
