#pragma once
// The counts in saved progress that only grow by additions ("totalCoins", "MissionCount"): every
// writer changes them through this one checked add, so a count at the end of the 32-bit range
// stays there instead of wrapping round.
#include <string>

namespace rr {

// a + b, held at INT_MIN and INT_MAX.
int SaturatingAdd(int a, int b);

// Reads the int saved under `key` (0 when absent), adds `amount` with SaturatingAdd and writes
// the result at once. Returns the value written.
int AddToSavedCount(const std::string& key, int amount);

}  // namespace rr
