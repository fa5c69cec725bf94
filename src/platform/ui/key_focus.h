#pragma once
// Keyboard and controller focus on the UI: every control a tap could reach now (a shown,
// interactable button, slider or input field, not covered by another panel or an ad card) can
// hold the key focus. The arrow keys and the d-pad move it to the nearest control that way,
// Tab and Shift+Tab through the controls in reading order, Confirm (Return, Space, the A button)
// presses the button it is on exactly as a tap would, when the press began after the focus came
// there (so a key held down from driving, or pressed in the frame a panel comes up, presses
// nothing). Held, the arrows, the d-pad and the stick move again after kRepeatDelay, then every
// kRepeatEvery. On a slider, left and right move the value; on an input field the focus is the
// keyboard's, so typing goes there, and up, down, Tab or Return leave it; Confirm on a field
// that no keyboard types into (a controller's A) raises the on-screen keyboard instead. The
// back key is left to the game (Escape and B go back as ever).
//
// When the control that has the focus goes (its panel hides or another covers it), the focus
// goes to the new panel's start control (KeyFocusStart), else its first control in reading
// order. The focus ring shows on it until the pointer is used, and again from the next
// navigation key.
#include "platform/objects/component.h"
#include "platform/ui/widgets.h"

namespace rr {

// Marks the control the focus starts on when its panel comes up.
class KeyFocusStart : public Component {};

class KeyFocus {
 public:
  // The control that has the focus (a Button, Slider or TextField), or null.
  static Component* Current();
  // The control the focus ring is drawn on: the focus, unless the pointer was used last.
  static Component* Ringed();
  // Moves the focus to a control (ignored unless it can take it now).
  static void Set(Component& control);
  // Whether a control can take the focus now: live, interactable, taking key focus, and the
  // topmost touch target at its centre is the control itself, a part of it or what it sits on.
  static bool CanTake(const Component& control);
  // Moves the focus as Tab (1) or Shift+Tab (-1) does.
  static void Step(int step);

  // Real seconds a held direction waits before it moves the focus again, and then between moves.
  static constexpr double kRepeatDelay = 0.4, kRepeatEvery = 0.12;
};

}  // namespace rr
