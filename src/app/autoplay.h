#pragma once
// The built-in driver: plays as a player would, with buttons by name and driving input only.

#include "app/autoplay_driver.h"

namespace rr {

class Autoplay {
 public:
  explicit Autoplay(int races) : races_(races) {}
  // Called at the start of every frame, before the game updates.
  void Tick();
  bool finished() const { return finished_; }

 private:
  void Drive();
  int races_;
  int racesDriven_ = 0;
  double raceStartedAt_ = -1;
  double lastClickAt_ = -10;
  bool finished_ = false;
  AutoplayDriver driver_;
};

}  // namespace rr
