/*
 * Zeroes the upper register halves where the processor has AVX, and does nothing elsewhere.
 */
#include "platform/vector_state.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace limnara {

#if defined(__x86_64__) || defined(__i386__)

namespace {

// Compiled for AVX on its own, so kHasWideRegisters must be checked before calling it.
__attribute__((target("avx"))) void ZeroUpperHalves() { _mm256_zeroupper(); }

const bool kHasWideRegisters = __builtin_cpu_supports("avx");

}  // namespace

void ClearUpperVectorState() {
  if (kHasWideRegisters) ZeroUpperHalves();
}

#else

void ClearUpperVectorState() {}

#endif

}  // namespace limnara
