#pragma once
// A key that works as an on-screen button: when the key goes down, the first of the listed
// buttons that a tap could press now (shown, interactable, not covered by anything) is pressed,
// exactly as that tap would. The race's pause and resume buttons share the back key this way.
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/services/input.h"
#include "platform/ui/widgets.h"

namespace rr {

class KeyShortcut : public Component {
 public:
  Key key = Key::Back;
  std::vector<Ref<Button>> buttons;  // in order of preference; unset entries are skipped

  void OnFrame() override;
};

}  // namespace rr
