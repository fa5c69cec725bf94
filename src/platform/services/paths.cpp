/*
 * Picks the save directory from the environment first and the password database second, and only
 * builds the path text.
 */
#include "platform/services/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace rr {
namespace {

constexpr const char* kAppDir = "rigrally";

bool IsAbsolute(const char* p) {
  return p != nullptr && p[0] == '/';
}

// Trailing slashes go first: "/data//" with "x" gives "/data/x", while a lone "/" gives "/x".
std::string Join(std::string dir, const std::string& rest) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir != "/") dir += '/';
  return dir + rest;
}

std::string HomeDir() {
  if (const char* home = std::getenv("HOME"); IsAbsolute(home)) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no limit to report, hence the fallback size.
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      IsAbsolute(found->pw_dir)) {
    // pw_dir points into buf, so it must be copied out before returning.
    return found->pw_dir;
  }
  return {};
}

}  // namespace

std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); IsAbsolute(xdg)) {
    return Join(xdg, kAppDir);
  }
  const std::string home = HomeDir();
  if (home.empty()) return {};
  return Join(home, std::string(".local/share/") + kAppDir);
}

}  // namespace rr
