#pragma once
// The garage: browse the trucks on the stage one at a time, unlock one with coins from the
// wallet, equip an unlocked one for the races.
#include <array>
#include <string>
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/objects/scene_object.h"
#include "platform/render/particle_system.h"
#include "platform/ui/widgets.h"

namespace rr {

class PlayerChoose : public Component {
 public:
  Ref<Text> nameText;
  Ref<Text> priceText;
  Ref<Text> totalCoinsText;
  Ref<Animator> animator;
  Ref<SceneObject> lockedText, unlockedText;
  Ref<SceneObject> equipBtn, unlockBtn;
  std::vector<std::string> playerNamesArr;
  std::vector<int> playerPricesArr;
  // The truck's bars, by truck index: speed, acceleration and handling, each 0..1; and the
  // bars that show the shown truck's.
  std::vector<std::array<float, 3>> playerBarsArr;
  Ref<Image> speedBar, accelerationBar, handlingBar;
  std::vector<Ref<SceneObject>> player;  // stage models by truck index
  Ref<ParticleSystem> playerUnlockEffect;
  std::vector<Ref<ParticleSystem>> playerChangeEffect;

  void OnFirstFrame() override;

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
  SceneObject* Model(int index) const;

  int playerIndex = 0;
};

}  // namespace rr
