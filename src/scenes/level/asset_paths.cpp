/*
 * Finds the folder that holds the game's levels and tells what is missing from it. The search
 * starts at the running executable's own folder and its result is kept for the life of the
 * process; a folder set by SetAssetsDir takes precedence over it until it is cleared.
 */
#include "scenes/level/asset_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <optional>

namespace rr {
namespace {

constexpr const char* kPlaces[] = {"/assets", "/../assets", "/../share/rigrally/assets"};
// Every theme's folder (see ThemeFolder), the stunt arena's included.
constexpr const char* kThemeFolders[] = {"mountain", "castle", "stadium", "city", "stunt"};

std::optional<std::string>& Override() {
  static std::optional<std::string> dir;
  return dir;
}

// stat follows symbolic links, so a linked folder counts as well.
bool IsDir(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasLevels(const std::string& dir) {
  return IsDir(dir + "/levels");
}

std::string ExecutableDir() {
  std::array<char, 4096> buf{};
  // readlink writes no closing zero, so the path is built from the returned length. On failure the
  // folder is ".", the working directory.
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return ".";
  std::string path(buf.data(), static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string Search() {
  const std::string exe = ExecutableDir();
  for (const char* rel : kPlaces)
    if (HasLevels(exe + rel)) return exe + rel;
  return exe + kPlaces[2];
}

}  // namespace

const std::string& AssetsDir() {
  // The search runs once, even while an override is set. With an override the returned reference
  // is to the override's own text, which the next SetAssetsDir changes.
  static const std::string found = Search();
  return Override() ? *Override() : found;
}

void SetAssetsDir(std::string dir) {
  if (dir.empty()) {
    Override().reset();
  } else {
    Override() = std::move(dir);
  }
}

std::string MissingAssets() {
  const std::string& dir = AssetsDir();
  if (!HasLevels(dir)) {
    if (Override()) return "the game's data is missing: no levels folder in " + dir;
    const std::string exe = ExecutableDir();
    return "the game's data is missing: no levels folder in " + exe + "/assets, " + exe +
           "/../assets or " + exe + "/../share/rigrally/assets";
  }
  for (const char* theme : kThemeFolders)
    if (!IsDir(dir + "/levels/" + theme))
      return "the game's data is incomplete: " + dir + "/levels/" + theme + " is missing";
  return {};
}

}  // namespace rr
