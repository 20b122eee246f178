#pragma once
// The program-wide random generator: one 32-bit linear congruential state shared by every
// routine. Each draw advances the state first and derives its value from the new state, so a
// seeded effect repeats only when all its draws happen in the same order.
#include <cstdint>

namespace limnara {

extern std::uint32_t RandSeed;

// The state after s.
constexpr std::uint32_t NextRandomState(std::uint32_t s) { return s * 134775813u + 1u; }

inline std::uint32_t AdvanceRandSeed() {
  RandSeed = NextRandomState(RandSeed);
  return RandSeed;
}

// Random(n)'s value for a state the generator has already reached.
constexpr int RandomValue(int n, std::uint32_t state) {
  return static_cast<int>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(n)) * state) >> 32);
}

// An integer in [0, n): the high 32 bits of n * seed, both unsigned. Random(0) and Random(1)
// give 0 and still advance the state.
inline int Random(int n) {
  return RandomValue(n, AdvanceRandSeed());
}

// The state `count` draws on from s is mul * s + add (mod 2^32): one draw's map composed with
// itself by repeated squaring.
struct RandomDrawsAhead {
  std::uint32_t mul = 1u;
  std::uint32_t add = 0u;

  constexpr explicit RandomDrawsAhead(std::uint64_t count) {
    std::uint32_t stepMul = 134775813u, stepAdd = 1u;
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

// A real in [0, 1).
inline double RandomReal() { return AdvanceRandSeed() * (1.0 / 4294967296.0); }

}  // namespace limnara
