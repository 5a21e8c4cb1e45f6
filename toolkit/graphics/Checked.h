#pragma once
// Checked integer arithmetic. Every narrowing conversion that the drawing
// code names goes through To<N>() and raises ERangeError; every 32-bit sum,
// difference or product of coordinates goes through Add/Sub/Mul and raises
// EIntOverflow. Nothing is truncated silently.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "toolkit/graphics/Exceptions.h"
#include "toolkit/graphics/Extended.h"

namespace checked {

// Integer to a narrower (or other) integer type, range-checked.
template <std::integral To, std::integral From>
constexpr To Narrow(From v) {
  if (!std::in_range<To>(v)) throw ERangeError();
  return static_cast<To>(v);
}

// A real truncated toward zero into an integer type, range-checked (NaN fails).
template <std::integral To, class From>
requires std::floating_point<From> || std::same_as<From, Extended>
constexpr To Trunc(From v) {
  const Extended t = ext::Trunc(Extended(v));
  if (!(t >= Extended(std::numeric_limits<To>::min()) &&
        t <= Extended(std::numeric_limits<To>::max())))
    throw ERangeError();
  return static_cast<To>(t);
}

template <std::integral From>
constexpr uint8_t ToUInt8(From v) {
  return Narrow<uint8_t>(v);
}
template <std::integral From>
constexpr int16_t ToInt16(From v) {
  return Narrow<int16_t>(v);
}
template <std::integral From>
constexpr uint16_t ToUInt16(From v) {
  return Narrow<uint16_t>(v);
}
template <std::integral From>
constexpr int32_t ToInt32(From v) {
  return Narrow<int32_t>(v);
}

// r = op(a, b), or EIntOverflow: `op` is one of the __builtin_*_overflow.
template <std::integral T, class Op>
constexpr T NoOverflow(T a, T b, Op op) {
  T r;
  if (op(a, b, &r)) throw EIntOverflow();
  return r;
}
constexpr int32_t Add(int32_t a, int32_t b) {
  return NoOverflow(a, b, [](auto... v) { return __builtin_add_overflow(v...); });
}
constexpr int32_t Sub(int32_t a, int32_t b) {
  return NoOverflow(a, b, [](auto... v) { return __builtin_sub_overflow(v...); });
}
constexpr int32_t Mul(int32_t a, int32_t b) {
  return NoOverflow(a, b, [](auto... v) { return __builtin_mul_overflow(v...); });
}
constexpr int64_t Mul64(int64_t a, int64_t b) {
  return NoOverflow(a, b, [](auto... v) { return __builtin_mul_overflow(v...); });
}
constexpr int64_t Sub64(int64_t a, int64_t b) {
  return NoOverflow(a, b, [](auto... v) { return __builtin_sub_overflow(v...); });
}

// Pixel rounding: trunc(v + 0.5) toward zero, in extended precision.
template <std::integral To = int32_t>
constexpr To Round(Extended v) {
  return Trunc<To>(v + 0.5_ext);
}

}  // namespace checked
