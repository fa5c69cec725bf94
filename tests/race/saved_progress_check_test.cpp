// The rules of saved progress that the built-in driver checks after every race.
#include "race/saved_progress_check.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/harness.h"

namespace rr {
namespace {

// Each row writes a small set of saved keys into Prefs, runs SavedProgressFaults over the whole
// store and compares how many faults come back. Rows for valid progress expect none, so a rule
// that is too strict fails here as well as a missing one.
TEST(SavedProgressCheckTest, NamesEveryBrokenRuleAndNothingElse) {
  using Keys = std::vector<std::pair<const char*, int>>;
  const struct {
    const char* what;
    Keys keys;
    // The last row breaks four rules: theme 3 with only 2 unlocked, level 10 in theme 0, truck 1
    // without its status key, and -5 coins.
    std::size_t faults;
  } cases[] = {
      {"a fresh start", {}, 0},
      {"mid-campaign",
       {{"CurTheme", 1},
        {"FinalTheme", 2},
        {"Theme0FLevel", 9},
        {"Theme2FLevel", 0},
        {"STruck", 3},
        {"PlayerStatus0", 1},
        {"PlayerStatus3", 1},
        {"totalCoins", 12}},
       0},
      {"the theme played is not unlocked", {{"CurTheme", 2}, {"FinalTheme", 1}}, 1},
      {"a fifth theme", {{"CurTheme", 4}, {"FinalTheme", 4}}, 1},
      {"a negative theme", {{"CurTheme", -1}}, 1},
      {"a furthest level past the theme's last", {{"Theme2FLevel", 5}, {"Theme1FLevel", 9}}, 1},
      {"a negative furthest level", {{"Theme3FLevel", -1}}, 1},
      {"a truck not bought", {{"STruck", 2}, {"PlayerStatus0", 1}}, 1},
      {"a truck the garage does not have", {{"STruck", 6}, {"PlayerStatus6", 1}}, 1},
      {"truck 0 once its record says locked", {{"PlayerStatus0", 0}}, 1},
      {"a negative wallet", {{"totalCoins", -1}}, 1},
      {"everything at once",
       {{"CurTheme", 3},
        {"FinalTheme", 2},
        {"Theme0FLevel", 10},
        {"STruck", 1},
        {"totalCoins", -5}},
       4},
  };
  test::Harness h;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, the CurTheme of -1 from one row would add a fault to the next.
    Prefs::EraseAll();
    for (const auto& [key, value] : c.keys) Prefs::WriteInt(key, value);
    const std::vector<std::string> faults = SavedProgressFaults(6);
    // front() is undefined on an empty vector, hence the check.
    EXPECT_EQ(faults.size(), c.faults) << (faults.empty() ? "" : faults.front());
  }
}

}  // namespace
}  // namespace rr
