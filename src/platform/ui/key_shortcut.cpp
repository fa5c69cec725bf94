#include "platform/ui/key_shortcut.h"

#include "platform/objects/scene_object.h"

namespace rr {

void KeyShortcut::OnFrame() {
  if (!Input::Pressed(key)) return;
  // Copied: a press may change the scene, this component's list included.
  const std::vector<Ref<Button>> candidates = buttons;
  for (const Ref<Button>& button : candidates) {
    if (!button) continue;
    // Only a button a tap could reach: not one hidden behind an ad card or another panel.
    if (auto* rect = button->sceneObject().Get<UiBox>()) {
      const UiBox::Rect r = rect->CanvasRect();
      if (ButtonAt(r.x + r.width / 2, r.y + r.height / 2) != button.get()) continue;
    }
    if (button->Press()) return;
  }
}

}  // namespace rr
