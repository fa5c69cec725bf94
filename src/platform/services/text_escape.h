#pragma once
// Text that has to stay on one line of output (an error message, a log line, one entry of a
// listing) whatever bytes it holds.
#include <string>
#include <string_view>

namespace rr {

// Control characters and DEL written as \n, \r, \t or \xNN; every other byte (UTF-8 included)
// as it is.
std::string EscapeControls(std::string_view text);

// As EscapeControls, with a backslash written as \\ as well, so that the text reads back
// unambiguously.
std::string EscapeControlsAndBackslashes(std::string_view text);

}  // namespace rr
