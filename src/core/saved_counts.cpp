/*
 * Loads a saved integer, adds to it within the int range and stores it back.
 */
#include "core/saved_counts.h"

#include <climits>

#include "platform/prefs/prefs.h"

namespace rr {

int SaturatingAdd(int a, int b) {
  int sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // Overflow needs both operands of one sign, so b alone picks the end: INT_MAX + 1 gives INT_MAX.
  return b > 0 ? INT_MAX : INT_MIN;
}

int AddToSavedCount(const std::string& key, int amount) {
  const int value = SaturatingAdd(Prefs::ReadInt(key, 0), amount);
  Prefs::WriteInt(key, value);
  return value;
}

}  // namespace rr
