#pragma once
// Every saved-progress key the game uses, with its type and default, in one place. Game code
// names keys only through these constants and helpers.
#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/prefs/pref_store.h"

namespace rr::prefs {

inline constexpr const char* kTotalCoins = "totalCoins";            // int
inline constexpr const char* kSelectedTruck = "STruck";             // int
inline constexpr const char* kPlayerStatusPrefix = "PlayerStatus";  // int, "PlayerStatus<n>"
inline constexpr const char* kCurrentTheme = "CurTheme";            // int
inline constexpr const char* kCurrentLevel = "CurLevel";            // int
inline constexpr const char* kFinalTheme = "FinalTheme";            // int
inline constexpr const char* kThemeLevelPrefix = "Theme";           // "Theme<t>FLevel", see below
inline constexpr const char* kThemeLevelSuffix = "FLevel";
inline constexpr int kThemeCount = 4;                         // themes 0..3
inline constexpr const char* kMissionCount = "MissionCount";  // int
inline constexpr const char* kNickname = "nickname";          // string
inline constexpr const char* kAvatar = "avatar";              // int
inline constexpr const char* kSound = "Sound";                // float
inline constexpr const char* kMusic = "Music";                // float
inline constexpr const char* kControlType = "ControlType";    // int
inline constexpr const char* kStuntBest = "StuntBest";        // int, the stunt arena's best score
inline constexpr const char* kKeyHintsSeen =
    "KeyHintsSeen";  // int, 1: the first race's key card shown
// The desktop's settings: full screen and vsync (int, 0 or 1), and the keyboard's driving keys
// (string: the scancodes of accelerate, brake, steer left, steer right, nitro, handbrake, reset
// and camera, comma-separated, in one value so a change is saved whole).
inline constexpr const char* kFullscreen = "Fullscreen";
inline constexpr const char* kVsync = "Vsync";
inline constexpr const char* kDrivingKeys = "DrivingKeys";
// "Theme<t>Level<l>BestMs": the player's best race time of level l of theme t, in whole
// milliseconds from the start to the finish line; absent (read as 0) until the level is won.
inline constexpr const char* kBestTimeSuffix = "BestMs";
// Levels per theme: 10 in themes 0 and 1, 5 in themes 2 and 3.
inline constexpr int LevelsInTheme(int theme) {
  return theme == 0 || theme == 1 ? 10 : theme == 2 || theme == 3 ? 5 : 0;
}

// Defaults that differ from the store's own (0, 0.0f, "").
inline constexpr float kSoundDefault = 1.0f;
inline constexpr float kMusicDefault = 1.0f;

// "PlayerStatus<index>", the index in plain decimal.
inline std::string PlayerStatusKey(int index) {
  return kPlayerStatusPrefix + std::to_string(index);
}

// "Theme<theme>FLevel", for themes 0 to kThemeCount - 1.
inline std::string ThemeFLevelKey(int theme) {
  return kThemeLevelPrefix + std::to_string(theme) + kThemeLevelSuffix;
}

// "Theme<theme>Level<level>BestMs", both in plain decimal.
inline std::string BestTimeKey(int theme, int level) {
  return kThemeLevelPrefix + std::to_string(theme) + "Level" + std::to_string(level) +
         kBestTimeSuffix;
}

struct KeyInfo {
  PrefType type;
  std::string_view defaultText;  // as the prefs command prints it
};

namespace detail {

struct FixedKey {
  std::string_view name;
  KeyInfo info;
};

inline constexpr std::array<FixedKey, 16> kFixedKeys{{
    {kTotalCoins, {PrefType::Int, "0"}},
    {kSelectedTruck, {PrefType::Int, "0"}},
    {kCurrentTheme, {PrefType::Int, "0"}},
    {kCurrentLevel, {PrefType::Int, "0"}},
    {kFinalTheme, {PrefType::Int, "0"}},
    {kMissionCount, {PrefType::Int, "0"}},
    {kNickname, {PrefType::String, ""}},
    {kAvatar, {PrefType::Int, "0"}},
    {kSound, {PrefType::Float, "1"}},
    {kMusic, {PrefType::Float, "1"}},
    {kControlType, {PrefType::Int, "0"}},
    {kStuntBest, {PrefType::Int, "0"}},
    {kKeyHintsSeen, {PrefType::Int, "0"}},
    {kFullscreen, {PrefType::Int, "0"}},
    {kVsync, {PrefType::Int, "1"}},
    {kDrivingKeys, {PrefType::String, "82,81,80,79,225,44,21,6"}},
}};

// The number `PlayerStatusKey`/`ThemeFLevelKey` would have written: decimal digits, no sign, no
// leading zero, within int. Returns -1 for anything else.
inline int ParseIndex(std::string_view digits) {
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return -1;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
  }
  int value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return ec == std::errc() && end == digits.data() + digits.size() ? value : -1;
}

}  // namespace detail

// The type and default of a key the game uses, including the numbered ones; empty for any other.
inline std::optional<KeyInfo> FindKey(std::string_view key) {
  for (const auto& fixed : detail::kFixedKeys) {
    if (fixed.name == key) return fixed.info;
  }
  const std::string_view status = kPlayerStatusPrefix;
  if (key.starts_with(status) && detail::ParseIndex(key.substr(status.size())) >= 0) {
    return KeyInfo{PrefType::Int, "0"};
  }
  const std::string_view prefix = kThemeLevelPrefix, suffix = kThemeLevelSuffix;
  if (key.size() > prefix.size() + suffix.size() && key.starts_with(prefix) &&
      key.ends_with(suffix)) {
    const int theme =
        detail::ParseIndex(key.substr(prefix.size(), key.size() - prefix.size() - suffix.size()));
    if (theme >= 0 && theme < kThemeCount) return KeyInfo{PrefType::Int, "0"};
  }
  if (key.starts_with(prefix) && key.ends_with(kBestTimeSuffix)) {
    // "Theme" <t> "Level" <l> "BestMs", with a level the theme has.
    const std::string_view middle = key.substr(
        prefix.size(), key.size() - prefix.size() - std::string_view(kBestTimeSuffix).size());
    const std::size_t split = middle.find("Level");
    if (split != std::string_view::npos) {
      const int theme = detail::ParseIndex(middle.substr(0, split));
      const int level = detail::ParseIndex(middle.substr(split + 5));
      if (theme >= 0 && theme < kThemeCount && level >= 0 && level < LevelsInTheme(theme))
        return KeyInfo{PrefType::Int, "0"};
    }
  }
  return std::nullopt;
}

}  // namespace rr::prefs
