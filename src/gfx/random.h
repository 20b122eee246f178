#pragma once
// The program-wide random generator: one 32-bit linear congruential state shared by every
// routine. Each draw advances the state first and derives its value from the new state, so a
// seeded effect repeats only when all its draws happen in the same order.
#include <cstdint>

namespace limnara {

extern std::uint32_t RandSeed;

// The generator's step on a state of its own: a routine that looks at draws ahead of time
// steps a copy, and the program's sequence stays where it is.
inline std::uint32_t AdvanceSeed(std::uint32_t& seed) {
  seed = seed * 134775813u + 1u;
  return seed;
}

inline std::uint32_t AdvanceRandSeed() { return AdvanceSeed(RandSeed); }

// An integer in [0, n) drawn from `seed`: the high 32 bits of n * seed after advancing it,
// both unsigned. 0 and 1 give 0 and still advance the state.
inline int RandomFrom(std::uint32_t& seed, int n) {
  const std::uint32_t s = AdvanceSeed(seed);
  return static_cast<int>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(n)) * s) >> 32);
}

// RandomFrom the program's own state.
inline int Random(int n) { return RandomFrom(RandSeed, n); }

// A real in [0, 1).
inline double RandomReal() { return AdvanceRandSeed() * (1.0 / 4294967296.0); }

}  // namespace limnara
