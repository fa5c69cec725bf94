#include "platform/ui/slider_drag.h"

#include <algorithm>

#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/ui/widgets.h"

namespace rr {

void SliderDrag::Update() {
  auto* slider = gameObject().GetComponent<Slider>();
  auto* rect = gameObject().GetComponent<RectTransform>();
  if (!slider || !rect || !slider->interactable) {
    dragging_ = false;
    return;
  }
  const Vector3 at = Input::mousePosition();
  const RectTransform::Rect area = rect->CanvasRect();
  if (Input::GetMouseButtonDown()) dragging_ = area.Contains(at.x, at.y);
  if (!Input::GetMouseButton()) dragging_ = false;
  if (!dragging_ || area.width <= 0) return;
  const float share = std::clamp((at.x - area.x) / area.width, 0.0f, 1.0f);
  slider->SetValue(slider->minValue + share * (slider->maxValue - slider->minValue));
}

}  // namespace rr
