#pragma once
// The include rules of the source tree, checked file by file:
//   - layers point down only: program (src/app, src/main.cpp) -> scenes (src/scenes) -> game
//     (src/race, src/menus, src/ads over src/core) -> engine (src/platform);
//   - only src/platform includes third-party headers (anything in angle brackets that is not
//     the C++ or C standard library or a POSIX header, and any quoted header outside src/);
//   - the engine's internal headers (src/platform/internal/) serve the engine and the program
//     only.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace rr::test {

struct IncludeFault {
  std::string file;  // relative to the source root
  int line = 0;
  std::string include;
  std::string why;
};

namespace layer_rules {

namespace fs = std::filesystem;

// Rank of a file by its first folder under the source root; empty for a folder in no layer.
inline std::optional<int> LayerRank(const fs::path& relative) {
  const auto first = relative.begin();
  if (first == relative.end()) return std::nullopt;
  if (std::next(first) == relative.end()) return 4;  // src/main.cpp
  const std::string folder = first->string();
  if (folder == "platform") return 0;
  if (folder == "core") return 1;
  if (folder == "race" || folder == "menus" || folder == "ads") return 2;
  if (folder == "scenes") return 3;
  if (folder == "app") return 4;
  return std::nullopt;
}

inline const char* LayerName(int rank) {
  static const char* const names[] = {"engine", "game core", "game", "scenes", "program"};
  return names[rank];
}

inline bool IsSystemHeader(const std::string& name) {
  // The C++ library and its C headers (<vector>, <cstdio>) have no extension.
  if (name.find('.') == std::string::npos) return true;
  static const char* const cHeaders[] = {
      "assert.h", "complex.h", "ctype.h",   "errno.h",    "fenv.h",   "float.h",   "inttypes.h",
      "limits.h", "locale.h",  "math.h",    "setjmp.h",   "signal.h", "stdarg.h",  "stdbool.h",
      "stddef.h", "stdint.h",  "stdio.h",   "stdlib.h",   "string.h", "time.h",    "wchar.h",
      "wctype.h", "unistd.h",  "fcntl.h",   "spawn.h",    "poll.h",   "pthread.h", "dirent.h",
      "dlfcn.h",  "sched.h",   "termios.h", "pwd.h",      "grp.h",    "strings.h", "libgen.h",
      "glob.h",   "fnmatch.h", "netdb.h",   "semaphore.h"};
  if (std::find(std::begin(cHeaders), std::end(cHeaders), name) != std::end(cHeaders)) return true;
  for (const char* dir : {"sys/", "netinet/", "arpa/", "linux/"})
    if (name.rfind(dir, 0) == 0) return true;
  return false;
}

inline bool IsSourceFile(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".inl";
}

// The path below root, or empty when `p` is not inside root.
inline std::optional<fs::path> Below(const fs::path& root, const fs::path& p) {
  const fs::path rel = fs::weakly_canonical(p).lexically_relative(fs::weakly_canonical(root));
  if (rel.empty() || *rel.begin() == "..") return std::nullopt;
  return rel;
}

}  // namespace layer_rules

// Every include in `srcRoot` (the project's src/ folder) that breaks a rule.
inline std::vector<IncludeFault> FindIncludeFaults(const std::filesystem::path& srcRoot) {
  namespace fs = std::filesystem;
  using namespace layer_rules;
  static const std::regex includeLine(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<IncludeFault> faults;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(srcRoot))
    if (entry.is_regular_file() && IsSourceFile(entry.path())) files.push_back(entry.path());
  std::sort(files.begin(), files.end());

  for (const fs::path& file : files) {
    const fs::path relative = file.lexically_relative(srcRoot);
    const std::optional<int> rank = LayerRank(relative);
    if (!rank) {
      faults.push_back({relative.string(), 0, "", "the folder is in no layer"});
      continue;
    }
    const bool inEngine = *rank == 0;
    const std::string top = relative.begin()->string();
    std::ifstream in(file);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      std::smatch m;
      if (!std::regex_search(line, m, includeLine)) continue;
      const bool angled = m[1] == "<";
      const std::string name = m[2];
      auto fault = [&](std::string why) {
        faults.push_back({relative.string(), number, name, std::move(why)});
      };

      std::optional<fs::path> target;
      if (!angled && fs::exists(file.parent_path() / name)) {
        target = Below(srcRoot, file.parent_path() / name);
        if (!target) {
          fault("reaches outside the source tree");
          continue;
        }
      } else if (fs::exists(srcRoot / name)) {
        target = Below(srcRoot, srcRoot / name);
      }
      if (!target) {
        if (angled && IsSystemHeader(name)) continue;
        if (!inEngine) fault("third-party header outside src/platform");
        continue;
      }
      const std::optional<int> targetRank = LayerRank(*target);
      if (!targetRank) {
        fault("includes a folder that is in no layer");
      } else if (*targetRank > *rank) {
        fault(std::string("the ") + LayerName(*rank) + " layer includes the " +
              LayerName(*targetRank) + " layer above it");
      }
      const bool internal = target->string().rfind("platform/internal/", 0) == 0;
      if (internal && top != "platform" && top != "app")
        fault("engine-internal header outside src/platform and src/app");
    }
  }
  return faults;
}

}  // namespace rr::test
