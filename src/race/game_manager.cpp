/*
 * Runs one race scene from spawning the truck to saving the result. OnActivate picks the level and
 * truck from the saved choice, OnFirstFrame starts the countdown, and EndCountdownFun hands over
 * control and sets isRacing, which gates the clock in OnFrame. A finish arrives from outside
 * through ShowWinPanel or ShowFailPanel, which stop the clock and then pay out coins. A win also
 * moves the saved level on through EnableNextLevel. RestartRace may take that step back before
 * reloading, since the reloaded scene chooses its level from the same saved values.
 */
#include "race/game_manager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>

#include "ads/ads_controller.h"
#include "core/build_indices.h"
#include "core/prefs_keys.h"
#include "core/saved_counts.h"
#include "core/sound_manager.h"
#include "platform/engine.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/prefs.h"
#include "platform/services/log.h"
#include "platform/services/platform.h"
#include "platform/services/random.h"
#include "platform/services/time.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/race_hud.h"
#include "race/race_vehicles.h"

namespace rr {
namespace {
constexpr int kLastTheme = 3;
// Seconds of nitro at which a drained button works again. The gauge loses 0.2 of its fill per
// second, so 5 seconds use up a whole one.
constexpr float kNosFull = 5.0f;
constexpr float kNosEmpty = 0.01f;
constexpr float kStuntSeconds = 90.0f;
constexpr int kDoubleReward = 250;

AdsController* Ads() {
  return AdsController::Instance.get();
}
// False without an AdsController, so a caller that got true may use Ads() without its own null
// check.
bool RewardedAdLoaded() {
  return Ads() && Ads()->IsRewardedAdLoaded();
}
void ShowInterstitialIfLoaded() {
  if (Ads() && Ads()->IsInterstitialAdLoaded()) Ads()->ShowInterstitialAd();
}
int ReadInt(const std::string& key) {
  return Prefs::ReadInt(key, 0);
}
void WriteInt(const std::string& key, int value) {
  Prefs::WriteInt(key, value);
}
}  // namespace

// Levels count from 0: themes 2 and 3 end at level 4 (five levels), the others at level 9 (ten).
int LastLevelOfTheme(int theme) {
  return theme == 2 || theme == 3 ? 4 : 9;
}

// Seconds are cut to whole ones and not padded: 1 minute and 5.9 seconds read "01 :5".
std::string RaceClockText(int minutes, float seconds) {
  std::string text = "0";
  text += std::to_string(minutes);
  text += " :";
  text += std::to_string(static_cast<int>(seconds));
  return text;
}

int RaceTimeReward(bool won, int minutes, float seconds) {
  return static_cast<int>(seconds) / (won ? 2 : 4) + minutes * 60;
}

// Gives the amount to add per frame so that targetVal is reached in about duration seconds. 100
// over 0.5 seconds at 1/64 second a frame is 32 steps of 3.125, cut to 3.
int CountUpStep(float targetVal, float duration, float frameTime) {
  const double stepsInDuration = static_cast<double>(duration) / frameTime;
  const double step = targetVal / stepsInDuration;
  // NaN (0 / 0), below one and negative all count by one; a zero duration jumps to the end.
  if (!(step >= 1)) return 1;
  // Converting a double beyond int's range is undefined, so the limit is applied before the cast.
  if (step >= INT_MAX) return INT_MAX;
  return static_cast<int>(step);
}

void GameManager::OnActivate() {
  // All tracks go dark first, so that the chosen one alone is lit afterwards.
  for (auto& level : levelsArr) SetActive(level, false);

  const bool stuntScene = sceneObject().scene().buildIndex() == kStuntScene;
  int levelIndex = 0;
  int truckIndex = 0;
  // A test run shows its track here; a normal race leaves that to OnFirstFrame, which relies on
  // levelIndex_ from this method.
  bool activateNow = isTestingOn;
  if (isTestingOn && stuntScene) {
    truckIndex = Prefs::ReadInt(prefs::kSelectedTruck, 0);
  } else if (isTestingOn) {
    levelIndex = testLevelNo;
    truckIndex = testTruckNo;
  } else {
    levelIndex = Prefs::ReadInt(prefs::kCurrentLevel, 0);
    truckIndex = Prefs::ReadInt(prefs::kSelectedTruck, 0);
  }
  levelIndex_ = ValidLevel(levelIndex);
  if (levelIndex_ < 0) return;  // no track at all: the scene runs without a player truck
  if (activateNow) SetActive(levelsArr[levelIndex_], true);

  // The start points may be fewer than the levels, or have empty entries; both end in the log line
  // below.
  SceneObject* start = levelIndex_ < static_cast<int>(startPointArr.size())
                           ? startPointArr[levelIndex_].get()
                           : nullptr;
  if (!start) {
    Log("Level " + std::to_string(levelIndex_) +
        " has no start point; running without a player truck");
    return;
  }
  // The truck wakes (and its body enters the physics world) at the start point.
  const Quaternion heading =
      Quaternion::FromAxisAngle(start->transform().rotation().Heading(), Vector3::Up());
  // Only the start point's turn about the up axis is kept, so a tilted start point does not tilt
  // the truck. A saved truck of 2 loads "PlayerTrucks/Player2".
  SceneObject* truck = Spawn("PlayerTrucks/Player" + std::to_string(truckIndex),
                             start->transform().position(), heading);
  if (!truck) return;
  playerTruck_ = truck;
}

// Returns an index that is sure to have a track, or -1 when even level 0 is missing; callers must
// test for -1 before indexing levelsArr.
int GameManager::ValidLevel(int levelIndex) const {
  // A saved index outside this scene's levels would leave the race without a track.
  auto exists = [this](int i) {
    // The range tests come first so that levelsArr is never read out of bounds. An empty entry
    // counts as a missing level.
    return i >= 0 && i < static_cast<int>(levelsArr.size()) && levelsArr[i];
  };
  if (exists(levelIndex)) return levelIndex;
  if (!exists(0)) {
    Log("This race scene has no level " + std::to_string(levelIndex) +
        (levelIndex == 0 ? "" : " and no level 0") + "; running without a player truck");
    return -1;
  }
  Log("Level " + std::to_string(levelIndex) + " is not in this race scene; playing level 0");
  return 0;
}

void GameManager::OnFirstFrame() {
  Time::SetScale(1);
  SetupGPMusics();
  IsNextLevelRequested = false;
  IsNextMapRequested = false;
  if (!isTestingOn && levelIndex_ >= 0) SetActive(levelsArr[levelIndex_], true);
  // Trucks present now are held until EndCountdownFun releases them.
  SetAllTrucksControl(false);
  StartRoutine(StartCountdownFun());
  // Decided once, from whether an ad is loaded at this moment; DoubleRewardCall asks again when
  // pressed.
  if (doubleRewardBtn) doubleRewardBtn->sceneObject().SetActive(RewardedAdLoaded());
}

void GameManager::SetupGPMusics() {
  if (sceneObject().scene().buildIndex() == kStuntScene) {
    PlayClip(ClipName::OpenStuntBGMusic);
    return;
  }
  switch (Prefs::ReadInt(prefs::kCurrentTheme, 0)) {
    case 0:
      PlayClip(ClipName::MountainBGMusic);
      break;
    case 1:
      PlayClip(ClipName::CastleBGMusic);
      break;
    case 2:
      PlayClip(ClipName::StadiumBGMusic);
      break;
    case 3:
      PlayClip(ClipName::CityBGMusic);
      break;
    default:
      break;
  }
}

// The waits add up to 7.6 seconds before control is given: 0.1 to settle, 6.0 on the start camera
// and 1.5 on the driving camera.
Routine GameManager::StartCountdownFun() {
  co_await Wait(0.1);
  SetActive(startPointCamera, true);
  SetActive(mainCamera, false);
  SetActive(startPointAnimPanel, true);
  co_await Wait(6.0);
  SetActive(startPointCamera, false);
  SetActive(mainCamera, true);
  co_await Wait(1.5);
  EndCountdownFun();
}

void GameManager::EndCountdownFun() {
  PlayClip(ClipName::StartBtnSound);
  isRacing = true;
  // Repeats the routine's camera switch, so this method sets up the whole racing view by itself.
  SetActive(startPointCamera, false);
  SetActive(mainCamera, true);
  SetActive(gamePlayPanel, true);
  SetActive(startPointAnimPanel, false);
  SetAllTrucksControl(true);
}

void GameManager::SetAllTrucksControl(bool canControl) {
  for (VehicleController* vehicle : FindAll<VehicleController>()) vehicle->canControl = canControl;
}

void GameManager::StartLoad(int sceneIndex) {
  StartRoutine(LoadScene(sceneIndex));
}

// ---- Every frame: the clock and the nitro gauge ----

void GameManager::OnFrame() {
  // A window that loses the focus mid-race pauses it as the pause button does, the pause panel
  // waiting for the player's return; the player pressed nothing, so no click and no ad.
  if (isRacing && !Platform::HasFocus()) {
    // Clearing isRacing keeps this branch from running again next frame and skips the clock update
    // below. ResumeGame sets it back.
    isRacing = false;
    Time::SetScale(0);
    SetActive(pausePanel, true);
  }
  if (isRacing) UpdateTimerUI();
  // Not tied to isRacing, so a drained gauge also refills during the countdown.
  NitroStep();
}

// The stunt scene counts down to a time-out; the other scenes count up in minutes and seconds.
void GameManager::UpdateTimerUI() {
  if (coinsText) coinsText->SetText(std::to_string(coinsCounter));
  const float dt = Time::FrameSeconds();
  if (sceneObject().scene().buildIndex() == kStuntScene) {
    secondsCountStunt -= dt;
    if (timerText) timerText->SetText(std::to_string(static_cast<int>(secondsCountStunt)));
    if (secondsCountStunt <= 0) {
      if (auto* vehicle = FindFirst<VehicleController>()) vehicle->canControl = false;
      // Stops the countdown, so the time-out is handled once until GrantMoreStuntTime restarts it.
      isRacing = false;
      SetActive(gamePlayPanel, false);
      SetActive(StuntTimeOutPanel, true);
    }
    return;
  }
  secondsCount += dt;
  if (timerText) timerText->SetText(RaceClockText(minuteCount, secondsCount));
  if (secondsCount >= 60) {
    secondsCount = 0;
    ++minuteCount;
  } else if (minuteCount > 59) {
    // Reached on the frame after minuteCount becomes 60, so the clock wraps after an hour.
    minuteCount = 0;
  }
}

// acceptsTouches doubles as the state: true while nitro may be used, false from running dry until
// refilled. Letting go with 3 seconds left keeps those 3 and starts no refill.
void GameManager::NitroStep() {
  if (!nosButton) return;
  Image& gauge = *nosButton;
  const float dt = Time::FrameSeconds();
  if (NitroButtonPressed()) {
    // Holding on when empty also holds off the refill, which needs the button released.
    if (nosPressCount <= kNosEmpty) {
      gauge.acceptsTouches = false;
      return;
    }
    nosPressCount -= dt;
    gauge.SetFillAmount(gauge.fillAmount() - 0.2f * dt);
    return;
  }
  if (nosPressCount <= kNosFull && !gauge.acceptsTouches) {
    // At 0.25 per second, going from empty to kNosFull takes about 20 seconds.
    nosPressCount += 0.25f * dt;
    gauge.SetFillAmount(gauge.fillAmount() + dt / 15.0f);
    if (nosPressCount >= kNosFull) gauge.acceptsTouches = true;
  }
}

// ---- In-race buttons ----

void GameManager::PauseGame() {
  PlayClip(ClipName::ClickBtnSound);
  isRacing = false;
  Time::SetScale(0);
  SetActive(pausePanel, true);
  if (RewardedAdLoaded()) Ads()->ShowRewardedAd(0);
}

void GameManager::ResumeGame() {
  PlayClip(ClipName::ClickBtnSound);
  isRacing = true;
  Time::SetScale(1);
  SetActive(pausePanel, false);
}

// Reloads the same scene, whose OnActivate reads the saved level again; the saved values therefore
// have to name the track to replay before the load starts.
void GameManager::RestartRace() {
  PlayClip(ClipName::ClickBtnSound);
  PrefsBatch batch;
  const int theme = ReadInt(prefs::kCurrentTheme);
  const int level = ReadInt(prefs::kCurrentLevel);
  // Undone only if a win in this scene raised the level and the saved values are still the ones
  // EnableNextLevel wrote. Winning level 3 saved 4 as current and furthest; both return to 3.
  if (IsNextLevelRequested && levelRaisedTo_ > 0 && theme == levelRaisedIn_ &&
      level == levelRaisedTo_ && level == ReadInt(prefs::ThemeFLevelKey(theme))) {
    // Undo the level advance of this scene's win: the level just won is raced again and the
    // one after it locks until it is won again. A win that raised nothing is not undone.
    WriteInt(prefs::kCurrentLevel, level - 1);
    WriteInt(prefs::ThemeFLevelKey(theme), level - 1);
  } else if (IsNextMapRequested && levelIndex_ >= 0) {
    // The win completed a theme and moved on to level 0 of the next one (or of nothing, after
    // the last theme). Racing that from this scene would be a level of another theme on this
    // theme's track; race the level just won again instead. Nothing unlocked is taken back.
    const int sceneTheme = sceneObject().scene().buildIndex() - kFirstThemeScene;
    // A scene outside the theme range must not be saved as a theme.
    if (sceneTheme >= 0 && sceneTheme <= kLastTheme) {
      WriteInt(prefs::kCurrentTheme, sceneTheme);
      WriteInt(prefs::kCurrentLevel, levelIndex_);
    }
  }
  // The raise is used up, so another press cannot take back a further level.
  levelRaisedTo_ = -1;
  Log("Current Level Replay: " + std::to_string(ReadInt(prefs::kCurrentLevel)));
  // PauseGame leaves the scale at 0, so it is restored before loading.
  Time::SetScale(1);
  StartLoad(sceneObject().scene().buildIndex());
  ShowInterstitialIfLoaded();
}

// Unlike RestartRace this leaves the saved level alone, so a win's progress stands.
void GameManager::GetBackToHome() {
  PlayClip(ClipName::ClickBtnSound);
  Time::SetScale(1);
  IsNextLevelRequested = false;
  IsNextMapRequested = false;
  StartLoad(kMenuScene);
  ShowInterstitialIfLoaded();
}

void GameManager::ResetTheTruck() {
  if (SceneObject* truck = FindTagged("Player"))
    if (auto* vehicle = truck->Get<VehicleController>()) vehicle->ResetCarImediate();
}

void GameManager::addVelocity() {
  if (auto* vehicle = FindFirst<VehicleController>()) vehicle->AddVelocityToTruck();
}

void GameManager::ChangeCameraViewCall() {
  NextCameraMode();
  PlayClip(ClipName::ClickBtnSound);
}

// Changes no time itself; the stunt clock is refilled in GrantMoreStuntTime.
void GameManager::watchAdToGetTime() {
  PlayClip(ClipName::ClickBtnSound);
  if (RewardedAdLoaded()) Ads()->ShowRewardedAd(3);
}

// ---- Finish, results and progression ----

Routine GameManager::ShowWinPanel(float dely) {
  // isRacing is still true during this wait, which is why the finish line stores finishSeconds
  // beforehand.
  co_await Wait(dely);
  SetActive(victoryPanel, true);
  isRacing = false;
  co_await Wait(4.0);
  SetActive(victoryPanel, false);
  SetActive(completePanel, true);
  co_await Wait(0.3);
  ShowGameCompElements();
}

Routine GameManager::ShowFailPanel() {
  SetActive(defeatPanel, true);
  isRacing = false;
  co_await Wait(3.5);
  SetActive(defeatPanel, false);
  SetActive(failPanel, true);
  co_await Wait(0.3);
  ShowGameFailElements();
}

// The coins are saved before the counters start, so leaving during the animation loses nothing. A
// reward of 75, 12 coins and a bonus of 120 make a subtotal of 207.
void GameManager::ShowGameCompElements() {
  PrefsBatch batch;  // the progress and the reward of a win are saved together
  IsNextLevelRequested = true;
  EnableNextLevel();
  ShowBestTime();
  const int reward = RaceTimeReward(true, minuteCount, secondsCount);
  const int bonus = Random::Between(100, 150);
  const int coins = coinsCounter;
  const int subtotal = SaturatingAdd(SaturatingAdd(reward, coins), bonus);
  const int total = AddToSavedCount(prefs::kTotalCoins, subtotal);
  // The delays are staggered by the 0.5 second count, so each line starts about when the one above
  // it finishes.
  StartRoutine(ShowCounterNumbers(1.5f, 0, static_cast<float>(reward), 0.5f, RaceTimeWinText));
  StartRoutine(ShowCounterNumbers(2.0f, 0, static_cast<float>(coins), 0.5f, ColCoinWinText));
  StartRoutine(ShowCounterNumbers(2.5f, 0, static_cast<float>(bonus), 0.5f, RaceBonusWinText));
  StartRoutine(ShowCounterNumbers(3.0f, 0, static_cast<float>(subtotal), 0.5f, SubTotalWinText));
  StartRoutine(ShowCounterNumbers(3.5f, 0, static_cast<float>(total), 1.0f, TotalWinText));
}

void GameManager::ShowBestTime() {
  // Theme and level come from the scene and levelIndex_, because EnableNextLevel may already have
  // moved the saved ones to the next race.
  const int theme = sceneObject().scene().buildIndex() - kFirstThemeScene;
  if (finishSeconds <= 0 || theme < 0 || theme >= prefs::kThemeCount || levelIndex_ < 0) return;
  // Read before RecordBestTime, which may replace the stored time.
  const float before = BestTime(theme, levelIndex_);
  const bool newBest = RecordBestTime(theme, levelIndex_, finishSeconds);
  if (Text* text = BestTimeWinText.get())
    text->SetText(newBest ? "NEW BEST " + RaceTimeText(finishSeconds)
                          : "BEST " + RaceTimeText(before));
  // A level past the end of parTimes gets default par times.
  const ParTimes par = static_cast<std::size_t>(levelIndex_) < parTimes.size()
                           ? parTimes[static_cast<std::size_t>(levelIndex_)]
                           : ParTimes{};
  const Medal medal = MedalFor(finishSeconds, par);
  if (Text* text = MedalWinText.get()) {
    // Without a medal, what the next try aims for.
    text->SetText(medal != Medal::None ? std::string(MedalName(medal)) + " MEDAL"
                  : par.any()          ? "BRONZE AT " + RaceTimeText(par.bronze)
                                       : "");
    text->color = MedalColor(medal);
  }
}

// A loss pays time and coins but no bonus, and touches neither best times nor progress. 40 seconds
// and 8 coins give 10 + 8 = 18.
void GameManager::ShowGameFailElements() {
  PrefsBatch batch;
  const int reward = RaceTimeReward(false, minuteCount, secondsCount);
  const int coins = coinsCounter;
  const int subtotal = SaturatingAdd(reward, coins);
  const int total = AddToSavedCount(prefs::kTotalCoins, subtotal);
  StartRoutine(ShowCounterNumbers(1.5f, 0, static_cast<float>(reward), 0.5f, RaceTimeLoseText));
  StartRoutine(ShowCounterNumbers(2.0f, 0, static_cast<float>(coins), 0.5f, ColCoinLoseText));
  StartRoutine(ShowCounterNumbers(3.0f, 0, static_cast<float>(subtotal), 0.5f, SubTotalLoseText));
  StartRoutine(ShowCounterNumbers(3.5f, 0, static_cast<float>(total), 1.0f, TotalLoseText));
}

Routine GameManager::ShowCounterNumbers(float delyTime, float startfrom, float targetVal,
                                        float duration, Ref<Text> scoreText) {
  return CountUp(delyTime, startfrom, targetVal, duration, std::move(scoreText));
}

// The arguments are taken by value because the coroutine outlives the call that started it.
Routine CountUp(float delyTime, float startfrom, float targetVal, float duration,
                Ref<Text> scoreText) {
  co_await Wait(delyTime);
  float v = startfrom;
  // A target at or below the start never enters the loop, so the text keeps what it had.
  while (v < targetVal) {
    // Worked out anew each frame, so the count keeps to its duration when the frame rate changes.
    const int step = CountUpStep(targetVal, duration, Time::FrameSeconds());
    // The upper limit makes the last frame land on the target: 99 plus a step of 3 shows 100.
    v = std::min(std::max(v + static_cast<float>(step), 0.0f), targetVal);
    // A float holds INT_MAX as 2^31; the counts shown are whole ints.
    if (scoreText)
      scoreText->SetText(std::to_string(std::min(static_cast<long long>(v), 2147483647LL)));
    PlayClip(ClipName::CountingCoinSound);
    co_await NextFrame();
  }
}

// Only a win at the edge of what is unlocked moves progress. Winning level 9 of theme 1 opens
// theme 2 at level 0; winning an already passed level changes nothing saved.
void GameManager::EnableNextLevel() {
  PrefsBatch batch;  // a theme opens as a whole
  const int theme = ReadInt(prefs::kCurrentTheme);
  const int level = ReadInt(prefs::kCurrentLevel);
  const bool lastLevel = level >= LastLevelOfTheme(theme);
  const std::string furthestKey = prefs::ThemeFLevelKey(theme);
  if (!lastLevel) {
    if (level == ReadInt(furthestKey)) {
      WriteInt(prefs::kCurrentLevel, level + 1);
      WriteInt(furthestKey, level + 1);
      // Remembered so that RestartRace can tell this win's raise from older progress.
      levelRaisedIn_ = theme;
      levelRaisedTo_ = level + 1;
    }
  } else if (theme >= 0 && theme < kLastTheme) {
    // A theme's last level raced again after the next theme was unlocked counts like the win
    // of an earlier level: nothing unlocked moves, the menu opens on this theme's levels.
    if (ReadInt(prefs::kFinalTheme) == theme) {
      WriteInt(prefs::kCurrentTheme, theme + 1);
      WriteInt(prefs::ThemeFLevelKey(theme + 1), 0);
      WriteInt(prefs::kFinalTheme, theme + 1);
      IsNextMapRequested = true;
      WriteInt(prefs::kCurrentLevel, 0);
    }
  } else if (theme == kLastTheme) {
    // No theme follows, so the saved theme stays and the level returns to 0. The flag lets
    // RestartRace put the level just won back.
    IsNextMapRequested = true;
    WriteInt(prefs::kCurrentLevel, 0);
  }
  Log("Current Level: " + std::to_string(ReadInt(prefs::kCurrentLevel)));
}

void GameManager::startNextLevel() {
  PlayClip(ClipName::ClickBtnSound);
  Log("Load next level");
  // The next level is already saved by EnableNextLevel, and the player goes on from the menu.
  StartLoad(kMenuScene);
  if (RewardedAdLoaded()) Ads()->ShowRewardedAd(0);
}

void GameManager::DoubleRewardCall() {
  if (RewardedAdLoaded()) Ads()->ShowRewardedAd(2);
  PlayClip(ClipName::ClickBtnSound);
}

// ---- Rewarded-ad grants ----

void GameManager::GrantDoubleReward() {
  PrefsBatch batch;
  // A fixed 250 coins, whatever the race earned.
  const int total = AddToSavedCount(prefs::kTotalCoins, kDoubleReward);
  StartRoutine(ShowCounterNumbers(1, 0, kDoubleReward, 1, RaceBonusWinText));
  StartRoutine(ShowCounterNumbers(2, 0, static_cast<float>(total), 1, TotalWinText));
}

void GameManager::GrantMoreStuntTime() {
  PlayClip(ClipName::StartBtnSound);
  SetActive(StuntTimeOutPanel, false);
  if (auto* vehicle = FindFirst<VehicleController>()) vehicle->canControl = true;
  SetActive(gamePlayPanel, true);
  isRacing = true;
  // Set to a full 90 seconds, not added to what was left. It must change along with isRacing, or
  // the next clock update would time out again.
  secondsCountStunt = kStuntSeconds;
}

}  // namespace rr
