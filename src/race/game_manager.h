#pragma once
// The race controller of a race scene: shows the saved level, places the selected truck at its
// start point, picks the music, freezes every truck and runs the start countdown that hands
// control over.
#include <vector>

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui/widgets.h"

namespace rr {

class GameManager : public Component {
 public:
  bool isTestingOn = false;
  int testLevelNo = 0;
  int testTruckNo = 0;
  Ref<GameObject> mainCamera;
  Ref<GameObject> completeCamera;
  Ref<GameObject> startPointCamera;
  Ref<GameObject> victoryPanel;
  Ref<GameObject> defeatPanel;
  Ref<GameObject> completePanel;
  Ref<GameObject> failPanel;
  Ref<GameObject> startPointAnimPanel;
  Ref<GameObject> gamePlayPanel;
  Ref<GameObject> pausePanel;
  Ref<Text> RaceTimeWinText, ColCoinWinText, RaceBonusWinText, SubTotalWinText, TotalWinText;
  Ref<Text> RaceTimeLoseText, ColCoinLoseText, SubTotalLoseText, TotalLoseText;
  std::vector<Ref<GameObject>> levelsArr;
  std::vector<Ref<GameObject>> startPointArr;
  Ref<Image> nosButton;
  Ref<Image> doubleRewardBtn;
  Ref<Text> timerText;
  Ref<Text> coinsText;
  float secondsCount = 0;
  float nosPressCount = 5.0f;
  int minuteCount = 0;
  int coinsCounter = 0;
  static inline bool IsNextLevelRequested = false;
  static inline bool IsNextMapRequested = false;
  Ref<GameObject> LoadingPanel;
  Ref<Text> loaderText;
  Ref<Image> loaderImage;
  float currentValue = 0, targetValue = 0;
  float progressAnimationMultiplier = 0.25f;
  bool isRacing = false;
  Ref<GameObject> StuntTimeOutPanel;
  float secondsCountStunt = 90.0f;

  void OnEnable() override;  // truck placement
  void Start() override;     // race start

  void SetupGPMusics();
  Routine StartCountdownFun();
  void EndCountdownFun();
  Routine LoadScene(int sceneIndex);

  // Rewarded-ad grants and the results panel's count-up.
  Routine ShowCounterNumbers(float delyTime, float startfrom, float targetVal, float duration,
                             Ref<Text> scoreText);
  void GrantDoubleReward();
  void GrantMoreStuntTime();

  // The truck placed at the start of this race (empty before placement).
  Ref<GameObject> playerTruck() const { return playerTruck_; }

 private:
  void SetAllTrucksControl(bool canControl);
  int ValidLevel(int levelIndex) const;
  Ref<GameObject> playerTruck_;
  int levelIndex_ = 0;
};

}  // namespace rr
