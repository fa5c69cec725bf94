#pragma once
// The menu scene's controller (free-coins part): the free-coins buttons, their labels, the
// wallet displays and the grant of a watched free-coins ad.
#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui/widgets.h"

namespace rr {

class MenuManager : public Component {
 public:
  Ref<GameObject> menuWatchAdBtn;
  Ref<GameObject> garageWatchAdBtn;
  Ref<Text> totalCoinsText;
  Ref<Text> totalCoinsTextGarage;
  Ref<Text> watchAdCoinsAmount;
  Ref<Text> watchAdCoinsAmountGarage;  // may be unset

  // The free-coins button's response to a rewarded ad watched to the end.
  void GrantFreeCoinsByAd(int amount, int adCounter);

  Routine ShowCounterNumbers(float delyTime, float startfrom, float targetVal, float duration,
                             Ref<Text> scoreText);
};

}  // namespace rr
