/*
 * Tests saved progress rule by rule and returns a line per broken rule, changing nothing. Missing
 * keys read as 0, so an empty profile passes if the garage has at least one truck.
 */
#include "race/saved_progress_check.h"

#include "core/prefs_keys.h"
#include "platform/prefs/prefs.h"
#include "race/game_manager.h"

namespace rr {
namespace {
constexpr int kLastTheme = 3;

int Get(const std::string& key) {
  return Prefs::ReadInt(key, 0);
}
std::string Said(const std::string& key) {
  return '"' + key + "\" " + std::to_string(Get(key));
}
}  // namespace

std::vector<std::string> SavedProgressFaults(int truckCount) {
  std::vector<std::string> faults;
  const int theme = Get(prefs::kCurrentTheme), finalTheme = Get(prefs::kFinalTheme);
  if (theme < 0 || theme > finalTheme || finalTheme > kLastTheme)
    faults.push_back("not 0 <= " + Said(prefs::kCurrentTheme) + " <= " + Said(prefs::kFinalTheme) +
                     " <= 3");
  // Locked themes are checked too, each against its own last level: 9 passes in theme 1 but is
  // reported in theme 2, which ends at 4.
  for (int t = 0; t <= kLastTheme; ++t) {
    const std::string key = prefs::ThemeFLevelKey(t);
    const int furthest = Get(key);
    if (furthest < 0 || furthest > LastLevelOfTheme(t))
      faults.push_back(Said(key) + " is not a level of theme " + std::to_string(t));
  }
  // The range test runs first, so no ownership key is built for a truck outside the garage. Truck
  // 0 is excused only while its record is absent; a stored 0 counts as not owned.
  const int truck = Get(prefs::kSelectedTruck);
  // Truck 0 is the player's from the first start on, before the garage writes its record.
  const bool owned = truck >= 0 && truck < truckCount &&
                     (Get(prefs::PlayerStatusKey(truck)) == 1 ||
                      (truck == 0 && !Prefs::Contains(prefs::PlayerStatusKey(0))));
  if (!owned) faults.push_back(Said(prefs::kSelectedTruck) + " is not an owned truck");
  if (Get(prefs::kTotalCoins) < 0) faults.push_back(Said(prefs::kTotalCoins) + " is negative");
  return faults;
}

}  // namespace rr
