#pragma once
// Extended: the one type of Corvex's extended-precision intermediates, a
// 64-bit mantissa with the exponent range of x87 extended, rounded to
// nearest even wherever the engine computes a value. It is `long double`
// where that is x87 extended (x86-64), and SoftExtended, the same
// arithmetic in software, elsewhere (aarch64 and WebAssembly have a 113-bit
// `long double`) or when built with CORVEX_SOFT_EXTENDED. Both give the
// same bits for every operation, so every target draws the same pixels.
//
// Write the arithmetic through it and nothing else: `Extended(a) * b`,
// ext::Sqrt, ext::Trunc, ext::Abs, and constants as `0.9_ext`. A decimal
// constant must be rounded once, straight to 64 bits: 0.9L on a target
// with binary128 rounds to 113 bits first, and rounding that again to 64
// can give another value. `_ext` divides the literal's digits by its power
// of ten in Extended, which rounds once.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "toolkit/graphics/SoftExtended.h"

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && !defined(CORVEX_SOFT_EXTENDED)
#define CORVEX_NATIVE_EXTENDED 1
using Extended = long double;
#else
#define CORVEX_NATIVE_EXTENDED 0
using Extended = SoftExtended;
#endif

namespace ext {

// The square root, rounded once (x87's fsqrt).
inline Extended Sqrt(Extended v) {
#if CORVEX_NATIVE_EXTENDED
  return std::sqrt(v);
#else
  return SoftExtended::Sqrt(v);
#endif
}

// Toward zero, to a whole value.
constexpr Extended Trunc(Extended v) {
#if CORVEX_NATIVE_EXTENDED
  return std::trunc(v);
#else
  return SoftExtended::Trunc(v);
#endif
}

constexpr Extended Abs(Extended v) {
#if CORVEX_NATIVE_EXTENDED
  return std::fabs(v);
#else
  return SoftExtended::Abs(v);
#endif
}

}  // namespace ext

// A decimal constant in Extended, rounded once: digits and one point, at
// most 19 digits, so that both the digits and the power of ten are exact.
// The value is a constexpr variable, so the compiler computes it (and
// rejects any other spelling).
namespace ext {
template <char... Digits>
constexpr Extended ParseDecimal() {
  const char text[] = {Digits...};
  uint64_t numerator = 0, denominator = 1;
  bool point = false;
  int digits = 0;
  for (const char c : text) {
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') throw "an _ext constant is plain decimal digits with one point";
    if (++digits > 19) throw "an _ext constant has at most 19 digits";
    numerator = numerator * 10 + uint64_t(c - '0');
    if (point) denominator *= 10;
  }
  return Extended(numerator) / Extended(denominator);
}
template <char... Digits>
inline constexpr Extended kDecimal = ParseDecimal<Digits...>();
}  // namespace ext

template <char... Digits>
constexpr Extended operator""_ext() {
  return ext::kDecimal<Digits...>;
}
