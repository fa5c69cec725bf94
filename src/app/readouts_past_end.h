#pragma once
// The warning for inspections that a run with an end of its own never reaches.
#include <string>

#include "app/command_line.h"

namespace rr {

// One line ("rigrally: warning: --inspect-at ... past the end of the run ..."), or empty when
// every --inspect-at is within --seconds or the run has no --seconds.
std::string ReadoutsPastEndWarning(const Options& options);

}  // namespace rr
