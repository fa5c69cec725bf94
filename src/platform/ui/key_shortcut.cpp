#include "platform/ui/key_shortcut.h"

#include "platform/game_object.h"

namespace rr {

void KeyShortcut::Update() {
  if (!Input::GetKeyDown(key)) return;
  // Copied: a press may change the scene, this component's list included.
  const std::vector<Ref<Button>> candidates = buttons;
  for (const Ref<Button>& button : candidates) {
    if (!button) continue;
    // Only a button a tap could reach: not one hidden behind an ad card or another panel.
    if (auto* rect = button->gameObject().GetComponent<RectTransform>()) {
      const RectTransform::Rect r = rect->CanvasRect();
      if (ButtonAt(r.x + r.width / 2, r.y + r.height / 2) != button.get()) continue;
    }
    if (button->Press()) return;
  }
}

}  // namespace rr
