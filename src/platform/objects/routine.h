#pragma once
// Timed sequences as C++20 coroutines. A routine is started on a component, runs until its first
// wait at once, and is resumed by the engine once per frame after OnFrame. Waits name their clock:
// Wait counts game time (stretched and stopped by the time scale), WaitRealtime counts unscaled
// time. A routine belongs to the component that started it and dies with it.
//
// Parameters of a routine are taken by value: the coroutine outlives its caller's frame.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace rr {

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  enum class WaitKind { None, NextFrame, GameTime, RealTime, Predicate, Child };
  struct promise_type;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  Handle Release() { return std::exchange(handle_, {}); }
  Handle handle() const { return handle_; }
  explicit operator bool() const { return static_cast<bool>(handle_); }

  // co_await on a routine runs it as a nested step of the awaiting one; an empty routine is
  // already over. The awaiting routine's frame owns the nested one from then on, so whatever
  // ends the parent (done, stopped, destroyed) ends the child with it.
  bool await_ready() const noexcept { return !handle_; }
  void await_suspend(Handle parent);
  void await_resume() const noexcept {}

 private:
  Handle handle_;
};

struct Routine::promise_type {
  WaitKind wait = WaitKind::None;
  double until = 0;
  std::function<bool()> predicate;
  Routine child;  // the nested routine this one awaits (owned)
  std::exception_ptr error;

  Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  void return_void() {}
  void unhandled_exception() { error = std::current_exception(); }
};

inline void Routine::await_suspend(Handle parent) {
  parent.promise().wait = WaitKind::Child;
  parent.promise().child = std::move(*this);
}

// Awaitables. Each records in the suspended routine's promise what it waits for.
struct Wait {
  explicit Wait(double s) : seconds(s) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct WaitRealtime {
  explicit WaitRealtime(double s) : seconds(s) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { h.promise().wait = Routine::WaitKind::NextFrame; }
  void await_resume() const noexcept {}
};
// Waits until a condition holds, checked once per frame (at once first).
//
// The condition is kept inside the awaitable, and it must capture by reference or plain values
// (nothing that owns memory): GCC 12 destroys the temporaries of a `co_await` expression twice,
// which turned a condition holding a string or a Ref into a double free. Keep owned state in the
// routine's locals and capture those by reference; the compiler refuses anything else.
class Until {
 public:
  static constexpr std::size_t kCaptureBytes = 64;

  template <class F>
  requires std::is_invocable_r_v<bool, F&> Until(
      F condition) {  // NOLINT(google-explicit-constructor): `co_await Until{[&] {...}}`
    static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                  "Until: capture by reference or plain values, nothing that owns memory");
    static_assert(sizeof(F) <= kCaptureBytes && alignof(F) <= alignof(std::max_align_t),
                  "Until: the condition captures too much; capture a reference to a struct");
    ::new (static_cast<void*>(storage_)) F(condition);
    call_ = [](void* stored) -> bool { return (*static_cast<F*>(stored))(); };
  }

  bool Holds() const { return call_(storage_); }

  bool await_ready() const { return Holds(); }
  void await_suspend(Routine::Handle h) const {
    h.promise().wait = Routine::WaitKind::Predicate;
    h.promise().predicate = [copy = *this] { return copy.Holds(); };
  }
  void await_resume() const noexcept {}

 private:
  alignas(std::max_align_t) mutable unsigned char storage_[kCaptureBytes];
  bool (*call_)(void*);
};
static_assert(std::is_trivially_destructible_v<Until>);

// Identifies a started routine, for StopRoutine.
using RoutineId = std::uint64_t;

// The routines and scheduled calls of one component.
class RoutineRunner {
 public:
  RoutineRunner() = default;
  RoutineRunner(const RoutineRunner&) = delete;
  ~RoutineRunner();

  RoutineId Start(Routine routine);
  void Stop(RoutineId id);
  void StopAll();
  // Resumes every routine whose wait is over. Routines started during this call wait for the
  // next one.
  void Tick();
  bool Empty() const { return entries_.empty(); }
  std::size_t Count() const;

  // Scheduled calls ("CallLater"): run after a delay in game time; they survive deactivation and
  // end only with their component or CancelAll.
  void Schedule(double delay, std::function<void()> call);
  void TickScheduled();
  void CancelScheduled() { scheduled_.clear(); }
  bool HasScheduled() const { return !scheduled_.empty(); }

 private:
  struct Entry {
    RoutineId id;
    std::vector<Routine::Handle> stack;  // the routine and the nested routines it awaits
    long startedFrame;  // routines started in a frame are first resumed in the next
    bool stopped = false;
  };
  struct Scheduled {
    double at;
    std::function<void()> call;
  };

  // Resumes the top of the stack (and the routines it ends into) until something waits. A
  // routine that throws is stopped and logged (the exception does not leave the runner).
  void Run(Entry& e);
  static bool Ready(const Routine::promise_type& p);
  static void Remove(Entry& e);
  // Frees the entries that are stopped or done, resuming nothing.
  void Sweep();

  std::list<Entry> entries_;
  std::vector<Scheduled> scheduled_;
  RoutineId nextId_ = 1;
  int depth_ = 0;  // > 0 while resuming: destruction is deferred
};

}  // namespace rr
