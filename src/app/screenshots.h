#pragma once
// `--screenshot FILE --at S`: the frame that reaches S is drawn into an off-screen framebuffer
// as well and saved as a PNG. Headless runs get a hidden GL context only for this.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rr {

class DesktopWindow;
struct Options;

class Screenshots {
 public:
  explicit Screenshots(const Options& options);
  ~Screenshots();
  bool empty() const { return pending_.empty() && !window_; }

  // Headless: opens the hidden context the pictures are drawn with. False (and one line on
  // stderr) when there is none; the run then goes on without pictures.
  bool OpenHiddenContext(int width, int height);
  // After a frame has been rendered: takes the pictures that are due, with the run's window or
  // the hidden context (which also keeps the particles moving).
  void AfterFrame(DesktopWindow* window);
  // Some picture could not be taken or written.
  bool failed() const { return failed_; }

 private:
  std::vector<std::pair<std::string, double>> pending_;
  std::unique_ptr<DesktopWindow> window_;
  bool failed_ = false;
};

// Frame-time summary of a window run (`--frame-times`).
class FrameTimes {
 public:
  // A frame that took `milliseconds` and ended `at` seconds after launch.
  void Add(double milliseconds, double at) { samples_.push_back({milliseconds, at}); }
  // "frame times: N frames, median X ms, 99th percentile Y ms, longest Z ms (at T s)" over the
  // last `last` frames (all when 0), T being when the longest one ended; empty when nothing was
  // measured.
  std::string Summary(std::size_t last = 0) const;

 private:
  struct Sample {
    double milliseconds, at;
  };
  std::vector<Sample> samples_;
};

}  // namespace rr
