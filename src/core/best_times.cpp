/*
 * Formats race times, grades them against par times and keeps each level's fastest one in the
 * saved progress. Times are float seconds in memory but whole milliseconds in the store, where 0
 * or less reads as no time. Recording compares in milliseconds, so both sides carry the same
 * rounding.
 */
#include "core/best_times.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/prefs_keys.h"
#include "platform/prefs/prefs.h"

namespace rr {
namespace {

constexpr float kLongest = 24 * 3600;  // a day: beyond it no time is kept

// Whole milliseconds, rounded up, so the saved time is never better than the time raced.
int ToMillis(float seconds) {
  // 1.0004 s gives 1001 ms; the tiny subtraction keeps floating-point noise just above a whole
  // millisecond from adding another.
  return static_cast<int>(std::ceil(static_cast<double>(seconds) * 1000.0 - 1e-6));
}

}  // namespace

std::string RaceTimeText(float seconds) {
  // Cuts off rather than rounds: 65.39 s becomes 653 tenths, shown as 1:05.3.
  const int tenths = static_cast<int>(std::max(seconds, 0.0f) * 10);
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d.%d", tenths / 600, tenths / 10 % 60, tenths % 10);
  return text;
}

Medal MedalFor(float seconds, const ParTimes& par) {
  if (!(seconds > 0) || !par.any()) return Medal::None;
  if (par.gold > 0 && seconds <= par.gold) return Medal::Gold;
  if (par.silver > 0 && seconds <= par.silver) return Medal::Silver;
  // Needs no zero check, since any() has already required a positive bronze.
  if (seconds <= par.bronze) return Medal::Bronze;
  return Medal::None;
}

const char* MedalName(Medal medal) {
  switch (medal) {
    case Medal::Gold:
      return "GOLD";
    case Medal::Silver:
      return "SILVER";
    case Medal::Bronze:
      return "BRONZE";
    case Medal::None:
      break;
  }
  return "";
}

Color MedalColor(Medal medal) {
  switch (medal) {
    case Medal::Gold:
      return {1.0f, 0.8f, 0.15f, 1};
    case Medal::Silver:
      return {0.8f, 0.84f, 0.9f, 1};
    case Medal::Bronze:
      return {0.85f, 0.52f, 0.25f, 1};
    case Medal::None:
      break;
  }
  return {1, 1, 1, 1};
}

float BestTime(int theme, int level) {
  const int millis = Prefs::ReadInt(prefs::BestTimeKey(theme, level), 0);
  return millis > 0 ? static_cast<float>(millis) / 1000.0f : 0.0f;
}

bool RecordBestTime(int theme, int level, float seconds) {
  // The negated comparisons also reject NaN, and the upper limit keeps the milliseconds within
  // int.
  if (!(seconds > 0) || !(seconds < kLongest)) return false;
  if (theme < 0 || theme >= prefs::kThemeCount || level < 0 || level >= prefs::LevelsInTheme(theme))
    return false;
  const std::string key = prefs::BestTimeKey(theme, level);
  const int millis = ToMillis(seconds);
  const int saved = Prefs::ReadInt(key, 0);
  // An equal time is no record.
  if (saved > 0 && saved <= millis) return false;
  Prefs::WriteInt(key, millis);
  return true;
}

}  // namespace rr
