#include "platform/internal/facility_state.h"

#include <cstdio>
#include <cstdlib>

namespace rr::internal {
namespace {
FacilityStates* running = nullptr;
FacilityStates*& StandIn() {
  static FacilityStates* standIn = new FacilityStates;  // never destroyed: read at exit
  return standIn;
}
}  // namespace

FacilityStates::~FacilityStates() {
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) it->second(it->first);
}

std::size_t FacilityStates::NewSlot() {
  static std::atomic<std::size_t> next{0};
  const std::size_t slot = next.fetch_add(1);
  if (slot >= kSlots) {
    std::fputs("internal error: more facility states than FacilityStates has slots\n", stderr);
    std::abort();
  }
  return slot;
}

void* FacilityStates::Make(std::size_t slot, void* (*make)(), Destroy destroy) {
  std::lock_guard<std::recursive_mutex> lock(making_);
  void* state = slots_[slot].load(std::memory_order_acquire);
  if (state) return state;  // made by another thread meanwhile
  state = make();
  made_.emplace_back(state, destroy);
  slots_[slot].store(state, std::memory_order_release);
  return state;
}

FacilityStates& States() {
  return running ? *running : *StandIn();
}

// Called by the engine when it is built and when it ends.
void UseStates(FacilityStates* states) {
  running = states;
  FacilityStates* old = std::exchange(StandIn(), new FacilityStates);
  delete old;
}

}  // namespace rr::internal
