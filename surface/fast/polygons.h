#pragma once
// The polygon fill's fast crossing tests. Their reference is
// ReferenceCrossings (surface/polygons.cpp): the same answers and the same
// overflow errors, decided on the integers without dividing.
#include "surface/fast/Sse2.h"

#include <array>
#include <cstdint>
#include <utility>

#include "surface/Branches.h"
#include "surface/PolygonEdges.h"
#include "surface/SpanLayer.h"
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

// The rows of one triangle of the fill, corners c sorted by y, into the
// union writer. Its reference is the loop of FillTriangle
// (surface/polygons.cpp): the same float sums, xb along the long side and
// xa along the short ones, each row one run from trunc(xb + 0.5) to
// trunc(xa + 0.5). Here both sums are lanes of one vector (each lane
// rounds as the single-precision sum does), widened to double, 0.5 added
// and truncated as PixelRound32 does; rows above the clip are stepped
// without a run, and the loop ends at the clip's last row.
//
// Why no row can raise when every corner has |x| <= 32000 and the rows lie
// within 16 bits: the ideal value of a sum, with the float slopes taken
// exactly, runs along the sides between the corners' x, within 32000 of
// 0 (a slope's own rounding moves it by at most |dx| 2^-24 < 1 over its
// side). There are n <= 65535 steps, and while every value is below 2^16
// in size each sum rounds by at most 2^-9, so a sum stays within
// 65535 * 2^-9 < 128 of its ideal value, below 2^16 throughout. Every
// rounded end therefore lies within +-32129: no 16-bit check and no
// rounding's range check can fail. Any other triangle returns false and
// the caller's checked loop runs.
inline bool FastTriangleRows(UnionWriter& w, const std::array<TPoint, 3>& c, float xb, float xa,
                             float s13, float s12, float s23) {
  constexpr int32_t kLimit = 32000;
  const int32_t y1 = c[0].Y, y2 = c[1].Y, y3 = c[2].Y;
  for (const TPoint& p : c)
    if (p.X < -kLimit || p.X > kLimit) {
      CORVEX_BRANCH(TriangleRowsChecked);
      return false;
    }
  if (y1 < -32768 || y3 > 32767) {
    CORVEX_BRANCH(TriangleRowsChecked);
    return false;
  }
  CORVEX_BRANCH(TriangleRows);
  const PixelGrid& grid = w.Grid();
  const int32_t top = grid.clip.Top, last = y3 < grid.clip.Bottom - 1 ? y3 : grid.clip.Bottom - 1;
  // xa steps by s12 after the rows above y2, by s23 after the others.
  const __m128 upper = _mm_setr_ps(s13, s12, 0.0f, 0.0f);
  const __m128 lower = _mm_setr_ps(s13, s23, 0.0f, 0.0f);
  const __m128d half = _mm_set1_pd(0.5);
  __m128 f = _mm_setr_ps(xb, xa, 0.0f, 0.0f);
  for (int32_t y = y1; y <= last; ++y) {
    const __m128 step = y < y2 ? upper : lower;
    if (y >= top) {
      const __m128i r = _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(f), half));
      int32_t a = _mm_cvtsi128_si32(r), b = _mm_cvtsi128_si32(_mm_shuffle_epi32(r, 1));
      if (a > b) std::swap(a, b);
      if (grid.ClipColumns(a, b)) w.RunInside(y, a, b);
    }
    f = _mm_add_ps(f, step);
  }
  return true;
}
