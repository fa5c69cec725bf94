#include "platform/ui/widget_input.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/ui/slider_drag.h"
#include "platform/ui/utf8.h"

namespace rr {
namespace {

template <class T>
T* TopmostAt(const Vector3& at) {
  T* found = nullptr;
  int bestOrder = 0;
  for (Scene* scene : Engine::Current().scenes())
    for (GameObject* o : scene->Objects()) {
      if (!o->activeInHierarchy()) continue;
      auto* widget = o->GetComponent<T>();
      auto* rect = o->GetComponent<RectTransform>();
      if (!widget || !widget->enabled() || !rect || !rect->CanvasRect().Contains(at.x, at.y))
        continue;
      int order = 0;
      for (GameObject* p = o; p; p = p->parent())
        if (auto* canvas = p->GetComponent<Canvas>()) {
          order = canvas->sortingOrder;
          break;
        }
      if (found && order < bestOrder) continue;
      found = widget;
      bestOrder = order;
    }
  return found;
}

}  // namespace

float SliderValueAt(const Slider& slider, const RectTransform::Rect& rect, float x) {
  if (rect.width <= 0) return slider.value();
  const float t = std::clamp((x - rect.x) / rect.width, 0.0f, 1.0f);
  return slider.minValue + t * (slider.maxValue - slider.minValue);
}

void WidgetInput::DispatchPointer() {
  const Vector3 at = Input::mousePosition();
  if (Input::GetMouseButtonDown()) {
    dragged_ = nullptr;
    Slider* slider = TopmostAt<Slider>(at);
    if (slider && slider->interactable && !slider->gameObject().GetComponent<SliderDrag>())
      dragged_ = slider;
  }
  if (Slider* s = dragged_.get(); s && s->isActiveAndEnabled() && Input::GetMouseButton())
    if (auto* rect = s->gameObject().GetComponent<RectTransform>())
      s->SetValue(SliderValueAt(*s, rect->CanvasRect(), at.x));
  if (!Input::GetMouseButton()) dragged_ = nullptr;
}

void WidgetInput::TypeText(const std::string& utf8) {
  if (!focused()) return;
  // Keystrokes bring whole characters; anything broken is stored as U+FFFD, never as raw bytes.
  std::string clean;
  for (char32_t c : DecodeUtf8(utf8))
    if (c >= 0x20 && c != 0x7F) AppendUtf8(clean, c);
  if (!clean.empty()) TypeIntoFocusedField(clean);
}

void WidgetInput::Backspace() {
  if (focused()) EraseInFocusedField();
}

}  // namespace rr
