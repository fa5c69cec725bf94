#include "platform/internal/engine_state.h"

#include "platform/services/random.h"

namespace rr {
namespace internal {
namespace {
EngineState* running = nullptr;
EngineState& StandIn() {
  static EngineState* standIn = new EngineState;  // never destroyed: read at exit
  return *standIn;
}
}  // namespace

EngineState& State() {
  return running ? *running : StandIn();
}

// Called by the engine when it is built and when it ends.
void UseState(EngineState* state) {
  running = state;
  StandIn() = EngineState{};
}

}  // namespace internal

std::mt19937& Random::Engine() {
  return internal::State().random;
}

}  // namespace rr
