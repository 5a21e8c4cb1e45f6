#pragma once
// The polygon fill's fast crossing tests. Their reference is
// ReferenceCrossings (surface/polygons.cpp): the same answers and the same
// overflow errors, decided on the integers without dividing.
#include <cstdint>

#include "surface/PolygonEdges.h"
#include "toolkit/graphics/Checked.h"

// t = float(n / d), rounded from extended precision, against 0 and 1. The
// float is the correctly rounded quotient (n and d are exact in extended
// precision, whose 64 bits exceed 2 * 24 + 2, so its double rounding is
// innocuous), and rounding to nearest, ties to even, gives:
//   t >= 0  exactly when  n / d >= 0;
//   t <= 1  exactly when  n / d <= 1 + 2^-24  (the tie rounds down to 1);
//   t >= 1  exactly when  n / d >= 1 - 2^-25  (the tie rounds up to 1).
// d is never 0 here; the products need at most 2^63 * 2^25, in 128 bits.
inline bool QuotientAtLeastZero(int64_t n, int64_t d) { return n == 0 || ((n < 0) == (d < 0)); }
inline bool QuotientAtMostOne(int64_t n, int64_t d) {
  const __int128 lhs = __int128(n) << 24, rhs = __int128(d) * ((1 << 24) + 1);
  return d > 0 ? lhs <= rhs : lhs >= rhs;
}
inline bool QuotientAtLeastOne(int64_t n, int64_t d) {
  const __int128 lhs = __int128(n) << 25, rhs = __int128(d) * ((1 << 25) - 1);
  return d > 0 ? lhs >= rhs : lhs <= rhs;
}

// The answer of a test for t = tn / d, once u is known to lie in [0, 1].
inline bool TestOfT(int64_t tn, int64_t d, CrossingTest test) {
  switch (test) {
    case CrossingTest::Touching: return QuotientAtLeastZero(tn, d) && QuotientAtMostOne(tn, d);
    case CrossingTest::Beyond: return !QuotientAtMostOne(tn, d);
    case CrossingTest::AtOrBeyond: return QuotientAtLeastOne(tn, d);
  }
  return false;
}

// Any coordinates: the terms of the reference with the same checked
// arithmetic, in the reference's order, so that an overflow raises where
// it does; u first, since most pairs fail on it.
struct CheckedCrossings {
  static constexpr bool kEachPairOnce = false;
  static constexpr bool kRaisesNothing = false;
  bool Meets(const Edge& A, const Edge& B, CrossingTest test) const {
    using namespace checked;
    const int64_t d = Sub64(Mul64(A.DX, B.DY), Mul64(A.DY, B.DX));
    if (d == 0) return false;
    const int64_t ex = int64_t(B.X) - A.X, ey = int64_t(B.Y) - A.Y;
    const int64_t tx = Mul64(ex, B.DY), ty = Mul64(ey, B.DX);
    const int64_t un = Sub64(Mul64(ex, A.DY), Mul64(ey, A.DX));
    const int64_t tn = Sub64(tx, ty);
    if (!(QuotientAtLeastZero(un, d) && QuotientAtMostOne(un, d))) return false;
    return TestOfT(tn, d, test);
  }
};

// Every coordinate below 2^28: no sum or product of the fill can overflow,
// so no check is needed and terms that are not needed are skipped (nothing
// left out could have raised). The test is symmetric (exchanging the edges
// exchanges t and u), and with no error possible the order in which pairs
// are tried changes nothing, so each pair is tried once.
struct SmallCrossings {
  static constexpr bool kEachPairOnce = true;
  static constexpr bool kRaisesNothing = true;
  static constexpr int64_t kLimit = int64_t(1) << 28;
  bool Meets(const Edge& A, const Edge& B, CrossingTest test) const {
    const int64_t d = int64_t(A.DX) * B.DY - int64_t(A.DY) * B.DX;
    if (d == 0) return false;
    const int64_t ex = int64_t(B.X) - A.X, ey = int64_t(B.Y) - A.Y;
    const int64_t un = ex * A.DY - ey * A.DX;
    if (!QuotientAtLeastZero(un, d)) return false;
    const int64_t tn = ex * B.DY - ey * B.DX;
    if (!QuotientAtLeastZero(tn, d)) return false;  // every test needs t >= 0
    if (!QuotientAtMostOne(un, d)) return false;
    return TestOfT(tn, d, test);
  }
};
