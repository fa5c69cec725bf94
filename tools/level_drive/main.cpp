// Drives every level of every theme with the built-in driver and prints a table of finishing
// times: the driver's and each opponent's. Exit status 1 when a truck misses a finish. The
// driver's truck is the best kind among the level's opponents (what a player who won the levels
// before could have bought), or truck N for every level.
//
//   level_drive [--truck N] [--theme T [--level L]] [--trace]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/level_drive.h"
#include "scenes/scene_builders.h"

namespace {

std::string Seconds(float t) {
  if (t < 0) return "  DNF";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%5.1f", t);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  int truck = -1, onlyTheme = -1, onlyLevel = -1;
  bool trace = false;
  for (int i = 1; i < argc; i += 2) {
    if (!std::strcmp(argv[i], "--trace")) {
      trace = true;
      --i;
    } else if (i + 1 >= argc) {
      std::fprintf(stderr, "%s: %s needs a value\n", argv[0], argv[i]);
      return 2;
    } else if (!std::strcmp(argv[i], "--truck"))
      truck = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--theme"))
      onlyTheme = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--level"))
      onlyLevel = std::atoi(argv[i + 1]);
    else {
      std::fprintf(stderr, "usage: %s [--truck N] [--theme T [--level L]] [--trace]\n", argv[0]);
      return 2;
    }
  }
  std::printf("| theme | level | length m | limit s | truck | driver s | opponents s |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  bool allFinished = true;
  for (int theme = 0; theme < 4; ++theme) {
    if (onlyTheme >= 0 && theme != onlyTheme) continue;
    for (int level = 0; level < rr::LevelCount(theme); ++level) {
      if (onlyLevel >= 0 && level != onlyLevel) continue;
      const int kind = truck >= 0 ? truck : rr::MatchingTruck(theme, level);
      const rr::LevelDrive d = rr::DriveLevel(theme, level, kind, trace);
      std::string opponents;
      for (float t : d.opponentTimes) opponents += (opponents.empty() ? "" : ", ") + Seconds(t);
      std::printf("| %d | %d | %.0f | %.0f | %d | %s | %s |\n", theme, level, d.length, d.limit,
                  kind, Seconds(d.playerTime).c_str(), opponents.c_str());
      std::fflush(stdout);
      allFinished = allFinished && d.AllFinished();
    }
  }
  return allFinished ? 0 : 1;
}
