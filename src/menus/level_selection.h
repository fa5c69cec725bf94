#pragma once
// Level selection: the levels of the current theme, open up to the theme's furthest level
// (which pulses); a level button loads the theme's race scene. The panel also counts the
// player's visits to ask for a store rating at the 2nd, 6th and 11th, and a few seconds after
// it first opens tells the player when the wallet covers a truck still locked in the garage.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/best_times.h"
#include "core/scene_loading.h"
#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/objects/routine.h"
#include "platform/objects/scene_object.h"
#include "platform/review/store_review.h"
#include "platform/ui/texture.h"
#include "platform/ui/widgets.h"

namespace rr {

struct themeDetail {
  std::string themeName;
  Ref<SceneObject> themeHolder;
  // Each has a child "Text" with its number, and may have a child "BestTime" (text) and a
  // child "Medal" (image) for the level's best time and the medal it earned.
  std::vector<Ref<Button>> levelsBtnsArr;
  std::vector<ParTimes> parTimes;  // by level, from the level data
};

class LevelSelection : public Component, public SceneLoader {
 public:
  std::vector<themeDetail> levelssDetailArr;  // by theme number
  Ref<SceneObject> TrucksUnlockNotifyPanel;
  Ref<Animator> notifyAnimator;  // the notice's own animator
  Ref<Text> themeNameText;
  SpriteRef unlockBtnBG;
  SpriteRef lockBtnBG;
  std::vector<SpriteRef> TrucksImgsArr;  // by garage truck index
  std::vector<int> TrucksPricesArr;
  Ref<Image> TruckImgHolder;
  Ref<SceneObject> LoadingPanel;
  Ref<SceneObject> ThemesPanel;
  Ref<Animator> themesAnimator;  // the map-selection panel's own animator
  Ref<SceneObject> TruckSelectionPanel;
  Ref<Animator> truckSelectionAnimator;  // the garage panel's own animator
  Ref<Animator> levelsAnimator;          // this panel's own animator

  int themeNo = 0;
  int activeTheme = 0;
  std::optional<StoreReview> _reviewManager;
  std::optional<ReviewTicket> _playReviewInfo;
  int userLevelNo = 0;
  int missionCount = 0;

  void OnCreate() override;
  void OnActivate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

  void OnPlay(int levelNo);
  void OnBack();
  void UnlockNewGun();

  void SetupMissions();
  void CheckNewTruckStatus();
  Routine ReqAndLoadIAR();

 private:
  themeDetail* CurrentTheme();
};

}  // namespace rr
