#pragma once
// The pointer and keyboard on the widgets that are more than a press: dragging a slider and
// typing into the input field that has the keyboard focus. The desktop backend calls these once per
// frame (the pointer) and per text event; buttons are pressed by the engine's pointer dispatch.
#include <string>

#include "platform/objects/object.h"
#include "platform/ui/widgets.h"

namespace rr {

class WidgetInput {
 public:
  // Pointer down on a slider grabs it until release; sliders that drag themselves (SliderDrag)
  // are left to that component. Input fields take the focus on their own (TextField).
  static void DispatchPointer();
  // Typed text (UTF-8) goes to the focused field, cut at its character limit; control
  // characters are dropped and broken bytes arrive as U+FFFD. While the on-screen keyboard is
  // up, the text closes it and goes to its field, which takes the keyboard from there.
  static void TypeText(const std::string& utf8);
  // Erases in the focused field, or in the on-screen keyboard's.
  static void Backspace();
  // The field that has the keyboard and takes typing, or null.
  static TextField* focused() {
    TextField* f = TextField::Focused();
    return f && f->IsLive() && f->interactable ? f : nullptr;
  }
  static void Reset() { dragged_ = nullptr; }

 private:
  static inline Ref<Slider> dragged_;
};

// The slider value at a canvas x over a slider's rectangle.
float SliderValueAt(const Slider& slider, const UiBox::Rect& rect, float x);

}  // namespace rr
