#pragma once
// The built-in driver's way through the menu scene, as a player would take it: make a profile
// when there is none, close what pops up, then main menu → map selection → the furthest
// unlocked theme → its furthest unlocked level. Buttons are pressed by name, text typed into
// fields by name, through the same calls as --click and --type.
#include <string>

namespace rr {

// Whether an active, interactable button of that name is shown in the running scene.
bool ButtonShown(const std::string& name);

class AutoplayMenus {
 public:
  // One look at the menu scene; presses at most one button.
  void Tick();

  static constexpr const char* kNickname = "Driver";

 private:
  bool Press(const std::string& button, const char* why);
  double lastActionAt_ = -10;
};

}  // namespace rr
