#pragma once
// Reads level and theme files (assets/levels/<theme>/<level>.json and .../theme.json). A file
// that cannot be used (unreadable, not JSON, a missing key, a wrong type, a number that is not
// finite or out of its range, a list too long) is refused as a whole: the call returns false and
// `error` says which key is wrong and why, in one line, for the caller's log line.
#include <memory>
#include <string>
#include <string_view>

#include "content/track/level_data.h"

namespace rr::level {

// Larger files are refused unread.
constexpr std::size_t kMaxFileBytes = 4u << 20;

bool ReadLevelFile(const std::string& path, Level& out, std::string& error);
bool ParseLevel(std::string_view text, Level& out, std::string& error);

bool ReadThemeFile(const std::string& path, Theme& out, std::string& error);
bool ParseTheme(std::string_view text, Theme& out, std::string& error);

// The same, read once per run and shared (any thread): a file is read again only when its size
// or modification time has changed. Null with `error` set when the file cannot be used.
std::shared_ptr<const Level> ReadLevelFileOnce(const std::string& path, std::string& error);
std::shared_ptr<const Theme> ReadThemeFileOnce(const std::string& path, std::string& error);

// The whole file, or false with a reason (missing, unreadable, a directory, too large).
bool ReadSmallFile(const std::string& path, std::string& text, std::string& error);

}  // namespace rr::level
