#pragma once
// Keyboard and controller focus on the UI: every control a tap could reach now (a shown,
// interactable button, slider or input field, not covered by another panel or an ad card) can
// hold the key focus. The arrow keys and the d-pad move it to the nearest control that way,
// Tab and Shift+Tab through the controls in reading order, Confirm (Return, Space, the A button)
// presses the button it is on exactly as a tap would. On a slider, left and right move the
// value; on an input field the focus is the keyboard's, so typing goes there, and up, down,
// Tab or Return leave it. The back key is left to the game (Escape and B go back as ever).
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
};

}  // namespace rr
