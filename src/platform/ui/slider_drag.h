#pragma once
// Lets the pointer move a Slider on the same object: pressing inside the slider's rectangle
// and dragging sets the value from the pointer's horizontal position.
#include "platform/objects/component.h"

namespace rr {

class SliderDrag : public Component {
 public:
  void OnFrame() override;

 private:
  bool dragging_ = false;
};

}  // namespace rr
