/*
 * Keeps the desktop rows in step with the platform's settings and runs the key-choosing prompt.
 * choosing_ is the state behind the prompt: -1 when idle, otherwise an index into
 * KeyBindings::kControls. ChooseKey sets it and starts a capture, OnFrame polls for the captured
 * key, and TakeKey saves it, cancels or asks again. Labels are read from the live settings each
 * frame, so the toggles and the reset need not update them.
 */
#include "menus/desktop_settings_panel.h"

#include <string>

#include "core/clip_name.h"
#include "core/desktop_settings.h"
#include "core/sound_manager.h"
#include "platform/services/input.h"
#include "platform/services/key_bindings.h"
#include "platform/services/platform.h"

namespace rr {
namespace {

void Show(const Ref<Text>& text, const std::string& value) {
  // This runs each frame for the labels, so the text is set only when it differs.
  if (Text* t = text.get(); t && t->text() != value) t->SetText(value);
}

std::string OnOff(const char* what, bool on) {
  return std::string(what) + (on ? ": ON" : ": OFF");
}

}  // namespace

void DesktopSettingsPanel::OnFrame() {
  if (choosing_ >= 0) {
    if (Input::Pressed(Key::Back)) {  // a controller's B; Escape arrives as the captured key
      CancelKeyChoice();
    } else if (auto code = KeyBindings::TakeCaptured()) {
      TakeKey(*code);
    }
  }
  ShowLabels();
}

void DesktopSettingsPanel::OnDeactivate() {
  // Without this the capture would stay on with no prompt visible to answer it.
  if (choosing_ >= 0) CancelKeyChoice();
}

void DesktopSettingsPanel::ShowLabels() {
  Show(fullscreenText, OnOff("FULL SCREEN", Platform::Fullscreen()));
  Show(vsyncText, OnOff("VSYNC", Platform::Vsync()));
  // The shorter of the two lists sets the end, so a panel with fewer texts than controls is fine.
  for (std::size_t i = 0; i < keyTexts.size() && i < KeyBindings::kControls.size(); ++i)
    Show(keyTexts[i], KeyBindings::NameOf(KeyBindings::KeyOf(KeyBindings::kControls[i])));
}

void DesktopSettingsPanel::ToggleFullscreen() {
  PlayClip(ClipName::ClickBtnSound);
  Platform::SetFullscreen(!Platform::Fullscreen());
  // The state is read back after the change, so what is saved is what the platform reports and not
  // merely what was asked for.
  SaveFullscreen(Platform::Fullscreen());
}

void DesktopSettingsPanel::ToggleVsync() {
  PlayClip(ClipName::ClickBtnSound);
  Platform::SetVsync(!Platform::Vsync());
  SaveVsync(Platform::Vsync());
}

void DesktopSettingsPanel::ChooseKey(int control) {
  if (control < 0 || control >= static_cast<int>(KeyBindings::kControls.size())) return;
  PlayClip(ClipName::ClickBtnSound);
  choosing_ = control;
  KeyBindings::StartCapture();
  const Key key = KeyBindings::kControls[static_cast<std::size_t>(control)];
  Show(promptText, std::string("PRESS A KEY FOR ") + KeyBindings::NameOf(key));
  Show(promptNote, "ESCAPE CANCELS");
  if (keyPrompt) keyPrompt->SetActive(true);
}

void DesktopSettingsPanel::CancelKeyChoice() {
  // The closing sound plays only if a choice was in progress; the rest of the reset does no harm
  // when idle.
  if (choosing_ >= 0) PlayClip(ClipName::CloseBtnSound);
  choosing_ = -1;
  KeyBindings::StopCapture();
  if (keyPrompt) keyPrompt->SetActive(false);
}

void DesktopSettingsPanel::TakeKey(int code) {
  if (code == KeyBindings::kEscape) {
    CancelKeyChoice();
    return;
  }
  // choosing_ must be 0 or more here; OnFrame checks it before calling.
  const Key control = KeyBindings::kControls[static_cast<std::size_t>(choosing_)];
  const std::string name = KeyBindings::NameOf(code);
  switch (KeyBindings::Choose(control, code)) {
    case KeyBindings::Choice::Done:
      SaveDrivingKeys();
      PlayClip(ClipName::ClickBtnSound);
      choosing_ = -1;
      if (keyPrompt) keyPrompt->SetActive(false);
      return;
    case KeyBindings::Choice::InUse: {
      const auto owner = KeyBindings::ControlOf(code);
      // The owner may be empty, in which case the note says TAKEN in place of a control's name.
      Show(promptNote, name + " IS ALREADY " + (owner ? KeyBindings::NameOf(*owner) : "TAKEN") +
                           ": PRESS ANOTHER KEY");
      break;
    }
    case KeyBindings::Choice::Reserved:
      Show(promptNote, name + " IS THE GAME'S OWN KEY: PRESS ANOTHER KEY");
      break;
  }
  PlayClip(ClipName::ClickBtnSound);
  // A refused key leaves choosing_ and the prompt as they were, so the next key is tried for the
  // same control.
  KeyBindings::StartCapture();  // the next key
}

void DesktopSettingsPanel::ResetKeys() {
  PlayClip(ClipName::ClickBtnSound);
  KeyBindings::ResetToDefaults();
  SaveDrivingKeys();
}

}  // namespace rr
