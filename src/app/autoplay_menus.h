#pragma once
// The built-in driver's way through the menu scene, as a player would take it: make a profile
// when there is none, close what pops up, buy a better truck when the wallet covers one, then
// main menu → map selection → the theme and level it means to race (the furthest unlocked one,
// or an earlier level it replays). Buttons are pressed by name, text typed into fields by name,
// through the same calls as --click and --type.
#include <optional>
#include <string>

namespace rr {

// Whether an active, interactable button of that name is shown in the running scene.
bool ButtonShown(const std::string& name);

// Saved progress's furthest race: the highest unlocked theme and its furthest level.
struct RaceChoice {
  int theme = 0;
  int level = 0;
  bool operator==(const RaceChoice&) const = default;
};
RaceChoice FurthestRace();

// The truck a player would buy or switch to now: the best one above the selected truck that
// is owned or that the wallet covers; -1 when there is none.
int TruckWorthBuying();

// The garage's name of truck `index` ("?" outside the garage).
std::string TruckName(int index);

class AutoplayMenus {
 public:
  // One look at the menu scene; presses at most one button.
  void Tick();
  // The race to choose next; without one, the furthest.
  void Choose(std::optional<RaceChoice> race) { choice_ = race; }

  static constexpr const char* kNickname = "Driver";

 private:
  bool Press(const std::string& button, const char* why);
  void InGarage(int wanted);
  double lastActionAt_ = -10;
  double levelsShownAt_ = -1;  // when level selection came up, -1 while it is not shown
  std::optional<RaceChoice> choice_;
};

}  // namespace rr
