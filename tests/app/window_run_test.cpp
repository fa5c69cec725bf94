// The program's window side: screenshots of headless runs, a window run under a display (a real
// one, or a virtual one through xvfb-run), and the window options' bad values.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/render/png_file.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

using test::RunGameBinary;
using test::TempDir;

struct Png {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::size_t Colours() const {
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4 * 7)
      seen.insert(rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
    return seen.size();
  }
  // Pixels of the boot screen's orange bar.
  std::size_t Orange() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
      n += rgba[i] > 200 && rgba[i + 1] > 120 && rgba[i + 1] < 210 && rgba[i + 2] < 80;
    return n;
  }
};

Png Load(const std::string& path) {
  Png p;
  EXPECT_TRUE(ReadPng(path, p.width, p.height, p.rgba)) << path;
  return p;
}

bool NoGlHere(const test::ProcessResult& run) {
  return run.err.find("no screenshots:") != std::string::npos;
}

TEST(Screenshot, AHeadlessRunSavesTheFrameAtItsMomentAtTheWindowSize) {
  TempDir dir;
  const std::string early = dir / "early.png", late = dir / "late.png";
  auto run =
      RunGameBinary({"--headless", "--data-dir", dir / "data", "--window", "800x600",
                     "--screenshot", late, "--at", "2.5", "--screenshot", early, "--at", "0.1"});
  if (NoGlHere(run)) GTEST_SKIP() << "no GL context for screenshots here: " << run.err;
  ASSERT_EQ(run.status, 0) << run.err;
  const Png a = Load(early), b = Load(late);
  EXPECT_EQ(a.width, 800);
  EXPECT_EQ(a.height, 600);
  EXPECT_GT(b.Colours(), 20u) << "not a blank frame";
  EXPECT_GT(b.Orange(), a.Orange() + 2000) << "the loading bar has grown between the two";
  // The 16:9 picture sits between black bars above and below.
  EXPECT_EQ(b.rgba[0] + b.rgba[1] + b.rgba[2], 0);
  const std::size_t middle = (300 * 800 + 400) * 4;
  EXPECT_GT(b.rgba[middle] + b.rgba[middle + 1] + b.rgba[middle + 2], 0);
}

TEST(Screenshot, AnUnwritablePathFailsTheRunWithOneLine) {
  TempDir dir;
  auto run = RunGameBinary({"--headless", "--data-dir", dir / "data", "--screenshot",
                            dir / "missing/dir/shot.png", "--at", "0.2"});
  if (NoGlHere(run)) GTEST_SKIP() << "no GL context for screenshots here: " << run.err;
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("rigrally: screenshot "), std::string::npos) << run.err;
}

TEST(CommandLine, BadWindowAndScreenshotArgumentsGiveOneLineAndStatusTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"--window", "1280"},
      {"--window", "0x720"},
      {"--window", "99999x720"},
      {"--window", "axb"},
      {"--screenshot"},
      {"--screenshot", "a.png"},
      {"--at", "3"},
      {"--screenshot", "a.png", "--at", "soon"},
      {"--screenshot", "a.png", "--at", "1", "--at", "2"}};
  for (auto args : cases) {
    TempDir dir;
    args.insert(args.begin(), {"--headless", "--data-dir", dir / "data"});
    auto run = RunGameBinary(args);
    EXPECT_EQ(run.status, 2) << args.back();
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "data"));
  }
}

// The window run needs a display: the one we have, or a virtual one through xvfb-run.
std::vector<std::string> WithDisplay(std::vector<std::string> args) {
  const char* display = std::getenv("DISPLAY");
  if (display && *display) return args;
  if (!std::filesystem::exists("/usr/bin/xvfb-run")) return {};
  args.insert(args.begin(), {"-a", "-s", "-screen 0 1280x720x24", RR_BINARY});
  return args;
}

test::ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
  // RunGameBinary starts RR_BINARY; for xvfb-run the game is its first argument instead.
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  return test::RunProgram(argv);
}

TEST(WindowRun, OpensAWindowPlaysTheRaceAndSavesItsFrames) {
  TempDir dir;
  const std::string shot = dir / "race.png";
  auto args = WithDisplay({"--data-dir", dir / "data", "--scene", "2", "--seconds", "2",
                           "--frame-times", "--screenshot", shot, "--at", "1.5"});
  if (args.empty()) GTEST_SKIP() << "no display and no xvfb-run here";
  // A sanitizer build reports libdbus's connection buffer, which SDL keeps for the process.
  const char* lsan = std::getenv("LSAN_OPTIONS");
  const std::string options = std::string(lsan ? lsan : "") + (lsan && *lsan ? ":" : "") +
                              "suppressions=" RR_SOURCE_DIR "/tests/app/lsan_window.supp";
  ::setenv("LSAN_OPTIONS", options.c_str(), 1);
  const char* display = std::getenv("DISPLAY");
  auto run = display && *display ? RunGameBinary(args) : RunProgram("/usr/bin/xvfb-run", args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("no window"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("frame times: "), std::string::npos) << run.err;
  const Png p = Load(shot);
  EXPECT_EQ(p.width, 1280);
  EXPECT_EQ(p.height, 720);
  EXPECT_GT(p.Colours(), 5u);
}

TEST(WindowRun, WithoutADisplayTheGameSaysSoInOneLineAndEndsWithStatusOne) {
  TempDir dir;
  // The child sees no display at all.
  const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  const std::string wayland = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  auto run = RunGameBinary({"--data-dir", dir / "data", "--seconds", "0.5", "--inspect-at", "0.4"});
  if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
  if (!wayland.empty()) ::setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "rigrally: no window: no display (--headless runs without one)\n");
  EXPECT_EQ(run.out, "") << "no game runs unseen";
  EXPECT_FALSE(std::filesystem::exists(dir / "data")) << "nothing was saved";
}

// The sound card here is SDL's file-writing driver: what the device was given can be read back.
TEST(WindowRun, TheMixerIsHeardThroughTheAudioDevice) {
  TempDir dir;
  const std::string raw = dir / "sound.raw";
  auto args = WithDisplay({"--data-dir", dir / "data", "--scene", "2", "--seconds", "3"});
  if (args.empty()) GTEST_SKIP() << "no display and no xvfb-run here";
  const char* lsan = std::getenv("LSAN_OPTIONS");
  const std::string options = std::string(lsan ? lsan : "") + (lsan && *lsan ? ":" : "") +
                              "suppressions=" RR_SOURCE_DIR "/tests/app/lsan_window.supp";
  ::setenv("LSAN_OPTIONS", options.c_str(), 1);
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  const char* display = std::getenv("DISPLAY");
  const auto start = std::chrono::steady_clock::now();
  auto run = display && *display ? RunGameBinary(args) : RunProgram("/usr/bin/xvfb-run", args);
  const double lived =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::unsetenv("SDL_AUDIODRIVER");
  ::unsetenv("SDL_DISKAUDIOFILE");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("no audio device"), std::string::npos) << run.err;

  std::ifstream in(raw, std::ios::binary);
  std::vector<float> samples;
  float s = 0;
  while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
  // Stereo at 48 kHz. The file device writes a buffer and then sleeps for its length, so it
  // plays at most in real time (never more sound than the process lived, however slow the
  // machine) and, on a starved machine, less: the run is three seconds of real time, of which
  // at least a fifth is heard even at five times the quiet figure.
  const double seconds = static_cast<double>(samples.size()) / 2 / 48000;
  EXPECT_GT(seconds, 3.0 / 5);
  EXPECT_LT(seconds, lived + 0.5) << "the device ran ahead of real time";
  float peak = 0;
  for (float v : samples) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.01f) << "the race's music and engine sounds are heard";
  EXPECT_LE(peak, 1.0f);
}

}  // namespace
}  // namespace rr
