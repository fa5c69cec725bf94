/*
 * Routes pointer and typing input to sliders and text fields. A press picks the topmost slider and
 * stores it in dragged_, which later frames keep moving until the pointer is up. Typed text is
 * cleaned first and then goes either to the on-screen keyboard, if that is open, or to the focused
 * field.
 */
#include "platform/ui/widget_input.h"

#include <algorithm>

#include "platform/objects/scene.h"
#include "platform/objects/scenes.h"
#include "platform/services/input.h"
#include "platform/ui/on_screen_keyboard.h"
#include "platform/ui/slider_drag.h"
#include "platform/ui/utf8.h"

namespace rr {
namespace {

template <class T>
T* TopmostAt(const Vector3& at) {
  T* found = nullptr;
  int bestOrder = 0;
  for (Scene* scene : Scenes::Searched())
    for (SceneObject* o : scene->Objects()) {
      if (!o->IsActive()) continue;
      auto* widget = o->Get<T>();
      auto* rect = o->Get<UiBox>();
      if (!widget || !widget->enabled() || !rect || !rect->CanvasRect().Contains(at.x, at.y))
        continue;
      int order = 0;
      for (SceneObject* p = o; p; p = p->parent())
        if (auto* canvas = p->Get<Canvas>()) {
          order = canvas->drawOrder;
          break;
        }
      // Only a strictly lower order loses, so among equal orders the widget visited last wins.
      // Testing found first lets a first hit on a canvas with a negative order count.
      if (found && order < bestOrder) continue;
      found = widget;
      bestOrder = order;
    }
  return found;
}

}  // namespace

// For a range of 0 to 10 and a box at x 100 with width 200, x 150 gives t = 0.25 and the value
// 2.5. A box without width keeps the current value, which avoids dividing by zero.
float SliderValueAt(const Slider& slider, const UiBox::Rect& rect, float x) {
  if (rect.width <= 0) return slider.value();
  const float t = std::clamp((x - rect.x) / rect.width, 0.0f, 1.0f);
  return slider.lowest + t * (slider.highest - slider.lowest);
}

void WidgetInput::DispatchPointer() {
  const Vector3 at = Input::PointerPosition();
  if (Input::PointerPressed()) {
    dragged_ = nullptr;
    Slider* slider = TopmostAt<Slider>(at);
    if (slider && slider->interactable && !slider->sceneObject().Get<SliderDrag>())
      dragged_ = slider;
  }
  if (Slider* s = dragged_.get(); s && s->IsLive() && Input::PointerHeld())
    if (auto* rect = s->sceneObject().Get<UiBox>())
      s->SetValue(SliderValueAt(*s, rect->CanvasRect(), at.x));
  if (!Input::PointerHeld()) dragged_ = nullptr;
}

void WidgetInput::TypeText(const std::string& utf8) {
  if (!focused() && !OnScreenKeyboard::IsOpen()) return;
  // Keystrokes bring whole characters; anything broken is stored as U+FFFD, never as raw bytes.
  std::string clean;
  for (char32_t c : DecodeUtf8(utf8))
    if (c >= 0x20 && c != 0x7F) AppendUtf8(clean, c);
  // Text made up only of control characters ends here, so it does not close the on-screen
  // keyboard.
  if (clean.empty()) return;
  if (OnScreenKeyboard::IsOpen()) {
    OnScreenKeyboard::TypedOnKeyboard(clean);  // a real keyboard after all: it types from here
  } else {
    TypeIntoFocusedField(clean);
  }
}

void WidgetInput::Backspace() {
  if (focused()) {
    EraseInFocusedField();
  } else if (TextField* field = OnScreenKeyboard::Field()) {
    field->EraseLast();
  }
}

}  // namespace rr
