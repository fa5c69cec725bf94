#include "core/prefs_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace rr::prefs {
namespace {

TEST(PrefsKeysTest, FindKeyKnowsEveryGameKeyWithItsTypeAndDefault) {
  const struct {
    std::string key;
    PrefType type;
    std::string_view def;
  } cases[] = {
      {kTotalCoins, PrefType::Int, "0"},
      {kSelectedTruck, PrefType::Int, "0"},
      {kCurrentTheme, PrefType::Int, "0"},
      {kCurrentLevel, PrefType::Int, "0"},
      {kFinalTheme, PrefType::Int, "0"},
      {kMissionCount, PrefType::Int, "0"},
      {kNickname, PrefType::String, ""},
      {kAvatar, PrefType::Int, "0"},
      {kSound, PrefType::Float, "1"},
      {kMusic, PrefType::Float, "1"},
      {kControlType, PrefType::Int, "0"},
      {PlayerStatusKey(0), PrefType::Int, "0"},
      {PlayerStatusKey(12), PrefType::Int, "0"},
      {PlayerStatusKey(2147483647), PrefType::Int, "0"},
      {ThemeFLevelKey(0), PrefType::Int, "0"},
      {ThemeFLevelKey(3), PrefType::Int, "0"},
  };
  for (const auto& c : cases) {
    const auto info = FindKey(c.key);
    ASSERT_TRUE(info.has_value()) << c.key;
    EXPECT_EQ(info->type, c.type) << c.key;
    EXPECT_EQ(info->defaultText, c.def) << c.key;
  }
}

TEST(PrefsKeysTest, FindKeyRejectsNearMisses) {
  const std::string status = kPlayerStatusPrefix;
  const std::string theme = kThemeLevelPrefix, level = kThemeLevelSuffix;
  std::string capitalised = kTotalCoins;
  capitalised[0] = 'T';
  const std::string cases[] = {
      "",
      capitalised,
      std::string(kTotalCoins) + " ",
      status,
      status + "-1",
      status + "+1",
      status + "01",
      status + "1x",
      status + " 1",
      status + "2147483648",
      theme + level,
      ThemeFLevelKey(4),
      ThemeFLevelKey(-1),
      theme + "00" + level,
      theme + "1" + level + "s",
  };
  for (const auto& key : cases) EXPECT_FALSE(FindKey(key).has_value()) << "'" << key << "'";
}

TEST(PrefsKeysTest, NumberedKeysSpellTheIndexInPlainDecimal) {
  EXPECT_EQ(PlayerStatusKey(7), std::string(kPlayerStatusPrefix) + "7");
  EXPECT_EQ(PlayerStatusKey(12), std::string(kPlayerStatusPrefix) + "12");
  EXPECT_EQ(ThemeFLevelKey(2), std::string(kThemeLevelPrefix) + "2" + kThemeLevelSuffix);
}

}  // namespace
}  // namespace rr::prefs
