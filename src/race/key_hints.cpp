/*
 * Fills a two-column card with the driving controls, in keyboard or controller wording. Each
 * activation writes both columns afresh from the current bindings; after that, a frame rewrites
 * them only when the input device in use has changed. A card limited to the first race checks and
 * sets a saved flag before it writes any text.
 */
#include "race/key_hints.h"

#include "core/prefs_keys.h"
#include "platform/objects/scene_object.h"
#include "platform/prefs/prefs.h"
#include "platform/services/input.h"
#include "platform/services/key_bindings.h"

namespace rr {

namespace {

// "LEFT SHIFT" as the card writes it: "Left Shift".
std::string CardName(int code) {
  std::string name = KeyBindings::NameOf(code);
  bool wordStart = true;
  for (char& c : name) {
    if (!wordStart && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    wordStart = c == ' ';
  }
  return name;
}

// The keys a control has on the keyboard now: the one chosen in the settings, then its second
// key while no other control has chosen that one.
std::string KeysOf(Key control, int second) {
  std::string keys = CardName(KeyBindings::KeyOf(control));
  // The second key is added only if there is one (0 means none), it is not already the chosen key,
  // which would read "W / W", and it still belongs to this control. Nitro on Left Shift gives
  // "Left Shift / Right Shift" until another control takes Right Shift.
  if (second && KeyBindings::KeyOf(control) != second && KeyBindings::ControlOf(second) == control)
    keys += " / " + CardName(second);
  return keys;
}

}  // namespace

std::string KeyHints::LeftText(bool controller) {
  if (controller) return "RT  accelerate\nLT  brake, reverse\nLeft stick  steer\nA  nitro";
  return KeysOf(Key::Accelerate, KeyBindings::kW) + "  accelerate\n" +
         KeysOf(Key::Brake, KeyBindings::kS) + "  brake, reverse\n" +
         KeysOf(Key::SteerLeft, KeyBindings::kA) + ", " + KeysOf(Key::SteerRight, KeyBindings::kD) +
         "  steer\n" + KeysOf(Key::Nitro, KeyBindings::kRightShift) + "  nitro";
}

std::string KeyHints::RightText(bool controller) {
  if (controller) return "X  handbrake\nY  camera\nBack  reset\nStart  pause";
  return KeysOf(Key::Handbrake, 0) + "  handbrake\n" + KeysOf(Key::ChangeCamera, 0) + "  camera\n" +
         KeysOf(Key::ResetCar, 0) + "  reset\nEsc  pause";
}

void KeyHints::OnActivate() {
  if (firstRaceOnly) {
    if (Prefs::ReadInt(prefs::kKeyHintsSeen, 0) != 0) {
      sceneObject().SetActive(false);
      return;
    }
    // Marked as seen on showing, not on closing, so the next activation hides the card even if
    // this race was never finished.
    Prefs::WriteInt(prefs::kKeyHintsSeen, 1);
  }
  Write(Input::ControllerInUse());
}

void KeyHints::OnFrame() {
  if (const bool controller = Input::ControllerInUse(); (controller ? 1 : 0) != shownFor_)
    Write(controller);
}

void KeyHints::Write(bool controller) {
  shownFor_ = controller ? 1 : 0;
  if (Text* text = leftColumn.get()) text->SetText(LeftText(controller));
  if (Text* text = rightColumn.get()) text->SetText(RightText(controller));
}

}  // namespace rr
