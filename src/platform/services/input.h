#pragma once
// Input as the game reads it: the pointer, the back key and the driving controls. A backend (or
// a scripted run) sets the raw state; the engine turns it into per-frame edges. The state
// belongs to the running engine.
#include <vector>

#include "platform/services/math.h"

namespace rr {

enum class Key {
  Back,
  Accelerate,
  Brake,
  SteerLeft,
  SteerRight,
  Nitro,
  Handbrake,
  ResetCar,
  ChangeCamera,
  // The UI's navigation (KeyFocus): the arrows and the d-pad, Tab and Shift+Tab, and Confirm
  // (Return, Space, the A button).
  NavigateUp,
  NavigateDown,
  NavigateLeft,
  NavigateRight,
  NextControl,
  PreviousControl,
  Confirm,
  Count
};

class Input {
 public:
  // The key is down this frame / went down this frame / went up this frame.
  static bool Held(Key k);
  static bool Pressed(Key k);
  static bool Released(Key k);
  // The same for the pointer (mouse button or touch).
  static bool PointerHeld();
  static bool PointerPressed();
  static bool PointerReleased();
  // Pointer position in reference-canvas pixels (1280x720, origin bottom left).
  static Vector3 PointerPosition();
  // Analogue steering from a gamepad, -1..1 (0 when none).
  static float SteerAxis();
  // Every finger on a touch screen this frame, in reference-canvas pixels (the first one down
  // is the pointer as well), so a thumb on a pedal and one on the wheel both count.
  static const std::vector<Vector3>& Touches();
  // The device has a touch screen (a phone, or a desktop once a finger has touched it).
  static bool TouchScreen();
  // The player's last driving or menu input came from a game controller rather than the
  // keyboard (or touch), so hints name the controller's buttons.
  static bool ControllerInUse();
  // Text has come from a keyboard, and no controller has been used since: a text field the
  // player confirms takes that keyboard's typing instead of raising the on-screen keyboard.
  static bool KeyboardTyping();

  // Backend side: the raw state, read by the engine at the start of the next frame.
  static void SetKey(Key k, bool down);
  static void PressKeyOnce(Key k);
  // A press and release before the next frame still reach it as a press and, a frame later, a
  // release.
  static void SetPointer(Vector3 position, bool down);
  static void SetSteerAxis(float v);
  // A finger (`id`: the backend's, unique while it is down) at `position`; down false lifts it.
  static void SetTouch(long id, Vector3 position, bool down);
  static void SetTouchScreen(bool touch);
  // A controller in use ends the keyboard's typing (KeyboardTyping) until text comes again.
  static void SetControllerInUse(bool inUse);
  static void SetKeyboardTyping(bool typing);
};

}  // namespace rr
