#pragma once
// The race displays of the in-race panel, beside the clock and the coin count: the player's place
// by distance along the track ("1/4"), the speed in km/h, a progress bar to the finish with a
// marker per truck, a wrong-way notice after a second of driving against the track, the "GO!"
// that ends the start countdown, and the fade over an automatic truck reset.
//
// Distances are measured along the level's player line (the DrivingLine marked forPlayer), the
// finish at the level's finish line. On a level without a line (the stunt arena) only the speed
// and the fade are shown.
//
// When the panel is hidden at the finish, the place and the race clock of that moment are kept
// for the results (RaceSummary).
#include <vector>

#include "core/best_times.h"  // RaceTimeText
#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/ui/widgets.h"

namespace rr {

class DrivingLine;
class VehicleController;

class RaceHud : public Component {
 public:
  Ref<Text> PositionText;
  Ref<Text> SpeedText;
  Ref<Image> ProgressBar;                   // its fill: the player's share of the way to the finish
  std::vector<Ref<Image>> progressMarkers;  // on the bar: the player's first, then each opponent's
  float progressWidth = 400;                // of the bar, reference pixels
  Ref<SceneObject> WrongWayNotice;
  Ref<SceneObject> goNotice;  // shown for goSeconds when the race starts
  float goSeconds = 1;
  Ref<Image> resetFade;  // full-screen black, its alpha the player's reset fade

  static constexpr float kWrongWaySeconds = 1;
  static constexpr float kStandingsInterval = 0.1f;  // place, progress and wrong way, seconds
  static constexpr float kLostOffset = 12;  // metres off the line found near a truck's last place

  void OnActivate() override;
  void OnDeactivate() override;
  void OnFrame() override;

  // The player's place and the truck count as shown last; the race clock when the panel closed.
  int place() const { return place_; }
  int truckCount() const { return static_cast<int>(trucks_.size()); }
  float finishClock() const { return finishClock_; }

 private:
  struct Truck {
    Ref<VehicleController> vehicle;
    int hint = -1;
    float distance = 0;
  };
  void FindRace();
  void UpdateStandings(const DrivingLine& line, const VehicleController& player, float elapsed);
  float DistanceOf(Truck& truck, const DrivingLine& line);

  std::vector<Truck> trucks_;  // the player's first
  Ref<DrivingLine> line_;
  float finishDistance_ = 0;
  bool found_ = false;
  bool started_ = false;
  float goClock_ = 0;
  float wrongWay_ = 0;
  int place_ = 1;
  int shownSpeed_ = -1;
  float standingsClock_ = 0;
  bool fresh_ = true;  // shown again: the standings are worked out at once
  float finishClock_ = 0;
};

// "1ST", "2ND", "3RD", "4TH", ...
std::string PlaceName(int place);

// On a results panel: the player's place and race time, written when the panel opens.
class RaceSummary : public Component {
 public:
  Ref<RaceHud> hud;
  Ref<Text> placeText;
  Ref<Text> timeText;
  bool won = false;  // the win panel: the player crossed first

  void OnActivate() override;
};

// On the start countdown panel: "3", "2", "1" in the last three seconds before the hand-over of
// control, each one shrinking in as its second begins; GET READY before them.
class StartCountdownDisplay : public Component {
 public:
  Ref<Text> readyText;
  Ref<Text> countText;
  float handOverAfter = 7.5f;  // seconds of game time from the panel's showing to the start
  float countFontSize = 150;

  void OnActivate() override;
  void OnFrame() override;

 private:
  float clock_ = 0;
};

}  // namespace rr
