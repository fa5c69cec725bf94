#pragma once
// How the running race ended, as the driver sees it on screen: the results of a win or a loss,
// or the stunt map's time-out.
#include <optional>
#include <string>

namespace rr {

// "won", "lost" or "time up" once the running race scene shows its results; nothing while the
// race goes on or outside a race.
std::optional<std::string> RaceOutcome();

// Which race is running, for the driver's lines: "theme 0 level 3" or "stunt map level 3".
std::string RaceName();
// The figures of a race that has ended: its clock, the coins it collected and the wallet.
std::string RaceFigures();

}  // namespace rr
