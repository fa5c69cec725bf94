#pragma once
// The built-in driver: plays as a player would, with buttons by name and driving input only.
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
  void FinishRace(const std::string& outcome);
  void GiveUp(const std::string& why);
  void LeaveRace(double now, int scene);
  bool WatchAd(double now);
  AutoplayMenus menus_;
  int races_;
  int racesDriven_ = 0;
  double raceStartedAt_ = -1;
  double resultsAt_ = -1;  // game time the results panel opened
  std::string raceName_;
  double lastClickAt_ = -10;
  double adShownAt_ = -1;  // real time the full-screen ad on screen came up
  bool finished_ = false;
  bool leavingRace_ = false;  // the button out of the finished race was pressed
  AutoplayDriver driver_;
  bool failed_ = false;
  AutoplayWatchdog watchdog_;
};

}  // namespace rr
