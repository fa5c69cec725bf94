#include "platform/objects/routine.h"

#include <iterator>

#include "platform/services/log.h"
#include "platform/services/time.h"

namespace rr {
namespace {
// Waits end at the first frame whose clock has reached the deadline; the tolerance keeps sums
// of frame times such as 6 x 1/60 from missing 0.1 by a rounding error.
constexpr double kClockTolerance = 1e-7;
}  // namespace

void Wait::await_suspend(Routine::Handle h) const {
  h.promise().wait = Routine::WaitKind::GameTime;
  h.promise().until = Time::GameSeconds() + seconds;
}

void WaitRealtime::await_suspend(Routine::Handle h) const {
  h.promise().wait = Routine::WaitKind::RealTime;
  h.promise().until = Time::SecondsSinceLaunch() + seconds;
}

RoutineRunner::~RoutineRunner() {
  for (auto& e : entries_) Remove(e);
}

std::size_t RoutineRunner::Count() const {
  std::size_t n = 0;
  for (const auto& e : entries_) n += e.stopped ? 0 : 1;
  return n;
}

RoutineId RoutineRunner::Start(Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return 0;
  entries_.push_back(Entry{nextId_++, {h}, Time::FrameNumber()});
  auto it = std::prev(entries_.end());  // the routine may start others behind it as it runs
  RoutineId id = it->id;
  Run(*it);
  if (depth_ == 0 && (it->stack.empty() || it->stopped)) {
    Remove(*it);
    entries_.erase(it);
  }
  return id;
}

void RoutineRunner::Stop(RoutineId id) {
  for (auto& e : entries_)
    if (e.id == id) e.stopped = true;
  if (depth_ == 0) Sweep();
}

void RoutineRunner::Sweep() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->stopped || it->stack.empty()) {
      Remove(*it);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void RoutineRunner::StopAll() {
  for (auto& e : entries_) e.stopped = true;
  if (depth_ > 0) return;
  for (auto& e : entries_) Remove(e);
  entries_.clear();
}

bool RoutineRunner::Ready(const Routine::promise_type& p) {
  switch (p.wait) {
    case Routine::WaitKind::None:
    case Routine::WaitKind::NextFrame:
      return true;
    case Routine::WaitKind::GameTime:
      return Time::GameSeconds() + kClockTolerance >= p.until;
    case Routine::WaitKind::RealTime:
      return Time::SecondsSinceLaunch() + kClockTolerance >= p.until;
    case Routine::WaitKind::Predicate:
      return p.predicate();
    case Routine::WaitKind::Child:
      return false;
  }
  return false;
}

namespace {
std::string Describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an exception that is not a std::exception";
  }
}
}  // namespace

void RoutineRunner::Run(Entry& e) {
  ++depth_;
  while (!e.stack.empty() && !e.stopped) {
    Routine::Handle top = e.stack.back();
    top.promise().wait = Routine::WaitKind::None;
    top.resume();
    if (e.stopped) break;  // a child it handed over is owned by its frame and goes with it
    auto& p = top.promise();
    if (p.error) {
      Log("A routine stopped on an exception: " + Describe(p.error));
      e.stopped = true;
      break;
    }
    if (top.done()) {
      e.stack.pop_back();
      // The parent's frame owns the finished child: it is destroyed there, now.
      if (!e.stack.empty())
        e.stack.back().promise().child = Routine{};
      else
        top.destroy();
      continue;  // the awaiting parent goes on in the same frame
    }
    if (p.wait == Routine::WaitKind::Child) {
      e.stack.push_back(p.child.handle());
      continue;  // a nested routine starts at once
    }
    break;  // waiting
  }
  --depth_;
}

void RoutineRunner::Remove(Entry& e) {
  // Only the outermost routine is owned here; it owns its nested routines. They end innermost
  // first, each while the routines that await it still stand.
  while (e.stack.size() > 1) {
    e.stack.pop_back();
    e.stack.back().promise().child = Routine{};
  }
  if (!e.stack.empty()) e.stack.back().destroy();
  e.stack.clear();
}

void RoutineRunner::Tick() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    Entry& e = *it;
    if (!e.stopped && !e.stack.empty() && e.startedFrame < Time::FrameNumber() &&
        Ready(e.stack.back().promise())) {
      Run(e);
    }
    if (depth_ == 0 && (e.stopped || e.stack.empty())) {
      Remove(e);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void RoutineRunner::Schedule(double delay, std::function<void()> call) {
  scheduled_.push_back({Time::GameSeconds() + delay, std::move(call)});
}

void RoutineRunner::TickScheduled() {
  std::vector<std::function<void()>> due;
  for (auto it = scheduled_.begin(); it != scheduled_.end();) {
    if (Time::GameSeconds() + kClockTolerance >= it->at) {
      due.push_back(std::move(it->call));
      it = scheduled_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& call : due) call();
}

}  // namespace rr
