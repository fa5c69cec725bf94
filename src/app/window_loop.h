#pragma once
// The game in a window: the same engine and scripted moments as a headless run, on the wall
// clock, drawn and heard through the desktop backend.
#include <csignal>
#include <functional>
#include <string>

namespace rr {

struct Options;

// The exit status of the run; 1 after one line on stderr that says why when no window or GL 3.3
// context can be had (a player who asked for a window gets no game running unseen).
// setUp runs once the run's engine stands (saved progress, content, services' settings).
int RunWindowed(const Options& options, const std::function<void()>& setUp,
                const volatile std::sig_atomic_t& stop);

}  // namespace rr
