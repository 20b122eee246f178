#pragma once
// The run-time arithmetic the pixel formulas are written in. Each helper has one fixed
// rounding rule, because a formula's choice among them is part of its result.
#include <cmath>
#include <cstdint>

namespace limnara {

// Nearest integer, halves to even (the default floating-point rounding mode).
inline int Round(double x) { return static_cast<int>(std::nearbyint(x)); }
inline std::int64_t Round64(double x) { return static_cast<std::int64_t>(std::nearbyint(x)); }
inline int Trunc(double x) { return static_cast<int>(x); }
inline int Floor(double x) { return static_cast<int>(std::floor(x)); }
inline int Ceil(double x) { return static_cast<int>(std::ceil(x)); }

// a * b / c with a 64-bit product, the quotient rounded to nearest (halves away from zero);
// -1 when c is 0, as the system routine answers.
inline int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  std::int64_t p = static_cast<std::int64_t>(a) * b;
  bool negative = (p < 0) != (c < 0);
  std::int64_t ap = p < 0 ? -p : p;
  std::int64_t ac = c < 0 ? -static_cast<std::int64_t>(c) : c;
  std::int64_t q = (ap + ac / 2) / ac;
  return static_cast<int>(negative ? -q : q);
}

// Single-precision power; a base of 0 gives 0 whatever the exponent.
inline float Power(float base, float exponent) {
  if (base == 0.0f) return 0.0f;
  return std::pow(base, exponent);
}
inline float ArcTan2(float y, float x) { return std::atan2(y, x); }

// Integer helpers of the pixel formulas: div truncates toward zero (C++ already does),
// clamp limits to a byte after the whole formula.
inline int ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
inline int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace limnara
