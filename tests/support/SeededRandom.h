#pragma once
// Uniform draws from a std::mt19937 that are the same on every target.
// std::uniform_int_distribution and std::uniform_real_distribution are
// each library's own algorithm (libc++, which WebAssembly builds use,
// draws other values than libstdc++), so the seeded suites draw through
// these, which follow libstdc++'s algorithms and keep its values: Lemire's
// multiply-and-reject for integers, two 32-bit draws for a double.
#include <cmath>
#include <cstdint>
#include <random>

namespace calls {

// An int in [lo, hi].
inline int UniformInt(std::mt19937& g, int lo, int hi) {
  const uint64_t span = uint64_t(int64_t(hi) - int64_t(lo));
  if (span >= 0xFFFFFFFFu) return int(uint32_t(lo) + uint32_t(g()));
  const uint32_t range = uint32_t(span) + 1;
  uint64_t product = uint64_t(uint32_t(g())) * range;
  if (uint32_t(product) < range) {
    const uint32_t threshold = uint32_t(-range) % range;
    while (uint32_t(product) < threshold) product = uint64_t(uint32_t(g())) * range;
  }
  return int(int64_t(lo) + int64_t(product >> 32));
}

// A double in [lo, hi).
inline double UniformReal(std::mt19937& g, double lo, double hi) {
  const double first = double(uint32_t(g()));
  const double second = double(uint32_t(g())) * 4294967296.0;
  double canonical = (first + second) / 18446744073709551616.0;
  if (canonical >= 1.0) canonical = std::nextafter(1.0, 0.0);
  return canonical * (hi - lo) + lo;
}

}  // namespace calls
