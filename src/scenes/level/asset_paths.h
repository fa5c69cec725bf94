#pragma once
// Where the game's data files are. The game looks, in this order, in `assets` beside the
// executable, in `../assets` from it (a build folder inside the source tree), in
// `../share/rigrally/assets` (an installed game), and last in the source tree it was built
// from. The first folder that holds `levels/` wins.
#include <string>

namespace rr {

// The assets folder, or the source tree's when none is found (so its files name a real place
// in the log lines of whoever misses them).
const std::string& AssetsDir();
// Replaces the folder the game uses (tests); an empty text goes back to the search.
void SetAssetsDir(std::string dir);

}  // namespace rr
