// The window loop's pacing on a simulated clock: frames of a given cost and swaps that do or do
// not wait for a 60 Hz display, the frame-rate cap and what the loop then runs at.
#include "app/frame_pacer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace rr {
namespace {

using Clock = FramePacer::Clock;
using Ms = std::chrono::duration<double, std::milli>;

struct Display {
  bool vsyncOn;    // the swap interval as set
  bool swapWaits;  // whether the swap really waits for the next refresh
  int hz;          // the display's refresh rate
  double workMs;   // a frame's cost up to its swap
  double swapMs;   // a swap that does not wait: its own cost (a copy, a software draw)
  int cap;         // the frame rate the game asks for
};

// Frames a second from the second to the tenth second of simulated time, each frame started
// when the pacer says (with vsync on, the first frames run unpaced to see what the swap does).
double FramesPerSecond(const Display& d) {
  FramePacer pacer;
  pacer.SetVsync(d.vsyncOn);
  pacer.SetDisplayRate(d.hz);
  const Clock::time_point t0{};
  Clock::time_point now = t0;
  const auto period = std::chrono::duration_cast<Clock::duration>(Ms(1000.0 / d.hz));
  int frames = 0;
  Clock::time_point counted{};
  while (Ms(now - t0).count() < 10000) {
    const Clock::time_point began = now;
    const Clock::time_point swapped =
        began + std::chrono::duration_cast<Clock::duration>(Ms(d.workMs));
    Clock::time_point presented =
        swapped + std::chrono::duration_cast<Clock::duration>(Ms(d.swapMs));
    if (d.swapWaits) {  // to the next refresh after the picture was handed over
      const auto refreshes = (presented - t0) / period + 1;
      presented = t0 + refreshes * period;
    }
    now = std::max(presented, pacer.NextStart(began, swapped, presented, d.cap));
    if (Ms(began - t0).count() < 1000) {
      counted = now;
    } else {
      ++frames;
    }
  }
  return frames / (Ms(now - counted).count() / 1000);
}

TEST(FramePacer, HoldsTheCapWheneverTheSwapDoesNotWait) {
  const struct {
    const char* what;
    Display display;
    double fps;
  } cases[] = {
      {"vsync off, a cheap frame", {false, false, 60, 1, 0.3, 60}, 60},
      {"vsync on but ignored (a virtual display)", {true, false, 60, 1, 0.3, 60}, 60},
      {"vsync on but ignored, a software rasteriser drawing in the swap",
       {true, false, 60, 2, 9, 60},
       60},
      {"vsync off, a cap below the display's rate", {false, false, 60, 1, 0.3, 30}, 30},
      {"vsync off, no cap: the display's rate", {false, false, 75, 1, 0.3, -1}, 75},
      {"vsync on and working: the display paces", {true, true, 60, 2, 0.3, 60}, 60},
      {"vsync on and working on a fast display: not held to the cap",
       {true, true, 144, 2, 0.3, 60},
       144},
      {"a frame slower than the cap runs as fast as it can", {false, false, 60, 25, 0.3, 60}, 39.5},
  };
  for (const auto& c : cases) EXPECT_NEAR(FramesPerSecond(c.display), c.fps, 0.6) << c.what;
}

TEST(FramePacer, AStallIsNotCaughtUpWithABurst) {
  FramePacer pacer;
  pacer.SetVsync(false);
  pacer.SetDisplayRate(60);
  const auto ms = [](double v) { return std::chrono::duration_cast<Clock::duration>(Ms(v)); };
  Clock::time_point now{};
  for (int i = 0; i < 10; ++i) now = pacer.NextStart(now, now + ms(1), now + ms(1), 60);
  // One frame of half a second (a scene build), then cheap ones: only one frame may start at
  // once, the ones after it are paced again.
  Clock::time_point began = now;
  now = pacer.NextStart(began, began + ms(500), began + ms(500), 60);
  EXPECT_EQ(now, began + ms(500));
  began = now;
  now = pacer.NextStart(began, began + ms(1), began + ms(1), 60);
  EXPECT_NEAR(Ms(now - began).count(), 1000.0 / 60, 0.01);
}

}  // namespace
}  // namespace rr
