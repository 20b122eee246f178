#pragma once
// The program-wide random generator: one 32-bit linear congruential state shared by every
// routine. Each draw advances the state first and derives its value from the new state, so a
// seeded effect repeats only when all its draws happen in the same order.
#include <cstdint>

namespace limnara {

extern std::uint32_t RandSeed;

inline std::uint32_t AdvanceRandSeed() {
  RandSeed = RandSeed * 134775813u + 1u;
  return RandSeed;
}

// An integer in [0, n) drawn from `state`, which it advances: the high 32 bits of n * state,
// both unsigned. Lets a part of a loop make its own share of the program's draws, from the
// state the generator would have when that share begins.
inline int RandomFrom(std::uint32_t& state, int n) {
  state = state * 134775813u + 1u;
  return static_cast<int>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(n)) * state) >> 32);
}

// An integer in [0, n) from the program's generator. Random(0) and Random(1) give 0 and still
// advance the state.
inline int Random(int n) { return RandomFrom(RandSeed, n); }

// What `count` draws do to a state: s becomes s * mul + add (mod 2^32).
struct RandomJump {
  std::uint32_t mul = 1u, add = 0u;
  std::uint32_t operator()(std::uint32_t s) const { return s * mul + add; }
};
RandomJump RandomJumpOf(std::uint64_t count);

// Moves the generator on as `count` draws would, without making them.
inline void SkipRandomDraws(std::uint64_t count) { RandSeed = RandomJumpOf(count)(RandSeed); }

// A real in [0, 1).
inline double RandomReal() { return AdvanceRandSeed() * (1.0 / 4294967296.0); }

}  // namespace limnara
