#pragma once
// Paces the window loop to the frame rate the game asks for (Platform::FrameRateCap) whenever
// the buffer swap does not: vsync switched off, or switched on but not blocking (a virtual
// display, a driver that ignores the swap interval, a hidden window). With vsync working the
// display sets the pace and nothing waits here.
#include <chrono>
#include <deque>

namespace rr {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // Whether the swap interval is set to wait for the display, and the display's refresh rate
  // (0 or less: unknown, taken as 60).
  void SetVsync(bool on);
  void SetDisplayRate(int hz);

  // After a frame has been presented: the moment the next frame may start. `began` is the
  // frame's start, `swapped` and `presented` the start and end of its buffer swap; `cap` is the
  // frame rate the game asks for (0 or less: the display's). A frame that ran late starts the next
  // at once, and at most one frame's worth of lateness is caught up, so the rate averages out at
  // the cap without bursts after a stall.
  Clock::time_point NextStart(Clock::time_point began, Clock::time_point swapped,
                              Clock::time_point presented, int cap);

  // The swap has been seen waiting for the display (vsync on and working). With vsync on, the
  // first frames (and those after a change of the settings) run unpaced to find out: frames
  // that wait take a display period from their start to their present, and their swap a good
  // share of it. A swap that does not wait only hands the picture over, quickly; a slow
  // software rasteriser draws in the swap but still finishes frames faster than the display.
  // Once paced, frames start at the pacer's moments and say nothing more about the swap.
  bool swapPaces() const { return mode_ == Mode::kSwapPaces; }

 private:
  double DisplayPeriod() const;
  // After a change of the swap's settings: what was seen of it is forgotten.
  void Restart();
  bool SwapWaited() const;

  enum class Mode { kProbing, kSwapPaces, kPacing };
  Mode mode_ = Mode::kPacing;
  bool vsync_ = false;
  int displayHz_ = 0;
  // The last frames' swap times and times from their start to their present, in seconds.
  std::deque<double> swaps_, frames_;
  Clock::time_point next_{};
  bool started_ = false;
};

}  // namespace rr
