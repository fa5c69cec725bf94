#pragma once
// The game in a window: the same engine and scripted moments as a headless run, on the wall
// clock, drawn and heard through the desktop backend.
#include <csignal>
#include <functional>
#include <optional>
#include <string>

namespace rr {

struct Options;

// The exit status of the run, or nothing when no window could be opened (after one line on
// stderr), so that the caller can run headless instead.
// setUp runs once the run's engine stands (saved progress, content, services' settings).
std::optional<int> RunWindowed(const Options& options, const std::function<void()>& setUp,
                               const volatile std::sig_atomic_t& stop);

}  // namespace rr
