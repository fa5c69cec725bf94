/*
 * Saves pictures at scripted moments and sums up frame times. Pending screenshots are kept in time
 * order and taken from the front after each frame, from the caller's window or, when none is
 * passed, from the hidden one opened beforehand. A failure is reported and remembered in failed_,
 * which makes a headless run end with status 1, but it does not stop the run.
 */
#include "app/screenshots.h"

#include <algorithm>
#include <cstdio>

#include "app/command_line.h"
#include "platform/desktop/desktop_window.h"
#include "platform/render/renderer.h"
#include "platform/services/text_escape.h"
#include "platform/services/time.h"

namespace rr {

Screenshots::Screenshots(const Options& options) : pending_(options.screenshots) {
  // A stable sort keeps screenshots for the same moment in the order they were given.
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
}
Screenshots::~Screenshots() = default;

bool Screenshots::OpenHiddenContext(int width, int height) {
  if (pending_.empty()) return true;
  std::string error;
  WindowOptions o;
  o.width = width;
  o.height = height;
  o.hidden = true;
  window_ = DesktopWindow::Open(o, error);
  if (!window_) {
    std::fprintf(stderr, "rigrally: no screenshots: %s\n", error.c_str());
    failed_ = true;
    // With nothing pending, later frames do not try again; failed_ keeps the failure.
    pending_.clear();
    return false;
  }
  return true;
}

void Screenshots::AfterFrame(DesktopWindow* window) {
  if (!window) {
    window = window_.get();
    if (window) window->Render();  // hidden: moves the particles, draws nothing
  }
  if (!window) return;
  constexpr double kTolerance = 1e-9;
  while (!pending_.empty() && pending_.front().second <= Time::SecondsSinceLaunch() + kTolerance) {
    // Copied out of the queue, because the erase below would leave a reference to the front
    // invalid.
    const auto [path, at] = pending_.front();
    pending_.erase(pending_.begin());
    std::string error;
    if (!window->Capture(path, error)) {
      std::fprintf(stderr, "rigrally: screenshot %s not saved: %s\n", EscapeControls(path).c_str(),
                   EscapeControls(error).c_str());
      failed_ = true;
    }
  }
}

std::string FrameTimes::Summary(std::size_t last) const {
  if (samples_.empty()) return {};
  // `last` picks the newest samples; 0, or a number not below the sample count, takes them all.
  const std::size_t from = last > 0 && last < samples_.size() ? samples_.size() - last : 0;
  std::vector<double> sorted;
  const Sample* longest = &samples_[from];
  for (std::size_t i = from; i < samples_.size(); ++i) {
    sorted.push_back(samples_[i].milliseconds);
    // The strict comparison keeps the earliest of equally long frames, so the time reported is
    // that of the first.
    if (samples_[i].milliseconds > longest->milliseconds) longest = &samples_[i];
  }
  std::sort(sorted.begin(), sorted.end());
  const auto at = [&](double q) {
    // Rounds to the nearest rank: of ten samples the median is index 0.5 * 9 + 0.5 = 5, the sixth
    // smallest, and the 99th percentile is index 9, the longest.
    const auto i = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(i, sorted.size() - 1)];
  };
  char line[200];
  std::snprintf(line, sizeof line,
                "frame times: %zu frames, median %.2f ms, 99th percentile %.2f ms, longest %.2f ms "
                "(at %.3f s)",
                sorted.size(), at(0.5), at(0.99), sorted.back(), longest->at);
  return line;
}

}  // namespace rr
