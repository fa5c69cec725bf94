/*
 * Shows one theme's levels and starts the chosen one. OnActivate reads the current theme from
 * Prefs and SetupMissions rebuilds the buttons from the saved furthest level, so the panel is
 * brought up to date each time it is shown; OnFrame then pulses the button of that furthest level.
 * OnFirstFrame adds to the visit count, which may start the rating routine, and schedules the
 * truck notice. Moves to other panels run as routines on the menu manager, while a race load runs
 * on this component.
 */
#include "menus/level_selection.h"

#include "core/prefs_keys.h"
#include "core/saved_counts.h"
#include "core/scene_loading.h"
#include "core/sound_manager.h"
#include "menus/map_selection.h"
#include "menus/menu_manager.h"
#include "platform/prefs/prefs.h"
#include "platform/services/log.h"
#include "platform/services/time.h"

namespace rr {
namespace {

// Theme scenes follow one another in the build order from here: theme 0 loads scene 2 and theme 3
// loads scene 5.
constexpr int kFirstThemeSceneIndex = 2;
constexpr int kNoticeTrucks = 6;

// levelNo counts from 0 and the label from 1, so level 0 reads "1". A locked button hides its
// label, so the number passed for it does not matter.
void SetLevelButton(Button& button, bool open, const SpriteRef& background, int levelNo) {
  button.interactable = open;
  if (auto* image = button.sceneObject().Get<Image>()) image->sprite = background;
  SceneObject* label = button.sceneObject().Find("Text");
  if (!label) return;
  label->SetActive(open);
  if (open)
    if (auto* text = label->Get<Text>()) text->SetText(std::to_string(levelNo + 1));
}

// An open level's best time and medal on its button; nothing on a locked one or one without a
// best time.
void ShowBestOnButton(Button& button, float best, const ParTimes& par) {
  SceneObject& object = button.sceneObject();
  SceneObject* time = object.Find("BestTime");
  if (time) {
    // A best time of 0 stands for no time yet, which is also how SetupMissions clears a locked
    // button.
    time->SetActive(best > 0);
    if (auto* text = time->Get<Text>(); text && best > 0) text->SetText(RaceTimeText(best));
  }
  SceneObject* medal = object.Find("Medal");
  if (!medal) return;
  const Medal earned = MedalFor(best, par);
  medal->SetActive(earned != Medal::None);
  if (auto* image = medal->Get<Image>()) image->color = MedalColor(earned);
}

}  // namespace

themeDetail* LevelSelection::CurrentTheme() {
  // The theme number comes from saved data and may lie outside the list, so callers must handle a
  // null result.
  if (themeNo < 0 || static_cast<std::size_t>(themeNo) >= levelssDetailArr.size()) return nullptr;
  return &levelssDetailArr[static_cast<std::size_t>(themeNo)];
}

void LevelSelection::OnCreate() {
  Time::SetScale(1);
}

void LevelSelection::OnActivate() {
  // The map panel writes this key before it opens the levels, so it is read on each activation and
  // before SetupMissions, which depends on themeNo.
  themeNo = Prefs::ReadInt(prefs::kCurrentTheme, 0);
  if (themeDetail* theme = CurrentTheme(); theme && themeNameText)
    themeNameText->SetText(theme->themeName);
  SetupMissions();
  Log("Selected Theme " + std::to_string(themeNo));
}

void LevelSelection::OnFirstFrame() {
  missionCount = AddToSavedCount(prefs::kMissionCount, 1);
  // The count includes this visit: a saved 1 becomes 2 and asks. Testing for equality asks once at
  // each step, not on all later visits.
  if (missionCount == 2 || missionCount == 6 || missionCount == 11) {
    Log("In-App Review Called");
    StartRoutine(ReqAndLoadIAR());
  }
  CallLater(&LevelSelection::CheckNewTruckStatus, 3.0f);
}

void LevelSelection::SetupMissions() {
  // The holders of all themes are hidden first, so the one shown earlier does not stay up beside
  // the new one.
  for (auto& theme : levelssDetailArr)
    if (theme.themeHolder) theme.themeHolder->SetActive(false);
  themeDetail* theme = CurrentTheme();
  if (!theme) return;  // a stored theme without a record: nothing to show
  if (theme->themeHolder) theme->themeHolder->SetActive(true);
  // activeTheme holds a level index, not a theme: the furthest open level of this theme. With
  // nothing saved it is 0, which opens the first level.
  activeTheme = Prefs::ReadInt(prefs::ThemeFLevelKey(themeNo), 0);
  // All buttons are locked before the open ones are set, which clears numbers, times and medals
  // left from an earlier activation.
  for (std::size_t i = 0; i < theme->levelsBtnsArr.size(); ++i)
    if (theme->levelsBtnsArr[i]) {
      SetLevelButton(*theme->levelsBtnsArr[i], false, lockBtnBG, 0);
      ShowBestOnButton(*theme->levelsBtnsArr[i], 0, {});
    }
  if (theme->levelsBtnsArr.empty()) return;
  // The range includes activeTheme: a saved 2 opens levels 0, 1 and 2. A saved 7 with five buttons
  // opens the five and stops.
  for (int i = 0; i <= activeTheme && static_cast<std::size_t>(i) < theme->levelsBtnsArr.size();
       ++i)
    if (auto& button = theme->levelsBtnsArr[static_cast<std::size_t>(i)]) {
      SetLevelButton(*button, true, unlockBtnBG, i);
      const auto level = static_cast<std::size_t>(i);
      // A level without par times in the list gets default ones, so the lists may differ in
      // length.
      ShowBestOnButton(*button, BestTime(themeNo, i),
                       level < theme->parTimes.size() ? theme->parTimes[level] : ParTimes{});
    }
}

void LevelSelection::OnFrame() {
  themeDetail* theme = CurrentTheme();
  // When the saved level lies past the last button, no button pulses.
  if (!theme || activeTheme < 0 ||
      static_cast<std::size_t>(activeTheme) >= theme->levelsBtnsArr.size())
    return;
  Button* frontier = theme->levelsBtnsArr[static_cast<std::size_t>(activeTheme)].get();
  if (!frontier) return;
  // The button goes from full brightness to half and back over two seconds of game time.
  if (auto* image = frontier->sceneObject().Get<Image>())
    image->color = PulseColor(PingPong(static_cast<float>(Time::GameSeconds()), 1.0f));
}

void LevelSelection::OnPlay(int levelNo) {
  userLevelNo = levelNo;
  PlayClip(ClipName::StartBtnSound);
  Prefs::WriteInt(prefs::kCurrentLevel, Prefs::Contains(prefs::kCurrentLevel) ? levelNo : 0);
  if (LoadingPanel) LoadingPanel->SetActive(true);
  StartRoutine(LoadScene(kFirstThemeSceneIndex + themeNo));
  InterstitialCheck();
}

void LevelSelection::OnBack() {
  PlayClip(ClipName::CloseBtnSound);
  // The menu manager runs the swap, since this panel is the one handed over to be hidden.
  if (MenuManager* menu = FindMenuManager())
    menu->StartRoutine(menu->ShowPanelNHideOld(&sceneObject(), levelsAnimator, "LevelSelectOut",
                                               0.5f, ThemesPanel, themesAnimator, "MapSelectIn",
                                               0.2f));
  InterstitialCheck();
}

void LevelSelection::CheckNewTruckStatus() {
  int found = -1;
  for (int i = 0; i < kNoticeTrucks; ++i) {
    const auto index = static_cast<std::size_t>(i);
    // At most six trucks are looked at, or fewer when the price list is shorter.
    if (index >= TrucksPricesArr.size()) break;
    const int balance = Prefs::ReadInt(prefs::kTotalCoins, 0);
    // The first truck that is affordable and has status 0 wins. With 500 coins, prices 0, 400 and
    // 900 and statuses 1, 0 and 0, the search stops at index 1.
    if (TrucksPricesArr[index] <= balance && Prefs::ReadInt(prefs::PlayerStatusKey(i), 0) == 0) {
      found = i;
      break;
    }
  }
  if (found < 0) return;
  PlayClip(ClipName::PanelMoveSound);
  if (MenuManager* menu = FindMenuManager())
    menu->StartRoutine(
        menu->ShowPanel(TrucksUnlockNotifyPanel, notifyAnimator, "UnlockTruckNotifyIn", 0.1f));
  // Pictures and prices are separate lists, so a truck without a picture leaves the holder's
  // sprite as it was.
  if (TruckImgHolder && static_cast<std::size_t>(found) < TrucksImgsArr.size())
    TruckImgHolder->sprite = TrucksImgsArr[static_cast<std::size_t>(found)];
}

// Answers the truck notice: it swaps this panel for the garage and then takes the notice down.
void LevelSelection::UnlockNewGun() {
  PlayClip(ClipName::ClickBtnSound);
  if (MenuManager* menu = FindMenuManager())
    menu->StartRoutine(menu->ShowPanelNHideOld(&sceneObject(), levelsAnimator, "LevelSelectOut",
                                               0.5f, TruckSelectionPanel, truckSelectionAnimator,
                                               "TruckSelectionIn", 0.2f));
  if (TrucksUnlockNotifyPanel) TrucksUnlockNotifyPanel->SetActive(false);
}

Routine LevelSelection::ReqAndLoadIAR() {
  // A new manager replaces one from an earlier run. It is a member, so it stays alive while the
  // routine waits across frames.
  _reviewManager.emplace();
  ReviewOperationRef request = _reviewManager->RequestReview();
  while (!request->done()) co_await NextFrame();
  // A failed request ends the routine quietly, and the player sees no prompt.
  if (request->Error() != ReviewErrorCode::NoError) co_return;
  _playReviewInfo = request->GetResult();
  ReviewOperationRef launch = _reviewManager->ShowReview(*_playReviewInfo);
  while (!launch->done()) co_await NextFrame();
  // The ticket serves one launch and is dropped when that launch is done.
  _playReviewInfo.reset();
}

}  // namespace rr
