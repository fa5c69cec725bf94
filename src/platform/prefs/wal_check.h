#pragma once
// Looks at a store's WAL file the way SQLite reads it, to tell damage from the ordinary ends of a
// WAL. SQLite replays frames up to the first one whose checksum or salts do not match and
// silently ignores the rest: right for the torn tail of a commit that never finished, but after
// damage in the middle it would show older values as if nothing were wrong.
#include <string>

namespace rr {

// Empty when the WAL at `walPath` (missing, empty, or any WAL SQLite writes) holds nothing that
// SQLite would skip over; otherwise what is wrong, in a few words. A frame that does not match
// counts as damage only when a later transaction was committed after it: with synchronous=FULL
// that one was written only once the damaged frame's commit had reached the disk.
std::string WalDamage(const std::string& walPath);

}  // namespace rr
