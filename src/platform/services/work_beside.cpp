#include "platform/services/work_beside.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <utility>

namespace rr {
namespace {

using Clock = std::chrono::steady_clock;

struct SliceQueue {
  std::deque<std::function<bool()>> waiting;
  BetweenFrames::Times times;
};
SliceQueue& Slices() {
  static SliceQueue queue;
  return queue;
}

double MsSince(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

}  // namespace

void BetweenFrames::Add(std::function<bool()> slice) {
  Slices().waiting.push_back(std::move(slice));
}

bool BetweenFrames::empty() {
  return Slices().waiting.empty();
}

bool BetweenFrames::Run(double budgetMs) {
  const Clock::time_point until =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double, std::milli>(budgetMs));
  auto& queue = Slices().waiting;
  Times& times = Slices().times;
  // After the first, a slice starts only while the time left would hold the longest one run so
  // far, so a frame's slices end near the budget rather than one long slice past it.
  bool first = true;
  Clock::duration longest{};
  while (!queue.empty() && (first || Clock::now() + longest < until)) {
    first = false;
    // Taken off first: a slice may add others.
    std::function<bool()> slice = std::move(queue.front());
    queue.pop_front();
    const Clock::time_point began = Clock::now();
    const bool more = slice();
    longest = std::max(longest, Clock::now() - began);
    const double took = MsSince(began);
    ++times.slices;
    times.longestMs = std::max(times.longestMs, took);
    if (took > kSliceBudgetMs) ++times.overBudget;
    if (more) queue.push_front(std::move(slice));
  }
  return !queue.empty();
}

BetweenFrames::Times BetweenFrames::SliceTimes() {
  return Slices().times;
}
void BetweenFrames::ResetTimes() {
  Slices().times = {};
}

struct WorkInSteps::Steps {
  WorkSteps list;
  std::atomic<std::size_t> next{0};
  std::exception_ptr error;  // in slices: what stopped the steps, until Finish rethrows it
  bool stopped = false;      // in slices: a step threw, or the work was dropped
  bool inSlices = false;

  // In slices: does the next step; false once none is left.
  bool DoNext() {
    if (stopped || next >= list.size()) return false;
    try {
      list[next]();
    } catch (...) {
      error = std::current_exception();
      stopped = true;
    }
    ++next;
    return !stopped && next < list.size();
  }
};

WorkInSteps::WorkInSteps(WorkSteps list, Where where) : steps_(std::make_shared<Steps>()) {
  steps_->list = std::move(list);
  steps_->inSlices = where == Where::InSlices || !kHasThreads;
  if (steps_->list.empty()) return;
  if (steps_->inSlices) {
    BetweenFrames::Add([steps = steps_] { return steps->DoNext(); });
    return;
  }
  thread_ = std::async(std::launch::async, [steps = steps_] {
    for (; steps->next < steps->list.size(); ++steps->next) steps->list[steps->next]();
  });
}

WorkInSteps::WorkInSteps(WorkInSteps&&) noexcept = default;
WorkInSteps& WorkInSteps::operator=(WorkInSteps&& other) noexcept {
  if (this == &other) return *this;
  if (steps_ && steps_->inSlices) steps_->stopped = true;
  if (thread_.valid()) thread_.wait();
  steps_ = std::move(other.steps_);
  thread_ = std::move(other.thread_);
  return *this;
}

WorkInSteps::~WorkInSteps() {
  // A slice still queued finds nothing to do; a thread's future waits for its steps as it goes.
  if (steps_ && steps_->inSlices) steps_->stopped = true;
}

bool WorkInSteps::inSlices() const {
  return steps_ && steps_->inSlices;
}

bool WorkInSteps::done() const {
  if (!steps_) return true;
  if (thread_.valid())
    return thread_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  return steps_->stopped || steps_->next >= steps_->list.size();
}

float WorkInSteps::doneFraction() const {
  if (!steps_ || steps_->list.empty()) return 1;
  if (done()) return 1;
  return static_cast<float>(steps_->next) / static_cast<float>(steps_->list.size());
}

void WorkInSteps::Finish() {
  if (!steps_) return;
  if (thread_.valid()) {
    std::future<void> thread = std::move(thread_);
    steps_.reset();
    thread.get();
    return;
  }
  while (steps_->DoNext()) {
  }
  std::exception_ptr error = std::exchange(steps_->error, nullptr);
  steps_->stopped = true;
  steps_.reset();
  if (error) std::rethrow_exception(error);
}

}  // namespace rr
