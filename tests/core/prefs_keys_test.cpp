/*
 * Checks the saved-progress key names from both sides. FindKey must know each listed name with its
 * type and default, the constants and key builders must produce the same spellings, and names that
 * are nearly right must be refused. Each test walks a table of literals and works on strings
 * alone, so no harness or scene is started.
 */
#include "core/prefs_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace rr::prefs {
namespace {

// The saved-progress keys as they stand in players' stores: written out here, not taken from
// the constants, so that a changed constant (which would orphan every saved value) fails.
struct KeyCase {
  const char* literal;
  PrefType type;
  // The default as text whatever the type, compared character by character: a float default of "1"
  // does not match "1.0".
  std::string_view def;
};
// Numbered families are sampled, not listed in full. PlayerStatus2147483647 carries the largest
// 32-bit int; one more is refused in the last test.
const KeyCase kSavedKeys[] = {
    {"totalCoins", PrefType::Int, "0"},
    {"STruck", PrefType::Int, "0"},
    {"CurTheme", PrefType::Int, "0"},
    {"CurLevel", PrefType::Int, "0"},
    {"FinalTheme", PrefType::Int, "0"},
    {"Theme0FLevel", PrefType::Int, "0"},
    {"Theme1FLevel", PrefType::Int, "0"},
    {"Theme2FLevel", PrefType::Int, "0"},
    {"Theme3FLevel", PrefType::Int, "0"},
    {"MissionCount", PrefType::Int, "0"},
    {"nickname", PrefType::String, ""},
    {"avatar", PrefType::Int, "0"},
    {"Sound", PrefType::Float, "1"},
    {"Music", PrefType::Float, "1"},
    {"ControlType", PrefType::Int, "0"},
    {"PlayerStatus0", PrefType::Int, "0"},
    {"PlayerStatus12", PrefType::Int, "0"},
    {"PlayerStatus2147483647", PrefType::Int, "0"},
    {"Fullscreen", PrefType::Int, "0"},
    {"Vsync", PrefType::Int, "1"},
    {"DrivingKeys", PrefType::String, "82,81,80,79,225,44,21,6"},
    {"Theme0Level0BestMs", PrefType::Int, "0"},
    {"Theme1Level9BestMs", PrefType::Int, "0"},
    {"Theme3Level4BestMs", PrefType::Int, "0"},
};

TEST(PrefsKeysTest, FindKeyKnowsEveryKeyOfTheSavedStoreWithItsTypeAndDefault) {
  for (const auto& c : kSavedKeys) {
    const auto info = FindKey(c.literal);
    // Stops the test here, because reading through an empty optional below would be undefined.
    ASSERT_TRUE(info.has_value()) << c.literal;
    EXPECT_EQ(info->type, c.type) << c.literal;
    EXPECT_EQ(info->defaultText, c.def) << c.literal;
  }
}

TEST(PrefsKeysTest, TheConstantsSpellTheSavedKeys) {
  // The left side is a std::string so that == compares text; two const char* would compare
  // addresses.
  const std::pair<std::string, const char*> cases[] = {
      {kTotalCoins, "totalCoins"},
      {kSelectedTruck, "STruck"},
      {kCurrentTheme, "CurTheme"},
      {kCurrentLevel, "CurLevel"},
      {kFinalTheme, "FinalTheme"},
      {kMissionCount, "MissionCount"},
      {kNickname, "nickname"},
      {kAvatar, "avatar"},
      {kSound, "Sound"},
      {kMusic, "Music"},
      {kControlType, "ControlType"},
      {PlayerStatusKey(0), "PlayerStatus0"},
      {PlayerStatusKey(7), "PlayerStatus7"},
      {PlayerStatusKey(12), "PlayerStatus12"},
      {ThemeFLevelKey(0), "Theme0FLevel"},
      {ThemeFLevelKey(1), "Theme1FLevel"},
      {ThemeFLevelKey(2), "Theme2FLevel"},
      {ThemeFLevelKey(3), "Theme3FLevel"},
      {BestTimeKey(0, 0), "Theme0Level0BestMs"},
      {BestTimeKey(2, 4), "Theme2Level4BestMs"},
  };
  for (const auto& [constant, literal] : cases) EXPECT_EQ(constant, literal);
  EXPECT_EQ(kThemeCount, 4);
  EXPECT_FLOAT_EQ(kSoundDefault, 1.0f);
  EXPECT_FLOAT_EQ(kMusicDefault, 1.0f);
}

TEST(PrefsKeysTest, FindKeyRejectsNearMisses) {
  // A number must be written in its one plain form: no sign, space or leading zero. Indices start
  // at 0, so theme 2's five levels end at Theme2Level4BestMs and Level5 is already refused.
  const std::string cases[] = {
      "",
      "TotalCoins",
      "totalcoins",
      "totalCoins ",
      "struck",
      "PlayerStatus",
      "PlayerStatus-1",
      "PlayerStatus+1",
      "PlayerStatus01",
      "PlayerStatus1x",
      "PlayerStatus 1",
      "PlayerStatus2147483648",
      "ThemeFLevel",
      "Theme4FLevel",
      "Theme-1FLevel",
      "Theme00FLevel",
      "Theme1FLevels",
      "theme1FLevel",
      "Theme2Level5BestMs",  // theme 2 has five levels
      "Theme0Level10BestMs",
      "Theme4Level0BestMs",
      "Theme0Level01BestMs",
      "Theme0LevelBestMs",
      "Theme0Level0Best",
      "ThemeLevel0BestMs",
  };
  // The quotes make the empty key and the trailing space visible in a failure message.
  for (const auto& key : cases) EXPECT_FALSE(FindKey(key).has_value()) << "'" << key << "'";
}

}  // namespace
}  // namespace rr::prefs
