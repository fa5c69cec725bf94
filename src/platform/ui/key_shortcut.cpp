#include "platform/ui/key_shortcut.h"

#include "platform/game_object.h"

namespace rr {

void KeyShortcut::Update() {
  if (!Input::GetKeyDown(key)) return;
  // Copied: a press may change the scene, this component's list included.
  const std::vector<Ref<Button>> candidates = buttons;
  for (const Ref<Button>& button : candidates)
    if (button && button->Press()) return;
}

}  // namespace rr
