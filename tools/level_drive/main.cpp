// Drives every level of every theme with the built-in driver and prints a table of finishing
// times: the driver's and each opponent's. Exit status 1 when a truck misses a finish. The
// driver's truck is the best kind among the level's opponents (what a player who won the levels
// before could have bought), or truck N for every level.
//
// --campaign plays the levels in order as a player would from a fresh start instead: the truck
// owned at each level, bought with the coins the races before paid. It prints the wallet, the
// times and the driver's margin over the best opponent per level, and with --plot FILE draws
// the margins as a PNG. Exit status 1 when a level of the campaign is lost.
//
//   level_drive [--truck N] [--theme T [--level L]] [--trace]
//   level_drive --campaign [--seed N] [--plot FILE]
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/level_drive.h"
#include "platform/render/png_file.h"
#include "scenes/garage_data.h"
#include "scenes/scene_builders.h"

namespace {

std::string Seconds(float t) {
  if (t < 0) return "  DNF";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%5.1f", t);
  return buf;
}

// Margins per level as bars, one colour per theme, with a gap between themes; a line every
// 2 s, the zero line darker. Bars below it (a level lost) are red.
bool PlotMargins(const std::vector<rr::CampaignRace>& races, const std::string& path) {
  constexpr int kWidth = 1040, kHeight = 400, kBar = 24, kGap = 6, kThemeGap = 24, kLeft = 30;
  constexpr float kSecondsUp = 14, kSecondsDown = 4;
  const int zero = static_cast<int>(kHeight * kSecondsUp / (kSecondsUp + kSecondsDown));
  const float pixelsPerSecond = zero / kSecondsUp;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kWidth * kHeight * 4), 255);
  auto fill = [&](int x0, int y0, int x1, int y1, std::array<std::uint8_t, 3> c) {
    for (int y = std::max(0, y0); y < std::min(kHeight, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(kWidth, x1); ++x) {
        auto* p = &rgba[static_cast<std::size_t>((y * kWidth + x) * 4)];
        p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
      }
  };
  for (float s = -kSecondsDown; s <= kSecondsUp; s += 2) {
    const int y = zero - static_cast<int>(s * pixelsPerSecond);
    fill(0, y, kWidth, y + 1, {220, 220, 220});
  }
  const std::array<std::array<std::uint8_t, 3>, 4> themeColours{
      {{70, 130, 70}, {150, 90, 60}, {60, 110, 170}, {130, 80, 160}}};
  int x = kLeft, lastTheme = 0;
  for (const rr::CampaignRace& race : races) {
    if (race.drive.theme != lastTheme) x += kThemeGap;
    lastTheme = race.drive.theme;
    const float margin = race.drive.Margin();
    const int top = zero - static_cast<int>(std::max(margin, 0.0f) * pixelsPerSecond);
    const int bottom = zero - static_cast<int>(std::min(margin, 0.0f) * pixelsPerSecond);
    fill(x, top, x + kBar, std::max(bottom, top + 1),
         margin > 0 ? themeColours[static_cast<std::size_t>(race.drive.theme & 3)]
                    : std::array<std::uint8_t, 3>{200, 40, 40});
    x += kBar + kGap;
  }
  fill(0, zero, kWidth, zero + 2, {60, 60, 60});
  std::string error;
  return rr::WritePng(path, kWidth, kHeight, rgba, error);
}

int Campaign(unsigned seed, const std::string& plot) {
  std::printf(
      "| theme | level | truck | wallet before | wallet after | driver s | best opponent s "
      "| margin s |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  bool allWon = true;
  const auto races = rr::DriveCampaign(seed, [&](const rr::CampaignRace& r) {
    std::printf("| %d | %d | %s | %d | %d | %s | %s | %+.1f |\n", r.drive.theme, r.drive.level,
                rr::kGarageTrucks[static_cast<std::size_t>(r.truck)].name, r.walletBefore,
                r.walletAfter, Seconds(r.drive.playerTime).c_str(),
                Seconds(r.drive.BestOpponent()).c_str(), r.drive.Margin());
    if (r.bought >= 0)
      std::printf("| | | bought %s for %d | | %d | | | |\n",
                  rr::kGarageTrucks[static_cast<std::size_t>(r.bought)].name,
                  rr::kGarageTrucks[static_cast<std::size_t>(r.bought)].price,
                  r.walletAfter - rr::kGarageTrucks[static_cast<std::size_t>(r.bought)].price);
    std::fflush(stdout);
    allWon = allWon && r.won;
  });
  if (!plot.empty() && !PlotMargins(races, plot)) {
    std::fprintf(stderr, "level_drive: cannot write %s\n", plot.c_str());
    return 1;
  }
  return allWon ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int truck = -1, onlyTheme = -1, onlyLevel = -1;
  bool trace = false, campaign = false;
  unsigned seed = 1;
  std::string plot;
  for (int i = 1; i < argc; i += 2) {
    if (!std::strcmp(argv[i], "--trace") || !std::strcmp(argv[i], "--campaign")) {
      (argv[i][2] == 't' ? trace : campaign) = true;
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
    else if (!std::strcmp(argv[i], "--seed"))
      seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    else if (!std::strcmp(argv[i], "--plot"))
      plot = argv[i + 1];
    else {
      std::fprintf(stderr,
                   "usage: %s [--truck N] [--theme T [--level L]] [--trace]\n"
                   "       %s --campaign [--seed N] [--plot FILE]\n",
                   argv[0], argv[0]);
      return 2;
    }
  }
  if (campaign) return Campaign(seed, plot);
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
