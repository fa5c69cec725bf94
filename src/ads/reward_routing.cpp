// Where a watched rewarded ad meets the scene that offered it: the reward event's routing to
// the grants of the race and menu controllers, and the free-coins buttons that follow the
// rewarded ad. This is the only file of the ad services that knows those controllers.
#include "ads/ads_controller.h"
#include "menus/menu_manager.h"
#include "platform/engine.h"
#include "platform/services/log.h"
#include "race/game_manager.h"

namespace rr {

void AdsController::RewardedHandleUserEarnedReward(const AdsController*, const adsdk::Reward&) {
  Log("HandleRewardedAdRewarded event received Reward");
  switch (comesFrom) {
    case 3:
      if (GameManager* race = FindFirst<GameManager>()) race->GrantMoreStuntTime();
      break;
    case 2:
      if (GameManager* race = FindFirst<GameManager>()) race->GrantDoubleReward();
      break;
    case 1:
      if (MenuManager* menu = FindFirst<MenuManager>()) {
        if (freeCoinsAdCounter > 3) {
          menu->GrantFreeCoinsByAd(100, 1);
        } else {
          menu->GrantFreeCoinsByAd(freeCoinsAdCounter * 100, freeCoinsAdCounter);
          ++freeCoinsAdCounter;
        }
      }
      break;
    default:
      break;  // 0 (pause, next level) and anything else grant nothing
  }
}

void AdsController::ShowFreeCoinsButtonsIfRewardedAdLoaded() {
  if (IsRewardedAdLoaded()) FreeCoinsButtonsFollowRewardedAd(true);
}

void AdsController::FreeCoinsButtonsFollowRewardedAd(bool loaded) {
  MenuManager* menu = FindFirst<MenuManager>();
  if (!menu) return;  // a race scene has no free-coins buttons
  if (menu->garageWatchAdBtn) menu->garageWatchAdBtn->SetActive(loaded);
  if (menu->menuWatchAdBtn) menu->menuWatchAdBtn->SetActive(loaded);
}

}  // namespace rr
