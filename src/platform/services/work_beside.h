#pragma once
// Work done beside the frames. Where the build has threads (desktop) it runs on threads of its
// own; the browser build without cross-origin isolation has none, so the same work runs when it
// is waited for (kBesideLaunch) or in slices between frames (BetweenFrames, WorkInSteps).
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <vector>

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
  // The most one slice should take: work cut into slices cuts it into pieces about this long at
  // most, so that a frame, its drawing and one slice stay within a frame of 25 ms.
  static constexpr double kSliceBudgetMs = 12;

  static void Add(std::function<bool()> slice);
  // Runs slices until the queue is empty or `budgetMs` of wall time would be passed (the next
  // starts only while the time left holds the longest run so far); at least one slice runs
  // when any is waiting. Returns whether any is left.
  static bool Run(double budgetMs);
  static bool empty();

  // How long the slices took, as measured around each one since the start of the run (or the
  // last ResetTimes).
  struct Times {
    long slices = 0;
    double longestMs = 0;
    long overBudget = 0;  // slices longer than kSliceBudgetMs
  };
  static Times SliceTimes();
  static void ResetTimes();
};

// The steps of one piece of work, done in order; a step touches no scene.
using WorkSteps = std::vector<std::function<void()>>;

// A piece of work in steps, done beside the frames: on a thread of its own (OnThread), or one
// step per slice between frames (InSlices, the browser without threads), each step small
// enough for a slice. Started when made; the steps after one that throws are not done.
class WorkInSteps {
 public:
  enum class Where { OnThread, InSlices };
  static constexpr Where kWhereBeside = kHasThreads ? Where::OnThread : Where::InSlices;

  WorkInSteps() = default;  // no work: finished
  explicit WorkInSteps(WorkSteps steps, Where where = kWhereBeside);
  WorkInSteps(WorkInSteps&&) noexcept;
  WorkInSteps& operator=(WorkInSteps&&) noexcept;
  // Waits for a thread's steps; steps still waiting for their slices are dropped.
  ~WorkInSteps();

  bool inSlices() const;
  // Whether every step has been done (or the work stopped at a step that threw).
  bool done() const;
  // The part of the steps done, 0 to 1 (1 for no work).
  float doneFraction() const;
  // Waits for the thread, or does the steps still waiting for their slices now. Rethrows what
  // a step threw, once; nothing is left to do afterwards.
  void Finish();

 private:
  struct Steps;
  std::shared_ptr<Steps> steps_;
  std::future<void> thread_;
};

}  // namespace rr
