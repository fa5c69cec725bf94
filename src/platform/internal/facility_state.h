#pragma once
// Engine-only: the state behind the static facades (Time, Input, Platform, the mixer, Prefs,
// VehicleSettings, Random, the tables of Scenes and Templates, the menu's platform stand-ins and
// the ad network). Each facility declares its own state struct in its own .cpp and reaches it
// through internal::StateOf<ThatStruct>(). Each Engine owns one set of these states; a state is
// made on first use and lives as long as its engine, so building an engine starts every
// facility fresh. Without an engine the facades use a stand-in set, made fresh whenever an
// engine is built or ends. Game code never includes this header.
#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace rr::internal {

class FacilityStates {
 public:
  FacilityStates() = default;
  FacilityStates(const FacilityStates&) = delete;
  FacilityStates& operator=(const FacilityStates&) = delete;
  ~FacilityStates();  // each state ends before the ones made earlier than it

  // The state of type T in this set, made (value-initialised) on its first use. Safe to call
  // from any thread.
  template <class T>
  T& Get() {
    static const std::size_t slot = NewSlot();
    void* state = slots_[slot].load(std::memory_order_acquire);
    if (!state)
      state = Make(
          slot, [] { return static_cast<void*>(new T()); },
          [](void* made) { delete static_cast<T*>(made); });
    return *static_cast<T*>(state);
  }

 private:
  static constexpr std::size_t kSlots = 64;
  using Destroy = void (*)(void*);
  static std::size_t NewSlot();
  void* Make(std::size_t slot, void* (*make)(), Destroy destroy);

  std::array<std::atomic<void*>, kSlots> slots_{};
  std::recursive_mutex making_;                  // a state made while another is being made
  std::vector<std::pair<void*, Destroy>> made_;  // in the order made
};

// The running engine's states, or the stand-in.
FacilityStates& States();
// The engine's side: its states from now on (nullptr: the stand-in); the stand-in is made fresh.
void UseStates(FacilityStates* states);

template <class T>
T& StateOf() {
  return States().Get<T>();
}

}  // namespace rr::internal
