#pragma once
#include <string>

namespace rr {

// Where the game keeps its saved data: $XDG_DATA_HOME/rigrally when XDG_DATA_HOME is set to an
// absolute path, else $HOME/.local/share/rigrally (HOME from the password database when unset).
// Empty when no home directory can be found at all. Does not create anything.
std::string DefaultDataDir();

}  // namespace rr
