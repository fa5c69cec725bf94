/*
 * Holds which keyboard key drives each control and lets the player change it. The keys sit in an
 * array whose slots run parallel to kControls, so a control is first turned into a slot. Choose
 * and ChooseAll refuse reserved and repeated keys, which keeps each key on at most one slot.
 * Capture is a one-place mailbox: the input side drops a key code in, and whoever started the
 * capture takes it out.
 */
#include "platform/services/key_bindings.h"

#include <algorithm>
#include <utility>

#include "platform/internal/facility_state.h"

namespace rr {
namespace {

// Slot i belongs to kControls[i]; a change of order in one needs the same change in the other.
constexpr std::array<int, 8> kDefaults = {
    KeyBindings::kUp,        KeyBindings::kDown,  KeyBindings::kLeft, KeyBindings::kRight,
    KeyBindings::kLeftShift, KeyBindings::kSpace, KeyBindings::kR,    KeyBindings::kC};

struct BindingState {
  std::array<int, 8> keys = kDefaults;
  bool capturing = false;
  std::optional<int> captured;
};

BindingState& Bindings() {
  return internal::StateOf<BindingState>();
}

// Empty for a Key that is not in kControls, that is, one that cannot be rebound.
std::optional<std::size_t> SlotOf(Key control) {
  const auto& controls = KeyBindings::kControls;
  const auto it = std::find(controls.begin(), controls.end(), control);
  if (it == controls.end()) return std::nullopt;
  return static_cast<std::size_t>(it - controls.begin());
}

// Codes outside 1 to 511 are refused too, so 0 stays free to mean "no key" in KeyOf.
bool Reserved(int code) {
  return code <= 0 || code >= 512 || code == KeyBindings::kEscape || code == KeyBindings::kP ||
         code == KeyBindings::kTab || code == KeyBindings::kF11 || code == KeyBindings::kPhoneBack;
}

}  // namespace

int KeyBindings::KeyOf(Key control) {
  const auto slot = SlotOf(control);
  return slot ? Bindings().keys[*slot] : 0;
}

int KeyBindings::DefaultKeyOf(Key control) {
  const auto slot = SlotOf(control);
  return slot ? kDefaults[*slot] : 0;
}

// The chosen keys are searched before the fixed second keys. If the player puts Nitro on W, W
// gives Nitro and no longer Accelerate.
std::optional<Key> KeyBindings::ControlOf(int code) {
  const auto& keys = Bindings().keys;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == code) return kControls[i];
  switch (code) {
    case kW:
      return Key::Accelerate;
    case kS:
      return Key::Brake;
    case kA:
      return Key::SteerLeft;
    case kD:
      return Key::SteerRight;
    case kRightShift:
      return Key::Nitro;
    default:
      return std::nullopt;
  }
}

KeyBindings::Choice KeyBindings::Choose(Key control, int code) {
  const auto slot = SlotOf(control);
  if (!slot || Reserved(code)) return Choice::Reserved;
  auto& keys = Bindings().keys;
  // Skips the control's own slot, so choosing the key it already has is Done and not InUse.
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (i != *slot && keys[i] == code) return Choice::InUse;
  keys[*slot] = code;
  return Choice::Done;
}

// All or nothing: the whole set is checked before it is stored. Two controls can swap keys here,
// which Choose would refuse as InUse at the first step.
bool KeyBindings::ChooseAll(const std::array<int, 8>& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (Reserved(keys[i])) return false;
    // Comparing with the earlier entries alone meets each pair once.
    for (std::size_t j = 0; j < i; ++j)
      if (keys[j] == keys[i]) return false;
  }
  Bindings().keys = keys;
  return true;
}

void KeyBindings::ResetToDefaults() {
  Bindings().keys = kDefaults;
}

std::string KeyBindings::NameOf(int code) {
  // Letters follow one another from 4, so 4 is "A" and 29 is "Z".
  if (code >= 4 && code <= 29) return std::string(1, static_cast<char>('A' + code - 4));
  // Digits start at 1: 30 gives "1" and 38 gives "9". Zero comes after nine, hence its own line
  // below.
  if (code >= 30 && code <= 38) return std::string(1, static_cast<char>('1' + code - 30));
  if (code == 39) return "0";
  // 58 gives "F1" and 69 gives "F12".
  if (code >= 58 && code <= 69) return "F" + std::to_string(code - 57);
  // 89 gives "KEYPAD 1" and 97 "KEYPAD 9"; the keypad's zero follows at 98.
  if (code >= 89 && code <= 97) return "KEYPAD " + std::to_string(code - 88);
  switch (code) {
    case kReturn:
      return "RETURN";
    case kEscape:
      return "ESCAPE";
    case kBackspace:
      return "BACKSPACE";
    case kTab:
      return "TAB";
    case kSpace:
      return "SPACE";
    case 45:
      return "-";
    case 46:
      return "=";
    case 47:
      return "[";
    case 48:
      return "]";
    case 49:
      return "\\";
    case 51:
      return ";";
    case 52:
      return "'";
    case 53:
      return "`";
    case 54:
      return ",";
    case 55:
      return ".";
    case 56:
      return "/";
    case 57:
      return "CAPS LOCK";
    case 73:
      return "INSERT";
    case 74:
      return "HOME";
    case 75:
      return "PAGE UP";
    case 76:
      return "DELETE";
    case 77:
      return "END";
    case 78:
      return "PAGE DOWN";
    case kRight:
      return "RIGHT";
    case kLeft:
      return "LEFT";
    case kDown:
      return "DOWN";
    case kUp:
      return "UP";
    case kKeypadEnter:
      return "KEYPAD ENTER";
    case 98:
      return "KEYPAD 0";
    case 224:
      return "LEFT CTRL";
    case kLeftShift:
      return "LEFT SHIFT";
    case 226:
      return "LEFT ALT";
    case 228:
      return "RIGHT CTRL";
    case kRightShift:
      return "RIGHT SHIFT";
    case 230:
      return "RIGHT ALT";
    default:
      // A key without a name shows its number, so the text is never empty.
      return "KEY " + std::to_string(code);
  }
}

const char* KeyBindings::NameOf(Key control) {
  switch (control) {
    case Key::Accelerate:
      return "ACCELERATE";
    case Key::Brake:
      return "BRAKE / REVERSE";
    case Key::SteerLeft:
      return "STEER LEFT";
    case Key::SteerRight:
      return "STEER RIGHT";
    case Key::Nitro:
      return "NITRO";
    case Key::Handbrake:
      return "HANDBRAKE";
    case Key::ResetCar:
      return "RESET TRUCK";
    case Key::ChangeCamera:
      return "CAMERA";
    default:
      // Controls that have no label here give an empty string, not null.
      return "";
  }
}

void KeyBindings::StartCapture() {
  Bindings().capturing = true;
  // Drops a key left from an earlier capture, which would otherwise be taken as the answer to this
  // one.
  Bindings().captured.reset();
}

void KeyBindings::StopCapture() {
  Bindings().capturing = false;
  Bindings().captured.reset();
}

bool KeyBindings::capturing() {
  return Bindings().capturing;
}

std::optional<int> KeyBindings::TakeCaptured() {
  // Reads and empties in one step, so a key is handed out once. Capturing ends only when there was
  // a key; polling too early leaves it running.
  auto code = std::exchange(Bindings().captured, std::nullopt);
  if (code) Bindings().capturing = false;
  return code;
}

void KeyBindings::Capture(int code) {
  // The first key wins: a second one before TakeCaptured is ignored. The code is not checked here;
  // Choose decides whether it may be used.
  if (Bindings().capturing && !Bindings().captured) Bindings().captured = code;
}

}  // namespace rr
