#pragma once
// The keyboard keys of the driving controls, which the player may choose, and the capture of
// the next key press for choosing one. Keys are keyboard scancodes (USB usage codes, as the
// desktop reports them), so a choice means the same place on every keyboard layout. The state
// belongs to the running engine; building one starts from the defaults.
#include <array>
#include <optional>
#include <string>

#include "platform/services/input.h"

namespace rr {

class KeyBindings {
 public:
  // Scancodes the game names itself.
  enum Code : int {
    kA = 4,
    kC = 6,
    kD = 7,
    kP = 19,
    kR = 21,
    kS = 22,
    kW = 26,
    kReturn = 40,
    kEscape = 41,
    kBackspace = 42,
    kTab = 43,
    kSpace = 44,
    kF11 = 68,
    kRight = 79,
    kLeft = 80,
    kDown = 81,
    kUp = 82,
    kKeypadEnter = 88,
    kLeftShift = 225,
    kRightShift = 229,
    kPhoneBack = 270,
  };
  // The controls a key can be chosen for, in the settings' order.
  static constexpr std::array<Key, 8> kControls = {
      Key::Accelerate, Key::Brake,     Key::SteerLeft, Key::SteerRight,
      Key::Nitro,      Key::Handbrake, Key::ResetCar,  Key::ChangeCamera};

  static int KeyOf(Key control);
  static int DefaultKeyOf(Key control);
  // The control a key drives: its chosen one, else the second key the defaults give some
  // controls (W, S, A, D, right Shift) while no control has chosen that key.
  static std::optional<Key> ControlOf(int code);

  enum class Choice { Done, InUse, Reserved };
  // Chooses a key for a control: refused (nothing changes) when another control has it, or
  // when it is one of the game's own keys (Escape, P, Tab, F11, the phone's back key) or no
  // key at all.
  static Choice Choose(Key control, int code);
  // Chooses every control's key at once, in kControls order: refused (nothing changes) when a
  // key comes twice or is reserved.
  static bool ChooseAll(const std::array<int, 8>& keys);
  static void ResetToDefaults();
  // The key's name as the settings show it ("UP", "LEFT SHIFT", "W").
  static std::string NameOf(int code);
  // A short name for a control ("ACCELERATE").
  static const char* NameOf(Key control);

  // The next key pressed goes here instead of to the game, until TakeCaptured returns it or
  // the capture stops.
  static void StartCapture();
  static void StopCapture();
  static bool capturing();
  static std::optional<int> TakeCaptured();
  // Backend side: a key went down while capturing.
  static void Capture(int code);
};

}  // namespace rr
