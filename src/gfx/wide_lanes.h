#pragma once
// Byte loops gain most from wide vector lanes; where the compiler can, a function marked with
// this is built twice and the wider kind is picked on processors that have it. Both give the
// same bytes: only the width of the lanes differs, never the arithmetic.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define LIMNARA_WIDE_LANES __attribute__((target_clones("avx2", "default")))
// The same with a third kind in 64-byte lanes, for loops bound by their own steps on bytes
// (the medians' minimum and maximum networks): twice the bytes per step outweigh the lower
// clock of that kind there, where loops bound by their reads or their multiplies gain nothing.
#define LIMNARA_WIDEST_LANES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define LIMNARA_WIDE_LANES
#define LIMNARA_WIDEST_LANES
#endif
