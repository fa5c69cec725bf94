#pragma once
// The game's random numbers, seeded once per run (--seed) so that a headless run repeats. The
// generator belongs to the running engine: building an engine reseeds it with the default.
#include <cstdint>
#include <random>

namespace rr {

class Random {
 public:
  static void Seed(std::uint32_t seed) { Engine().seed(seed); }
  // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int Between(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(Engine());
  }
  // A float in [minInclusive, maxInclusive].
  static float Between(float minInclusive, float maxInclusive) {
    return std::uniform_real_distribution<float>(minInclusive, maxInclusive)(Engine());
  }

 private:
  static std::mt19937& Engine();
};

}  // namespace rr
