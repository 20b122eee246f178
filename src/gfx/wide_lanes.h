#pragma once
// Byte loops gain most from wide vector lanes; where the compiler can, a function marked with
// this is built twice and the wider kind is picked on processors that have it. Both give the
// same bytes: only the width of the lanes differs, never the arithmetic.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define LIMNARA_WIDE_LANES __attribute__((target_clones("avx2", "default")))
#else
#define LIMNARA_WIDE_LANES
#endif
