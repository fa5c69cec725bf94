#pragma once
// The desktop rows of the settings panel: full screen and vsync switches, the keyboard's key for
// each driving control (press the row, then the key: Escape, B or the prompt's cancel button
// cancel, a key another control has or one of the game's own keys is refused), and a reset of
// the keys to the defaults. Every change is saved at once.
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/object.h"
#include "platform/objects/scene_object.h"
#include "platform/ui/widgets.h"

namespace rr {

class DesktopSettingsPanel : public Component {
 public:
  Ref<Text> fullscreenText, vsyncText;
  std::vector<Ref<Text>> keyTexts;  // one per driving control, in KeyBindings::kControls order
  Ref<SceneObject> keyPrompt;       // the "press a key" card over the panel
  Ref<Text> promptText, promptNote;

  // The labels follow the settings (F11 changes full screen from anywhere); a prompt that is
  // up takes the key pressed.
  void OnFrame() override;
  // A prompt left open (the panel closed under it) is cancelled.
  void OnDeactivate() override;

  void ToggleFullscreen();
  void ToggleVsync();
  void ChooseKey(int control);
  void CancelKeyChoice();
  void ResetKeys();

 private:
  void TakeKey(int code);
  void ShowLabels();
  int choosing_ = -1;
};

}  // namespace rr
