#pragma once
// A keyboard drawn on the screen, for typing into a text field without a keyboard: a player
// with only a controller (the key focus raises it when a text field is confirmed with A, or
// with Return from a device that has typed nothing), or on a touch screen that has no keyboard
// of its own (RaiseOnTap). It comes up over everything at the bottom of the screen with what the
// field holds above its keys: letters, digits and a few signs, a case switch, space, erase and
// DONE. The arrows, the d-pad or the stick move along its keys and Confirm presses one; a tap
// presses one as well. Keys type into the field as keystrokes do (TextField::Type), so the
// field's character limit holds; the text is not changed in any other way.
//
// DONE closes it and moves the key focus on to the control after the field, as Return does
// after typing. The back key (Escape, B) or a tap beside it closes it with the text as typed so
// far, the focus back on the field. Text typed on a real keyboard meanwhile closes it: the field
// takes the keyboard's typing from there. It closes by itself when its field goes (hidden, no
// longer interactable, its scene replaced).
#include <functional>

#include "platform/ui/widgets.h"

namespace rr {

class OnScreenKeyboard {
 public:
  // Raises the keyboard for `field` (in the field's scene), the key focus on its first letter.
  // False, raising nothing, when the field takes no input now. Raising it for another field
  // moves it there.
  static bool Open(TextField& field);
  // Closes it, keeping the text: the key focus goes back to the field.
  static void Close();
  static bool IsOpen();
  // The field it types into while open, else null.
  static TextField* Field();
  // Whether a tap on a text field raises it (off by default: a desktop has a keyboard). A page
  // on a touch device without a keyboard of its own turns it on.
  static void RaiseOnTap(bool on);
  static bool RaisedOnTap();
  // Called on every key pressed on it (the game's click sound).
  static void OnKeyPressed(std::function<void()> action);

  // Text from a real keyboard while it is open: it closes, and the field takes the keyboard and
  // this text.
  static void TypedOnKeyboard(const std::string& text);
};

}  // namespace rr
