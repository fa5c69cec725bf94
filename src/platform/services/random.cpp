/*
 * Keeps the Mersenne Twister that Seed and both Between overloads share, starting from 12345.
 */
#include "platform/services/random.h"

#include "platform/internal/facility_state.h"

namespace rr {
namespace {
struct RandomState {
  std::mt19937 generator{12345u};
};
}  // namespace

std::mt19937& Random::Engine() {
  return internal::StateOf<RandomState>().generator;
}

}  // namespace rr
