#pragma once
// The pointer and keyboard on the widgets that are more than a press: dragging a slider, giving
// an input field the keyboard focus and typing into it. The desktop backend calls these once per
// frame (the pointer) and per text event; buttons are pressed by the engine's pointer dispatch.
#include <string>

#include "platform/object.h"
#include "platform/ui/widgets.h"

namespace rr {

class WidgetInput {
 public:
  // Pointer down on a slider grabs it until release; on an input field focuses it; anywhere
  // else takes the focus away.
  static void DispatchPointer();
  // Typed text (UTF-8) goes to the focused field, cut at its character limit.
  static void TypeText(const std::string& utf8);
  static void Backspace();
  // Enter: done typing.
  static void Submit() { focused_ = nullptr; }
  static InputField* focused() {
    InputField* f = focused_.get();
    return f && f->isActiveAndEnabled() && f->interactable ? f : nullptr;
  }
  static void Reset() {
    focused_ = nullptr;
    dragged_ = nullptr;
  }

 private:
  static inline Ref<InputField> focused_;
  static inline Ref<Slider> dragged_;
};

// The slider value at a canvas x over a slider's rectangle.
float SliderValueAt(const Slider& slider, const RectTransform::Rect& rect, float x);

}  // namespace rr
