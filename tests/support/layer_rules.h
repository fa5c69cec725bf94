#pragma once
// The include rules of the source tree, checked file by file:
//   - layers point down only: program (src/app, src/main.cpp) -> scenes (src/scenes) -> content
//     (src/content) -> game (src/race, src/menus, src/ads over src/core) -> engine
//     (src/platform);
//   - only src/platform includes third-party headers (anything in angle brackets that is not
//     the C++ or C standard library or a POSIX header, and any quoted header outside src/);
//   - the engine's internal headers (src/platform/internal/) serve the engine and the program
//     only;
//   - inside the engine the folders have an order too (EngineFolderRank), and a folder includes
//     only folders below it: internal, services, objects, the facilities, the engine root.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <utility>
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
  if (std::next(first) == relative.end()) return 5;  // src/main.cpp
  const std::string folder = first->string();
  if (folder == "platform") return 0;
  if (folder == "core") return 1;
  if (folder == "race" || folder == "menus" || folder == "ads") return 2;
  if (folder == "content") return 3;
  if (folder == "scenes") return 4;
  if (folder == "app") return 5;
  return std::nullopt;
}

// The engine's folders, bottom up. A folder may include the folders of the groups below its own,
// never one beside it in its group or above it:
//   0 internal      engine-only declarations and the facility states (include no other folder)
//   1 services      time, input, log, paths, random numbers, platform calls, maths
//   2 objects       scene objects, components, scenes, templates, routines
//   3 audio physics prefs ui                             the facilities on the objects alone
//   4 net vehicle camera_rig daily_reward review adsdk   the facilities built on those
//   5 render        draws the scene and the UI from what it is given
//   6 desktop       the desktop backend: window, input, audio device
//   7 web           the web build's backend, on the desktop one
//   8 the engine root (src/platform/engine.h and the files beside it), which runs them all.
// Empty for a folder that has no place in the order.
inline std::optional<int> EngineFolderRank(const fs::path& belowPlatform) {
  if (std::next(belowPlatform.begin()) == belowPlatform.end()) return 8;  // the engine root
  static const std::vector<std::pair<std::string, int>> order = {
      {"internal", 0}, {"services", 1}, {"objects", 2},    {"audio", 3},
      {"physics", 3},  {"prefs", 3},    {"ui", 3},         {"render", 4},
      {"net", 5},      {"vehicle", 5},  {"camera_rig", 5}, {"daily_reward", 5},
      {"review", 5},   {"adsdk", 5},    {"desktop", 6},    {"web", 7}};
  const std::string folder = belowPlatform.begin()->string();
  for (const auto& [name, rank] : order)
    if (name == folder) return rank;
  return std::nullopt;
}

// The engine folder of a path below src/platform ("" for the engine root).
inline std::string EngineFolder(const fs::path& belowPlatform) {
  if (std::next(belowPlatform.begin()) == belowPlatform.end()) return "";
  return belowPlatform.begin()->string();
}

inline std::string EngineFolderName(const fs::path& belowPlatform) {
  const std::string folder = EngineFolder(belowPlatform);
  return folder.empty() ? "the engine root" : "platform/" + folder;
}

// The fault of an include from one engine file to another, if it breaks the engine's order.
inline std::optional<std::string> EngineOrderFault(const fs::path& from, const fs::path& to) {
  const fs::path source = from.lexically_relative("platform");
  const fs::path target = to.lexically_relative("platform");
  if (EngineFolder(source) == EngineFolder(target)) return std::nullopt;
  const std::optional<int> sourceRank = EngineFolderRank(source);
  const std::optional<int> targetRank = EngineFolderRank(target);
  if (!sourceRank || !targetRank) return std::nullopt;  // reported once per file
  if (*targetRank > *sourceRank)
    return EngineFolderName(source) + " includes " + EngineFolderName(target) +
           ", which comes after it in the engine's order";
  if (*targetRank == *sourceRank)
    return EngineFolderName(source) + " includes " + EngineFolderName(target) +
           " beside it in the engine's order";
  return std::nullopt;
}

inline const char* LayerName(int rank) {
  static const char* const names[] = {"engine",  "game core", "game",
                                      "content", "scenes",    "program"};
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
    if (inEngine && !EngineFolderRank(relative.lexically_relative("platform"))) {
      faults.push_back({relative.string(), 0, "", "the engine folder has no place in its order"});
      continue;
    }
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
      if (inEngine && *targetRank == 0)
        if (std::optional<std::string> why = EngineOrderFault(relative, *target))
          fault(std::move(*why));
      const bool internal = target->string().rfind("platform/internal/", 0) == 0;
      if (internal && top != "platform" && top != "app")
        fault("engine-internal header outside src/platform and src/app");
    }
  }
  return faults;
}

}  // namespace rr::test
