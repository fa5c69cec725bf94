#pragma once
// The race controller of a race scene: shows the saved level, places the selected truck at its
// start point, runs the start countdown, the race clock (or the stunt clock) and the nitro
// gauge, answers the in-race buttons, and takes the race from the finish line through the
// results to the next scene.
#include <string>
#include <vector>

#include "core/best_times.h"
#include "core/scene_loading.h"
#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/objects/routine.h"
#include "platform/objects/scene_object.h"
#include "platform/ui/widgets.h"

namespace rr {

class GameManager : public Component, public SceneLoader {
 public:
  bool isTestingOn = false;
  int testLevelNo = 0;
  int testTruckNo = 0;
  Ref<SceneObject> mainCamera;
  Ref<SceneObject> completeCamera;
  Ref<SceneObject> startPointCamera;
  Ref<SceneObject> victoryPanel;
  Ref<SceneObject> defeatPanel;
  Ref<SceneObject> completePanel;
  Ref<SceneObject> failPanel;
  Ref<SceneObject> startPointAnimPanel;
  Ref<SceneObject> gamePlayPanel;
  Ref<SceneObject> pausePanel;
  Ref<Text> RaceTimeWinText, ColCoinWinText, RaceBonusWinText, SubTotalWinText, TotalWinText;
  Ref<Text> RaceTimeLoseText, ColCoinLoseText, SubTotalLoseText, TotalLoseText;
  std::vector<Ref<SceneObject>> levelsArr;
  std::vector<Ref<SceneObject>> startPointArr;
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
  Ref<SceneObject> LoadingPanel;  // also the panel of its loading display (SceneLoader)
  bool isRacing = false;
  Ref<SceneObject> StuntTimeOutPanel;
  float secondsCountStunt = 90.0f;
  // Best times and medals: each level's par times (by level index, from the level data), and
  // the results lines that show the race's time against the best and the medal it earned.
  std::vector<ParTimes> parTimes;
  Ref<Text> BestTimeWinText;
  Ref<Text> MedalWinText;
  // The race clock when the player's truck crossed the finish line (-1: it has not).
  float finishSeconds = -1;

  void OnActivate() override;    // truck placement
  void OnFirstFrame() override;  // race start
  void OnFrame() override;       // focus, clock and nitro

  // Race start.
  void SetupGPMusics();
  Routine StartCountdownFun();
  void EndCountdownFun();

  // Clock, nitro and in-race buttons.
  void UpdateTimerUI();
  void PauseGame();
  void ResumeGame();
  void RestartRace();
  void GetBackToHome();
  void ResetTheTruck();
  void addVelocity();
  void ChangeCameraViewCall();
  void watchAdToGetTime();

  // Finish, results and progression.
  Routine ShowWinPanel(float dely);
  Routine ShowFailPanel();
  void ShowGameCompElements();
  void ShowGameFailElements();
  Routine ShowCounterNumbers(float delyTime, float startfrom, float targetVal, float duration,
                             Ref<Text> scoreText);
  void EnableNextLevel();
  // Saves the race's time as the level's best when it beats it, and shows the outcome.
  void ShowBestTime();
  void startNextLevel();
  void DoubleRewardCall();

  // Rewarded-ad grants.
  void GrantDoubleReward();
  void GrantMoreStuntTime();

  // The truck placed at the start of this race (empty before placement).
  Ref<SceneObject> playerTruck() const { return playerTruck_; }

 private:
  void NitroStep();
  void SetAllTrucksControl(bool canControl);
  void StartLoad(int sceneIndex);
  int ValidLevel(int levelIndex) const;
  Ref<SceneObject> playerTruck_;
  int levelIndex_ = 0;
  // What this scene's win raised: "CurLevel" and the furthest level of theme levelRaisedIn_,
  // both to levelRaisedTo_ (-1: the win raised no level, or there was no win).
  int levelRaisedIn_ = -1;
  int levelRaisedTo_ = -1;
};

// The last level of a theme: 9 for themes 0 and 1, 4 for themes 2 and 3. A stored level at or
// above it counts as the last one.
int LastLevelOfTheme(int theme);

// The race clock as the HUD shows it: "0" + minutes + " :" + whole seconds, neither padded.
std::string RaceClockText(int minutes, float seconds);

// The race-time reward of the results: the clock's whole seconds halved (a win) or quartered (a
// loss), remainder dropped, plus 60 for every whole minute.
int RaceTimeReward(bool won, int minutes, float seconds);

// The per-frame step of a count-up display: target / (duration / frame time), truncated, at
// least 1. Sound for any frame time and duration (zero and non-finite included).
int CountUpStep(float targetVal, float duration, float frameTime);
// The count-up display both the race results and the menu use: after delyTime, from startfrom
// up to targetVal in CountUpStep steps, one per frame, each written to scoreText with a tick.
Routine CountUp(float delyTime, float startfrom, float targetVal, float duration,
                Ref<Text> scoreText);

}  // namespace rr
