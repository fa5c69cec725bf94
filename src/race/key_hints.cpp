#include "race/key_hints.h"

#include "core/prefs_keys.h"
#include "platform/objects/scene_object.h"
#include "platform/prefs/prefs.h"
#include "platform/services/input.h"

namespace rr {

std::string KeyHints::LeftText(bool controller) {
  return controller ? "RT  accelerate\nLT  brake, reverse\nLeft stick  steer\nA  nitro"
                    : "Up / W  accelerate\nDown / S  brake, reverse\nLeft, Right / A, D  steer\n"
                      "Shift  nitro";
}

std::string KeyHints::RightText(bool controller) {
  return controller ? "X  handbrake\nY  camera\nBack  reset\nStart  pause"
                    : "Space  handbrake\nC  camera\nR  reset\nEsc  pause";
}

void KeyHints::OnActivate() {
  if (firstRaceOnly) {
    if (Prefs::ReadInt(prefs::kKeyHintsSeen, 0) != 0) {
      sceneObject().SetActive(false);
      return;
    }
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
