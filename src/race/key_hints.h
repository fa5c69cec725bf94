#pragma once
// A card of the driving keys: on the start countdown of the first race a profile drives (then
// never again), and always on the pause panel. With a game controller in use it names the
// controller's buttons instead, and follows a switch between the two while it shows.
#include <string>

#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/ui/widgets.h"

namespace rr {

class KeyHints : public Component {
 public:
  Ref<Text> leftColumn, rightColumn;
  // Shown only until a profile has seen it once ("KeyHintsSeen").
  bool firstRaceOnly = false;

  void OnActivate() override;
  void OnFrame() override;

  // The two columns' texts for the keyboard or the controller.
  static std::string LeftText(bool controller);
  static std::string RightText(bool controller);

 private:
  void Write(bool controller);
  int shownFor_ = -1;  // 0 keyboard, 1 controller, -1 nothing written yet
};

}  // namespace rr
