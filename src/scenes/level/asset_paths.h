#pragma once
// Where the game's data files are. The game looks, in this order, in `assets` beside the
// executable (a build folder links it there), in `../assets` from it (a build folder inside the
// source tree), and in `../share/rigrally/assets` (an installed game). The first folder that
// holds `levels/` wins.
#include <string>

namespace rr {

// The assets folder; when none is found, the installed game's place beside the executable (so
// the log lines of whoever misses a file name a real place).
const std::string& AssetsDir();
// Replaces the folder the game uses (tests); an empty text goes back to the search.
void SetAssetsDir(std::string dir);

// Empty when the assets folder holds every theme's levels; otherwise one line that says what is
// missing and where the game looked. A game without them has nothing to play.
std::string MissingAssets();

}  // namespace rr
