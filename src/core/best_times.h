#pragma once
// Best race times and medals. Each level keeps the player's fastest winning time in saved
// progress (prefs::BestTimeKey); a medal compares it with the level's par times, which come
// with the level's data: gold about what an expert reaches, bronze about a first-timer's pace,
// silver between. Medals are for show: they pay nothing.
#include <string>

#include "platform/objects/math.h"

namespace rr {

enum class Medal { None, Bronze, Silver, Gold };

// A level's par times in seconds, each one a time to beat or equal; 0 everywhere: the level
// has none and awards no medal.
struct ParTimes {
  float gold = 0, silver = 0, bronze = 0;
  bool any() const { return bronze > 0; }
};

// A race time as the results and the level buttons show it: minutes, seconds and tenths
// ("1:05.3").
std::string RaceTimeText(float seconds);

// The best medal a race time earns (None for a time of 0 or less: no time).
Medal MedalFor(float seconds, const ParTimes& par);
// "GOLD", "SILVER", "BRONZE" or "".
const char* MedalName(Medal medal);

// The colour a medal is drawn in (white for none).
Color MedalColor(Medal medal);

// The saved best time of a level in seconds; 0 when it has none.
float BestTime(int theme, int level);
// Saves `seconds` as the level's best when there is none yet or it is faster than the one
// saved, and says whether it did. A time of 0 or less, or not finite, is never saved.
bool RecordBestTime(int theme, int level, float seconds);

}  // namespace rr
