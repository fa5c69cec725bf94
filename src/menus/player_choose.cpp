/*
 * Runs the garage from one index, playerIndex: Browse moves it, and Refresh turns it into the
 * name, price, bars, buttons and the one active model. Whether a truck is unlocked is kept in the
 * preferences, one record per truck, and read again at each refresh. OnUnlock exchanges coins for
 * a record, while ConfirmButton stores the shown index as the selected truck and leaves the change
 * of panel to the MenuManager.
 */
#include "menus/player_choose.h"

#include "core/prefs_keys.h"
#include "core/saved_counts.h"
#include "core/sound_manager.h"
#include "menus/menu_manager.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/prefs.h"
#include "platform/services/log.h"
#include "platform/services/random.h"

namespace rr {
namespace {

// Metres per second. A harder kick (20) drove the trucks' chassis through the turntable in one
// physics step, leaving them sunk into the stage.
constexpr float kDropKick = 8.0f;

}  // namespace

// Gives null for an index outside the list, which a stored selection may be; callers test the
// result.
SceneObject* PlayerChoose::Model(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= player.size()) return nullptr;
  return player[static_cast<std::size_t>(index)].get();
}

void PlayerChoose::OnFirstFrame() {
  for (auto& effect : playerChangeEffect)
    if (effect) effect->Stop();
  if (totalCoinsText)
    totalCoinsText->SetText(std::to_string(Prefs::ReadInt(prefs::kTotalCoins, 0)));
  if (playerUnlockEffect) playerUnlockEffect->Stop();
  // Has to be set before Refresh, which draws everything from it.
  playerIndex = Prefs::ReadInt(prefs::kSelectedTruck, 0);
  Refresh();
  for (auto& model : player) SetActive(model, false);
  if (SceneObject* model = Model(playerIndex)) model->SetActive(true);
}

void PlayerChoose::ShowLockState(bool unlocked) {
  SetActive(equipBtn, unlocked);
  SetActive(unlockedText, unlocked);
  SetActive(unlockBtn, !unlocked);
  SetActive(lockedText, !unlocked);
}

void PlayerChoose::lockStatusCheck() {
  // Truck 0's record stands for the whole set: if it exists, the records were made before.
  // Otherwise truck 0 is written as unlocked (1) and the others as locked (0).
  if (Prefs::Contains(prefs::PlayerStatusKey(0))) {
    ShowLockState(Prefs::ReadInt(prefs::PlayerStatusKey(playerIndex), 0) == 1);
    return;
  }
  PrefsBatch batch;  // every truck's record, or none
  for (std::size_t i = 0; i < player.size(); ++i) {
    Prefs::WriteInt(prefs::PlayerStatusKey(static_cast<int>(i)), i == 0 ? 1 : 0);
    if (i == 0) {
      SetActive(equipBtn, true);
      SetActive(unlockedText, true);
      SetActive(lockedText, false);
    }
    Log("first time locked");
  }
}

void PlayerChoose::UpdateInfo() {
  // A negative index turns into a huge unsigned number and fails the bounds tests below. The lists
  // may also be shorter than player; a missing entry leaves the earlier text or bars in place.
  const auto index = static_cast<std::size_t>(playerIndex);
  if (nameText && index < playerNamesArr.size()) nameText->SetText(playerNamesArr[index]);
  if (priceText && index < playerPricesArr.size())
    priceText->SetText(std::to_string(playerPricesArr[index]));
  for (std::size_t i = 0; i < player.size(); ++i) SetActive(player[i], i == index);
  if (index < playerBarsArr.size()) {
    Image* bars[3] = {speedBar.get(), accelerationBar.get(), handlingBar.get()};
    for (std::size_t i = 0; i < 3; ++i)
      if (bars[i]) bars[i]->SetFillAmount(playerBarsArr[index][i]);
  }
}

void PlayerChoose::CheckLockStatusIndividually(int index) {
  if (!Prefs::Contains(prefs::PlayerStatusKey(0))) return;
  ShowLockState(Prefs::ReadInt(prefs::PlayerStatusKey(index), 0) == 1);
}

// The order matters: the first call creates the records on a first visit, and the last one reads
// them to set the buttons for the shown truck.
void PlayerChoose::Refresh() {
  lockStatusCheck();
  UpdateInfo();
  CheckLockStatusIndividually(playerIndex);
}

void PlayerChoose::Browse(int step) {
  PlayClip(ClipName::ClickBtnSound);
  // Uses the old index, so it must come before the index moves.
  if (SceneObject* model = Model(playerIndex)) model->SetActive(false);
  const int count = static_cast<int>(player.size());
  // The remainder of a negative number is negative in C++, hence the added count. With 5 trucks,
  // one step left from 0 gives (-1 + 5) % 5 = 4, and one step right from 4 gives 0.
  if (count > 0) playerIndex = ((playerIndex + step) % count + count) % count;
  // Picks one of the change effects at random; a number beyond the list plays none.
  const int k = Random::Between(0, 6);
  if (static_cast<std::size_t>(k) < playerChangeEffect.size())
    if (auto& effect = playerChangeEffect[static_cast<std::size_t>(k)]) {
      effect->Stop();
      effect->Play();
    }
  if (SceneObject* model = Model(playerIndex)) {
    model->SetActive(true);
    // A downward kick drops the truck onto the stage.
    if (auto* body = model->Get<RigidBody>())
      body->SetVelocity(body->velocity() - Vector3::Up() * kDropKick);
  }
  Refresh();
}

void PlayerChoose::ToggleLeft() {
  Browse(-1);
}

void PlayerChoose::ToggleRight() {
  Browse(1);
}

void PlayerChoose::OnUnlock() {
  const auto index = static_cast<std::size_t>(playerIndex);
  if (index >= playerPricesArr.size()) return;  // no price for this truck: nothing to sell
  const int price = playerPricesArr[index];
  // A balance equal to the price is enough. Too little leaves the wallet and the record untouched
  // and only plays the low-coins state.
  if (Prefs::ReadInt(prefs::kTotalCoins, 0) < price) {
    PlayClip(ClipName::ClickBtnSound);
    if (animator) animator->Play("LowCoinsAnim");
    return;
  }
  if (playerUnlockEffect) {
    playerUnlockEffect->sceneObject().SetActive(true);
    playerUnlockEffect->Stop();
    playerUnlockEffect->Play();
  }
  PlayClip(ClipName::NewTruckUnlockSound);
  Log("Play unlock effect here");
  PrefsBatch batch;  // the truck and its price together
  Prefs::WriteInt(prefs::PlayerStatusKey(playerIndex), 1);
  ShowLockState(true);
  // The price is added as a negative amount, and the resulting balance goes to both wallet labels,
  // the menu's and the garage's.
  const std::string balance = std::to_string(AddToSavedCount(prefs::kTotalCoins, -price));
  if (MenuManager* menu = FindMenuManager(); menu && menu->totalCoinsText)
    menu->totalCoinsText->SetText(balance);
  if (totalCoinsText) totalCoinsText->SetText(balance);
}

void PlayerChoose::ConfirmButton() {
  Prefs::WriteInt(prefs::kSelectedTruck, playerIndex);
  PlayClip(ClipName::StartBtnSound);
  if (MenuManager* menu = FindMenuManager()) {
    // Started on the menu because this very panel is hidden after 0.7 s. The main menu follows 0.2
    // s later.
    menu->StartRoutine(menu->ShowPanelNHideOld(&sceneObject(), animator, "TruckSelectionOut", 0.7f,
                                               menu->MainMenuPanel, menu->mainMenuAnimtor, "MenuIn",
                                               0.2f));
    menu->SetOrbitGarageMode(false);
  }
  InterstitialCheck();
}

// Only plays the out state and sound and checks for an ad; it neither hides the panel nor changes
// the selected truck.
void PlayerChoose::OnBack() {
  if (animator) animator->Play("PlayerSelcCompoOut");
  PlayClip(ClipName::CloseBtnSound);
  InterstitialCheck();
}

}  // namespace rr
