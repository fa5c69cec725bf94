/*
 * Collects the inspection times later than the run's end, sorts them and words them as one
 * warning.
 */
#include "app/readouts_past_end.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace rr {
namespace {

std::string FormatSeconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", s);
  return text;
}

}  // namespace

std::string ReadoutsPastEndWarning(const Options& o) {
  if (!o.seconds) return "";
  std::vector<double> late;
  // The small slack keeps an inspection at exactly the end of the run from counting as late.
  for (double t : o.inspectAt)
    if (t > *o.seconds + 1e-9) late.push_back(t);
  if (late.empty()) return "";
  std::sort(late.begin(), late.end());
  std::string times;
  // Late times 5, 7 and 9 read "5, 7 and 9"; two read "5 and 7".
  for (std::size_t k = 0; k < late.size(); ++k)
    times += (k == 0 ? "" : k + 1 == late.size() ? " and " : ", ") + FormatSeconds(late[k]);
  return "rigrally: warning: --inspect-at " + times + (late.size() == 1 ? " is" : " are") +
         " past the end of the run (--seconds " + FormatSeconds(*o.seconds) +
         ") and will not print";
}

}  // namespace rr
