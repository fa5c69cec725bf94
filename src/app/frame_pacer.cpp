#include "app/frame_pacer.h"

#include <algorithm>
#include <vector>

namespace rr {
namespace {

// Frames looked at to tell whether the swap waits: enough to ride over a few slow ones.
constexpr std::size_t kWindow = 24;
// A swap that waits takes what the frame left of the display period: with vsync working most of
// it; a swap that does not wait takes a copy's time, even for a slow frame.
constexpr double kWaitingShare = 0.35;
// A frame that took less than a display period from its start to its present did not wait for
// the display, whatever its swap took.
constexpr double kDisplayShare = 0.9;

double Median(const std::deque<double>& values) {
  std::vector<double> sorted(values.begin(), values.end());
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  return sorted[sorted.size() / 2];
}

void Keep(std::deque<double>& values, double v) {
  values.push_back(v);
  if (values.size() > kWindow) values.pop_front();
}

}  // namespace

void FramePacer::Restart() {
  swaps_.clear();
  frames_.clear();
  mode_ = vsync_ ? Mode::kProbing : Mode::kPacing;
}

void FramePacer::SetVsync(bool on) {
  if (on == vsync_) return;
  vsync_ = on;
  Restart();
}

void FramePacer::SetDisplayRate(int hz) {
  if (hz == displayHz_) return;
  displayHz_ = hz;
  Restart();
}

double FramePacer::DisplayPeriod() const {
  return 1.0 / (displayHz_ > 0 ? displayHz_ : 60);
}

bool FramePacer::SwapWaited() const {
  return Median(swaps_) >= kWaitingShare * DisplayPeriod() &&
         Median(frames_) >= kDisplayShare * DisplayPeriod();
}

FramePacer::Clock::time_point FramePacer::NextStart(Clock::time_point began,
                                                    Clock::time_point swapped,
                                                    Clock::time_point presented, int cap) {
  using Seconds = std::chrono::duration<double>;
  if (mode_ != Mode::kPacing) {
    Keep(swaps_, Seconds(presented - swapped).count());
    Keep(frames_, Seconds(presented - began).count());
    if (swaps_.size() == kWindow) mode_ = SwapWaited() ? Mode::kSwapPaces : Mode::kPacing;
    if (mode_ != Mode::kPacing) {
      started_ = false;
      return presented;
    }
  }
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(cap > 0 ? 1.0 / cap : DisplayPeriod()));
  if (!started_) {
    started_ = true;
    next_ = began;
  }
  next_ += period;
  // Behind by more than a frame (a stall, a slow scene load): no catching up on that.
  if (next_ < presented - period) next_ = presented;
  return std::max(next_, presented);
}

}  // namespace rr
