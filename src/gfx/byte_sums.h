#pragma once
// Sums over stretches of pixel bytes, written so that the compiler turns them into wide vector
// steps. Inlined into the callers' loops, which are built for wide lanes (gfx/wide_lanes.h).
#include <cstdint>
#include <cstdlib>

namespace limnara {

// The differences between picture bytes s (those where `in` is all ones) and painting bytes d
// with a colour laid over them: (d x weight + colour x rest) >> 8, which stays within 16 bits
// (weight 256 and rest 0 keep the painting's byte, 0 and 0 give nothing to compare with a
// byte left out by `in`).
[[gnu::always_inline]] inline int SumOfDifferencesFromBlend(const std::uint8_t* __restrict s,
                                                            const std::uint8_t* __restrict d,
                                                            const std::uint8_t* __restrict in,
                                                            const std::uint16_t* __restrict weight,
                                                            const std::uint16_t* __restrict rest,
                                                            const std::uint16_t* __restrict colour, int bytes) {
  int sum = 0;
  for (int i = 0; i < bytes; ++i) {
    const auto v = static_cast<std::uint8_t>(static_cast<std::uint16_t>(d[i] * weight[i] + colour[i] * rest[i]) >> 8);
    sum += std::abs((s[i] & in[i]) - v);
  }
  return sum;
}

}  // namespace limnara
