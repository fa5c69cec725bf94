#include "app/autoplay_menus.h"

#include <cstdio>

#include "core/prefs_keys.h"
#include "platform/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/services/time.h"
#include "platform/ui/widgets.h"
#include "scenes/garage_data.h"

namespace rr {
namespace {

// A player waits for a panel to settle before the next press.
constexpr double kActionInterval = 0.6;
// Level selection offers a truck the wallet covers 3 s after it opens.
constexpr double kNoticeWait = 4.0;

bool Shown(const char* path) {
  return FindObject(path) != nullptr;
}

int ReadInt(const std::string& key) {
  return Prefs::ReadInt(key, 0);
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

// The button for `name` when it can be pressed, else the furthest of its row.
std::string ThisOrFurthest(const std::string& name, const std::string& prefix, int first, int last,
                           const std::string& suffix) {
  return PressableButton(name) ? name : Furthest(prefix, first, last, suffix);
}

bool Owned(int truck) {
  return ReadInt(prefs::PlayerStatusKey(truck)) == 1;
}

std::string TextAt(const char* path) {
  SceneObject* o = FindObject(path);
  auto* text = o ? o->Get<Text>() : nullptr;
  return text ? text->text() : std::string();
}

}  // namespace

bool ButtonShown(const std::string& name) {
  return PressableButton(name) != nullptr;
}

RaceChoice FurthestRace() {
  const int theme = ReadInt(prefs::kFinalTheme);
  return {theme, ReadInt(prefs::ThemeFLevelKey(theme))};
}

int TruckWorthBuying() {
  const int selected = ReadInt(prefs::kSelectedTruck);
  const int wallet = ReadInt(prefs::kTotalCoins);
  for (int i = kTruckCount - 1; i > selected; --i)
    if (Owned(i) || kGarageTrucks[static_cast<std::size_t>(i)].price <= wallet) return i;
  return -1;
}

std::string TruckName(int index) {
  if (index < 0 || index >= kTruckCount) return "?";
  return kGarageTrucks[static_cast<std::size_t>(index)].name;
}

bool AutoplayMenus::Press(const std::string& button, const char* why) {
  if (button.empty() || !ClickButtonNamed(button)) return false;
  lastActionAt_ = Time::SecondsSinceLaunch();
  std::fprintf(stderr, "autoplay: pressed %s (%s)\n", button.c_str(), why);
  return true;
}

void AutoplayMenus::Tick() {
  const double now = Time::SecondsSinceLaunch();
  const bool levelsShown = Shown("Canvas/LevelSelectionPanel");
  if (!levelsShown)
    levelsShownAt_ = -1;
  else if (levelsShownAt_ < 0)
    levelsShownAt_ = now;
  if (now - lastActionAt_ < kActionInterval) return;
  if (Shown("Canvas/LoadingPanel")) return;  // a race is on its way

  if (Shown("Canvas/UserProfilePanel")) {
    SceneObject* field = FindObject("Canvas/UserProfilePanel/NicknameIF");
    auto* input = field ? field->Get<TextField>() : nullptr;
    if (input && input->text().empty()) {
      TypeIntoTextFieldNamed("NicknameIF", kNickname);
      std::fprintf(stderr, "autoplay: typed the nickname %s\n", kNickname);
    }
    Press("ConfirmProfileButton", "profile");
    return;
  }
  const int wanted = TruckWorthBuying();
  // Whatever pops up over the menu is closed first; the truck-unlock notice leads to the
  // garage when it offers a truck worth having.
  if (Shown("Canvas/RewardPopup") && Press("RewardPopupCloseButton", "reward")) return;
  if (Shown("Canvas/DailyRewardPanel") && Press("CalendarCloseButton", "calendar")) return;
  if (Shown("Canvas/TrucksUnlockNotifyPanel") &&
      Press(wanted >= 0 ? "NotifyGarageButton" : "NotifyCloseButton", "notice"))
    return;
  if (Shown("Canvas/ExitPanel") && Press("NoExitButton", "exit")) return;
  if (Shown("Canvas/NotSavingPanel") && Press("NotSavingCloseButton", "notice")) return;

  const RaceChoice race = choice_.value_or(FurthestRace());
  if (Shown("Canvas/MainMenuPanel")) {
    Press(wanted >= 0 ? "GarageButton" : "PlayButton", "main menu");
  } else if (Shown("Canvas/MapSelectionPanel")) {
    if (wanted >= 0) {
      Press("MapBackButton", "a truck to buy");
      return;
    }
    Press(ThisOrFurthest("Theme" + std::to_string(race.theme) + "Button", "Theme", 0, 3, "Button"),
          "theme to race");
  } else if (levelsShown) {
    if (wanted >= 0) {
      // The notice offers the truck soon after the panel opens; else the way is back.
      if (now - levelsShownAt_ >= kNoticeWait) Press("LevelBackButton", "a truck to buy");
      return;
    }
    if (ReadInt(prefs::kCurrentTheme) != race.theme) {
      Press("LevelBackButton", "another theme");
      return;
    }
    Press(ThisOrFurthest("Level" + std::to_string(race.level + 1), "Level", 1, 10, ""),
          "level to race");
  } else if (Shown("Canvas/SettingsPanel")) {
    Press("SettingsBackButton", "settings");
  } else if (Shown("Canvas/TruckSelectionPanel")) {
    InGarage(wanted);
  }
}

// Browses to the truck worth having, unlocks it if needed and equips it; equipping returns to
// the main menu.
void AutoplayMenus::InGarage(int wanted) {
  if (wanted < 0) {
    Press("GarageBackButton", "garage");
    return;
  }
  const std::string name = TruckName(wanted);
  if (TextAt("Canvas/TruckSelectionPanel/NameText") != name) {
    Press("RightButton", "browse the garage");
    return;
  }
  if (ButtonShown("UnlockBtn")) {
    const int before = ReadInt(prefs::kTotalCoins);
    if (Press("UnlockBtn", "buy a truck"))
      std::fprintf(stderr, "autoplay: unlocked %s for %d coins (wallet %d)\n", name.c_str(),
                   before - ReadInt(prefs::kTotalCoins), ReadInt(prefs::kTotalCoins));
    return;
  }
  if (Press("EquipBtn", "equip the truck"))
    std::fprintf(stderr, "autoplay: equipped %s\n", name.c_str());
}

}  // namespace rr
