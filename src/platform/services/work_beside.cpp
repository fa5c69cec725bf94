#include "platform/services/work_beside.h"

#include <chrono>
#include <deque>
#include <utility>

namespace rr {
namespace {

std::deque<std::function<bool()>>& Queue() {
  static std::deque<std::function<bool()>> queue;
  return queue;
}

}  // namespace

void BetweenFrames::Add(std::function<bool()> slice) {
  Queue().push_back(std::move(slice));
}

bool BetweenFrames::empty() {
  return Queue().empty();
}

bool BetweenFrames::Run(double budgetMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double, std::milli>(budgetMs));
  auto& queue = Queue();
  bool first = true;
  while (!queue.empty() && (first || Clock::now() < until)) {
    first = false;
    // Taken off first: a slice may add others.
    std::function<bool()> slice = std::move(queue.front());
    queue.pop_front();
    if (slice()) queue.push_front(std::move(slice));
  }
  return !queue.empty();
}

}  // namespace rr
