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
// --drivers plays the campaign with the expert (the built-in driver) and then races every level
// with the truck the campaign had there with the two other drivers too, the novice and hold-up
// (see AutoplayDriver): one table per driver and a summary of the levels each won per theme.
// With --plot FILE the plot shows the three drivers' margins side by side.
//
//   level_drive [--truck N] [--theme T [--level L]] [--driver expert|novice|hold-up] [--trace]
//   level_drive --campaign [--seed N] [--plot FILE]
//   level_drive --drivers [--seed N] [--plot FILE]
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
// 2 s, the zero line darker. Bars below it (a level lost) are red. With several drivers, each
// level gets one bar per driver side by side, the later drivers' paler.
bool PlotMargins(const std::vector<std::vector<rr::LevelDrive>>& drivers, const std::string& path) {
  constexpr int kWidth = 1040, kHeight = 400, kGap = 6, kThemeGap = 24, kLeft = 30;
  const int series = static_cast<int>(std::max<std::size_t>(drivers.size(), 1));
  const int bar = std::max(24 / series, 6);
  constexpr float kSecondsUp = 14, kSecondsDown = 12;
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
  auto pale = [](std::array<std::uint8_t, 3> c, int step) {
    for (auto& v : c) v = static_cast<std::uint8_t>(v + (255 - v) * step / 4);
    return c;
  };
  const std::size_t levels = drivers.empty() ? 0 : drivers[0].size();
  int x = kLeft, lastTheme = 0;
  for (std::size_t i = 0; i < levels; ++i) {
    const int theme = drivers[0][i].theme;
    if (theme != lastTheme) x += kThemeGap;
    lastTheme = theme;
    for (int d = 0; d < series; ++d) {
      const rr::LevelDrive& drive = drivers[static_cast<std::size_t>(d)][i];
      const float margin = std::clamp(drive.Margin(), -kSecondsDown, kSecondsUp);
      const int top = zero - static_cast<int>(std::max(margin, 0.0f) * pixelsPerSecond);
      const int bottom = zero - static_cast<int>(std::min(margin, 0.0f) * pixelsPerSecond);
      fill(x, top, x + bar, std::max(bottom, top + 1),
           margin > 0 ? pale(themeColours[static_cast<std::size_t>(theme & 3)], d)
                      : pale({200, 40, 40}, d));
      x += bar;
    }
    x += kGap;
  }
  fill(0, zero, kWidth, zero + 2, {60, 60, 60});
  std::string error;
  return rr::WritePng(path, kWidth, kHeight, rgba, error);
}

std::vector<rr::LevelDrive> DrivesOf(const std::vector<rr::CampaignRace>& races) {
  std::vector<rr::LevelDrive> drives;
  for (const rr::CampaignRace& r : races) drives.push_back(r.drive);
  return drives;
}

int Campaign(unsigned seed, const std::string& plot,
             std::vector<rr::CampaignRace>* played = nullptr) {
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
  if (played) *played = races;
  if (!plot.empty() && !PlotMargins({DrivesOf(races)}, plot)) {
    std::fprintf(stderr, "level_drive: cannot write %s\n", plot.c_str());
    return 1;
  }
  return allWon ? 0 : 1;
}

// The other drivers over the campaign's levels, each with the truck the campaign had there.
int Drivers(unsigned seed, const std::string& plot) {
  std::printf("### expert\n\n");
  std::vector<rr::CampaignRace> races;
  const int campaign = Campaign(seed, "", &races);
  std::vector<std::vector<rr::LevelDrive>> all{DrivesOf(races)};
  for (rr::DriverKind kind : {rr::DriverKind::Novice, rr::DriverKind::HoldUp}) {
    std::printf(
        "\n### %s\n\n| theme | level | truck | driver s | best opponent s | margin s |\n"
        "|---|---|---|---|---|---|\n",
        rr::DriverName(kind));
    std::vector<rr::LevelDrive> drives;
    for (const rr::CampaignRace& r : races) {
      const rr::LevelDrive d = rr::DriveLevel(r.drive.theme, r.drive.level, r.truck, false, kind);
      std::printf("| %d | %d | %s | %s | %s | %+.1f |\n", d.theme, d.level,
                  rr::kGarageTrucks[static_cast<std::size_t>(r.truck)].name,
                  Seconds(d.playerTime).c_str(), Seconds(d.BestOpponent()).c_str(), d.Margin());
      std::fflush(stdout);
      drives.push_back(d);
    }
    all.push_back(drives);
  }
  std::printf(
      "\n| driver | mountains won | castle won | stadium won | city won |\n"
      "|---|---|---|---|---|\n");
  const rr::DriverKind kinds[] = {rr::DriverKind::Expert, rr::DriverKind::Novice,
                                  rr::DriverKind::HoldUp};
  for (std::size_t d = 0; d < all.size(); ++d) {
    int won[4] = {}, raced[4] = {};
    for (const rr::LevelDrive& drive : all[d]) {
      ++raced[drive.theme & 3];
      won[drive.theme & 3] += drive.Margin() > 0 ? 1 : 0;
    }
    std::printf("| %s | %d of %d | %d of %d | %d of %d | %d of %d |\n", rr::DriverName(kinds[d]),
                won[0], raced[0], won[1], raced[1], won[2], raced[2], won[3], raced[3]);
  }
  if (!plot.empty() && !PlotMargins(all, plot)) {
    std::fprintf(stderr, "level_drive: cannot write %s\n", plot.c_str());
    return 1;
  }
  return campaign;
}

}  // namespace

int main(int argc, char** argv) {
  int truck = -1, onlyTheme = -1, onlyLevel = -1;
  bool trace = false, campaign = false, drivers = false;
  rr::DriverKind kind = rr::DriverKind::Expert;
  unsigned seed = 1;
  std::string plot;
  for (int i = 1; i < argc; i += 2) {
    if (!std::strcmp(argv[i], "--trace") || !std::strcmp(argv[i], "--campaign") ||
        !std::strcmp(argv[i], "--drivers")) {
      (argv[i][2] == 't' ? trace : argv[i][2] == 'c' ? campaign : drivers) = true;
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
    else if (!std::strcmp(argv[i], "--driver") &&
             (!std::strcmp(argv[i + 1], "expert") || !std::strcmp(argv[i + 1], "novice") ||
              !std::strcmp(argv[i + 1], "hold-up")))
      kind = argv[i + 1][0] == 'e'   ? rr::DriverKind::Expert
             : argv[i + 1][0] == 'n' ? rr::DriverKind::Novice
                                     : rr::DriverKind::HoldUp;
    else {
      std::fprintf(stderr,
                   "usage: %s [--truck N] [--theme T [--level L]] "
                   "[--driver expert|novice|hold-up] [--trace]\n"
                   "       %s --campaign [--seed N] [--plot FILE]\n"
                   "       %s --drivers [--seed N] [--plot FILE]\n",
                   argv[0], argv[0], argv[0]);
      return 2;
    }
  }
  if (campaign) return Campaign(seed, plot);
  if (drivers) return Drivers(seed, plot);
  std::printf("| theme | level | length m | limit s | truck | driver s | opponents s |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  bool allFinished = true;
  for (int theme = 0; theme < 4; ++theme) {
    if (onlyTheme >= 0 && theme != onlyTheme) continue;
    for (int level = 0; level < rr::LevelCount(theme); ++level) {
      if (onlyLevel >= 0 && level != onlyLevel) continue;
      const int truckKind = truck >= 0 ? truck : rr::MatchingTruck(theme, level);
      const rr::LevelDrive d = rr::DriveLevel(theme, level, truckKind, trace, kind);
      std::string opponents;
      for (float t : d.opponentTimes) opponents += (opponents.empty() ? "" : ", ") + Seconds(t);
      std::printf("| %d | %d | %.0f | %.0f | %d | %s | %s |\n", theme, level, d.length, d.limit,
                  truckKind, Seconds(d.playerTime).c_str(), opponents.c_str());
      std::fflush(stdout);
      allFinished = allFinished && d.AllFinished();
    }
  }
  return allFinished ? 0 : 1;
}
