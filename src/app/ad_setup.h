#pragma once
// The simulated ad network and the house-ads server, as the command line sets them: the same for
// the desktop program and the browser page.
#include "app/command_line.h"

namespace rr {

void ConfigureAds(const Options& options);

}  // namespace rr
