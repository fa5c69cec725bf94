#pragma once
// The garage: browse the trucks on the stage one at a time, unlock one with coins from the
// wallet, equip an unlocked one for the races.
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/object.h"
#include "platform/render/particle_system.h"
#include "platform/ui/widgets.h"

namespace rr {

class PlayerChoose : public Component {
 public:
  Ref<Text> nameText;
  Ref<Text> priceText;
  Ref<Text> totalCoinsText;
  Ref<Animator> animator;
  Ref<GameObject> lockedText, unlockedText;
  Ref<GameObject> equipBtn, unlockBtn;
  std::vector<std::string> playerNamesArr;
  std::vector<int> playerPricesArr;
  std::vector<Ref<GameObject>> player;  // stage models by truck index
  Ref<ParticleSystem> playerUnlockEffect;
  std::vector<Ref<ParticleSystem>> playerChangeEffect;

  void Start() override;

  void ToggleLeft();
  void ToggleRight();
  void OnUnlock();
  void ConfirmButton();
  void OnBack();

  int shownTruck() const { return playerIndex; }

 private:
  void lockStatusCheck();
  void UpdateInfo();
  void CheckLockStatusIndividually(int index);
  void Refresh();
  void ShowLockState(bool unlocked);
  void Browse(int step);
  GameObject* Model(int index) const;

  int playerIndex = 0;
};

}  // namespace rr
