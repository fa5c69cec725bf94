#pragma once
// The built-in driver: plays as a player would, with buttons by name and driving input only.
// After a race it buys a better truck when the wallet covers one, after two losses in a row at
// the furthest level it replays the best-paying level it has won, and with ads that fill it
// takes the double reward of a win.
#include <map>
#include <string>

#include "app/autoplay_driver.h"
#include "app/autoplay_menus.h"
#include "app/autoplay_watchdog.h"

namespace rr {

class Autoplay {
 public:
  explicit Autoplay(int races) : races_(races) {}
  // Called at the start of every frame, before the game updates.
  void Tick();
  bool finished() const { return finished_; }
  // Whether it gave up (the run should end with status 1).
  bool failed() const { return failed_; }

 private:
  void Drive();
  // After the results show: the double reward when offered; true once the race is over for it.
  void SayResultsShowing(const std::string& outcome);
  bool ResultsDone(const std::string& outcome);
  void FinishRace(const std::string& outcome);
  void PlanNextRace(const std::string& outcome);
  void GiveUp(const std::string& why);
  void LeaveRace(double now, int scene);
  bool WatchAd(double now);
  AutoplayMenus menus_;
  int races_;
  int racesDriven_ = 0;
  double raceStartedAt_ = -1;
  double resultsAt_ = -1;  // game time the results panel opened
  std::string raceName_;
  RaceChoice race_;  // the race being driven
  bool raceWasFurthest_ = false;
  int walletAtStart_ = 0;
  int granted_ = 0;  // coins granted by ads during this race's results
  // Unscaled time the double reward was taken or its ad last seen, -1: not taken.
  double doubleRewardAt_ = -1;
  int walletAtDoubleReward_ = 0;
  int lossesAtFurthest_ = 0;  // in a row
  bool replaying_ = false;
  std::map<std::pair<int, int>, int> paidByLevel_;  // best payout of each won level
  double lastClickAt_ = -10;
  double adShownAt_ = -1;  // real time the full-screen ad on screen came up
  bool finished_ = false;
  bool leavingRace_ = false;  // the button out of the finished race was pressed
  AutoplayDriver driver_;
  bool failed_ = false;
  AutoplayWatchdog watchdog_;
};

}  // namespace rr
