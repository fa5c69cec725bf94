/*
 * Drags a slider frame by frame: a press switches the drag on or off by where it lands, and while
 * it lasts the pointer's horizontal share of the box is mapped onto the slider's range.
 */
#include "platform/ui/slider_drag.h"

#include <algorithm>

#include "platform/objects/scene_object.h"
#include "platform/services/input.h"
#include "platform/ui/widgets.h"

namespace rr {

void SliderDrag::OnFrame() {
  auto* slider = sceneObject().Get<Slider>();
  auto* rect = sceneObject().Get<UiBox>();
  if (!slider || !rect || !slider->interactable) {
    dragging_ = false;
    return;
  }
  const Vector3 at = Input::PointerPosition();
  const UiBox::Rect area = rect->CanvasRect();
  if (Input::PointerPressed()) dragging_ = area.Contains(at.x, at.y);
  if (!Input::PointerHeld()) dragging_ = false;
  if (!dragging_ || area.width <= 0) return;
  // Clamped, so dragging past either side of the box holds the slider at that end.
  const float share = std::clamp((at.x - area.x) / area.width, 0.0f, 1.0f);
  slider->SetValue(slider->lowest + share * (slider->highest - slider->lowest));
}

}  // namespace rr
