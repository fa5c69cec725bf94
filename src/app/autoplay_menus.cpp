#include "app/autoplay_menus.h"

#include <cstdio>

#include "platform/engine.h"
#include "platform/services/time.h"
#include "platform/ui/widgets.h"

namespace rr {
namespace {

// A player waits for a panel to settle before the next press.
constexpr double kActionInterval = 0.6;

bool Shown(const char* path) {
  return FindObject(path) != nullptr;
}

// The active, interactable button named `name`, or null.
Button* PressableButton(const std::string& name) {
  for (Scene* scene : Engine::Current().scenes())
    for (SceneObject* o : scene->Objects())
      if (o->name() == name && o->IsActive())
        if (auto* button = o->Get<Button>(); button && button->interactable) return button;
  return nullptr;
}

// The highest-numbered pressable button among prefix + first .. prefix + last (+ suffix).
std::string Furthest(const std::string& prefix, int first, int last, const std::string& suffix) {
  for (int i = last; i >= first; --i) {
    std::string name = prefix + std::to_string(i) + suffix;
    if (PressableButton(name)) return name;
  }
  return {};
}

}  // namespace

bool ButtonShown(const std::string& name) {
  return PressableButton(name) != nullptr;
}

bool AutoplayMenus::Press(const std::string& button, const char* why) {
  if (button.empty() || !ClickButtonNamed(button)) return false;
  lastActionAt_ = Time::SecondsSinceLaunch();
  std::fprintf(stderr, "autoplay: pressed %s (%s)\n", button.c_str(), why);
  return true;
}

void AutoplayMenus::Tick() {
  if (Time::SecondsSinceLaunch() - lastActionAt_ < kActionInterval) return;
  if (Shown("Canvas/LoadingPanel")) return;  // a race is on its way

  if (Shown("Canvas/UserProfilePanel")) {
    SceneObject* field = FindObject("Canvas/UserProfilePanel/NicknameIF");
    auto* input = field ? field->Get<TextField>() : nullptr;
    if (input && input->text().empty()) {
      TypeIntoInputFieldNamed("NicknameIF", kNickname);
      std::fprintf(stderr, "autoplay: typed the nickname %s\n", kNickname);
    }
    Press("ConfirmProfileButton", "profile");
    return;
  }
  // Whatever pops up over the menu is closed first.
  if (Shown("Canvas/RewardPopup") && Press("RewardPopupCloseButton", "reward")) return;
  if (Shown("Canvas/DailyRewardPanel") && Press("CalendarCloseButton", "calendar")) return;
  if (Shown("Canvas/TrucksUnlockNotifyPanel") && Press("NotifyCloseButton", "notice")) return;
  if (Shown("Canvas/ExitPanel") && Press("NoExitButton", "exit")) return;

  if (Shown("Canvas/MainMenuPanel")) {
    Press("PlayButton", "main menu");
  } else if (Shown("Canvas/MapSelectionPanel")) {
    Press(Furthest("Theme", 0, 3, "Button"), "furthest unlocked theme");
  } else if (Shown("Canvas/LevelSelectionPanel")) {
    Press(Furthest("Level", 1, 10, ""), "furthest unlocked level");
  } else if (Shown("Canvas/SettingsPanel")) {
    Press("SettingsBackButton", "settings");
  } else if (Shown("Canvas/TruckSelectionPanel")) {
    Press("GarageBackButton", "garage");
  }
}

}  // namespace rr
