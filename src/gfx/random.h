#pragma once
// The program-wide random generator: one 32-bit linear congruential state shared by every
// routine. Each draw advances the state first and derives its value from the new state, so a
// seeded effect repeats only when all its draws happen in the same order.
#include <cstdint>

namespace limnara {

extern std::uint32_t RandSeed;

constexpr std::uint32_t kRandMultiplier = 134775813u;

// The state after s.
constexpr std::uint32_t NextRandomState(std::uint32_t s) { return s * kRandMultiplier + 1u; }

inline std::uint32_t AdvanceRandSeed() {
  RandSeed = NextRandomState(RandSeed);
  return RandSeed;
}

// The value of a draw below n that left the generator in state `seed`.
constexpr int DrawValue(std::uint32_t seed, int n) {
  return static_cast<int>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(n)) * seed) >> 32);
}

// Random(n) on a state of the caller's own, for draws replayed away from the shared state
// (on a worker thread, say) that must give what the shared one gave.
inline int RandomFrom(std::uint32_t& seed, int n) {
  seed = NextRandomState(seed);
  return DrawValue(seed, n);
}

// The state one draw before `seed`: the multiplier is odd, so each step can be undone.
constexpr std::uint32_t PreviousRandSeed(std::uint32_t seed) {
  std::uint32_t inverse = kRandMultiplier;  // Newton's steps double the bits that are right
  for (int i = 0; i < 5; ++i) inverse *= 2u - kRandMultiplier * inverse;
  return (seed - 1u) * inverse;
}
static_assert(PreviousRandSeed(5u * kRandMultiplier + 1u) == 5u);

// The state `count` draws on from s is mul * s + add (mod 2^32): one draw's map composed with
// itself by repeated squaring. Kept as a value where the same jump is made many times.
struct RandomDrawsAhead {
  std::uint32_t mul = 1u;
  std::uint32_t add = 0u;

  constexpr explicit RandomDrawsAhead(std::uint64_t count) {
    std::uint32_t stepMul = kRandMultiplier, stepAdd = 1u;
    while (count != 0) {
      if (count & 1u) {
        mul *= stepMul;
        add = add * stepMul + stepAdd;
      }
      stepAdd = stepAdd * (stepMul + 1u);
      stepMul *= stepMul;
      count >>= 1;
    }
  }
  constexpr std::uint32_t operator()(std::uint32_t s) const { return s * mul + add; }
};

// The state `count` draws after `seed`.
constexpr std::uint32_t RandSeedAfter(std::uint32_t seed, std::uint64_t count) { return RandomDrawsAhead(count)(seed); }

// An integer in [0, n): the high 32 bits of n * seed, both unsigned. Random(0) and Random(1)
// give 0 and still advance the state.
inline int Random(int n) { return RandomFrom(RandSeed, n); }

// Moves the generator on as `count` draws would, without making them.
inline void SkipRandomDraws(std::uint64_t count) { RandSeed = RandSeedAfter(RandSeed, count); }

// A real in [0, 1).
inline double RandomReal() { return AdvanceRandSeed() * (1.0 / 4294967296.0); }

}  // namespace limnara
