#pragma once
// `rigrally prefs ...`: look at and change saved progress from the command line.
#include <ostream>
#include <string>
#include <vector>

namespace rr {

// `args` are the words after "prefs":
//   dump                          every entry as "KEY TYPE VALUE", sorted by key
//   get KEY                       the value, or the default of a known key that is not set
//   set KEY int|float|string VALUE
// Returns 0 on success, 2 for wrong usage or a bad argument (one line on `err`, nothing
// written, nothing created), 1 when the store cannot be opened or written.
int RunPrefsCommand(const std::vector<std::string>& args, const std::string& dataDir,
                    std::ostream& out, std::ostream& err);

}  // namespace rr
