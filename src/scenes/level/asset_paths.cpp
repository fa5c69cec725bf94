/*
 * Finds the data folder by probing places near the running executable for a levels folder, and
 * lets an override take precedence over what was found.
 */
#include "scenes/level/asset_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <optional>

#ifndef RR_SOURCE_ASSETS_DIR
#define RR_SOURCE_ASSETS_DIR "assets"
#endif

namespace rr {
namespace {

std::optional<std::string>& Override() {
  static std::optional<std::string> dir;
  return dir;
}

bool HasLevels(const std::string& dir) {
  struct stat st {};
  return ::stat((dir + "/levels").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExecutableDir() {
  std::array<char, 4096> buf{};
  // readlink adds no terminator, so the path is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  std::string path(buf.data(), static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string Search() {
  const std::string exe = ExecutableDir();
  if (!exe.empty()) {
    for (const char* rel : {"/assets", "/../assets", "/../share/rigrally/assets"})
      if (HasLevels(exe + rel)) return exe + rel;
  }
  return RR_SOURCE_ASSETS_DIR;
}

}  // namespace

const std::string& AssetsDir() {
  // Searched once, at the first call, even under an override; clearing the override returns to
  // this result.
  static const std::string found = Search();
  // An override is returned by reference, so SetAssetsDir changes or ends it.
  return Override() ? *Override() : found;
}

void SetAssetsDir(std::string dir) {
  if (dir.empty()) {
    Override().reset();
  } else {
    Override() = std::move(dir);
  }
}

}  // namespace rr
