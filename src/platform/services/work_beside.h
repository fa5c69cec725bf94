#pragma once
// Work done beside the frames. Where the build has threads (desktop) it runs on threads of its
// own; the browser build without cross-origin isolation has none, so the same work runs when it
// is waited for (kBesideLaunch) or in slices between frames (BetweenFrames).
#include <functional>
#include <future>

namespace rr {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kHasThreads = false;
#else
inline constexpr bool kHasThreads = true;
#endif

// For std::async: a thread of its own, or the waiting thread where there are none.
inline constexpr std::launch kBesideLaunch =
    kHasThreads ? std::launch::async : std::launch::deferred;

// Slices of work run between frames on the main thread, first added first run. A slice returns
// true while it has more to do (it is called again at the next chance) and false once done.
class BetweenFrames {
 public:
  static void Add(std::function<bool()> slice);
  // Runs slices until the queue is empty or `budgetMs` of wall time has passed; at least one
  // slice runs when any is waiting. Returns whether any is left.
  static bool Run(double budgetMs);
  static bool empty();
};

}  // namespace rr
