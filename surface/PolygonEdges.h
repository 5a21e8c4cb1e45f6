#pragma once
// The edge records of the polygon fill and the crossing test between two of
// them. Internal to the surface; not installed.
#include <cstdint>

// An edge from (X, Y) by (DX, DY).
struct Edge {
  int32_t X, Y, DX, DY;
};

// The three questions the fill asks of two edges A and B whose lines meet
// at A + t (A.DX, A.DY) = B + u (B.DX, B.DY): always with u in [0, 1], and
//   Touching    t in [0, 1]
//   Beyond      t > 1
//   AtOrBeyond  t >= 1
// Parallel edges (D = 0) never meet.
enum class CrossingTest : uint8_t { Touching, Beyond, AtOrBeyond };

// The integers of the crossing: D = A.DX B.DY - A.DY B.DX, and t and u as
// tn / D and un / D. The products are checked 64-bit arithmetic: with 32
// bits a legal triangle spanning the 16-bit range would already overflow,
// and wherever 32 bits suffice the result is the same.
struct CrossingTerms {
  int64_t d, tn, un;
};
CrossingTerms EdgeCrossingTerms(const Edge& A, const Edge& B);

// The reference: t and u rounded to floats from extended-precision
// quotients, and compared. Pairs are tried in both orders.
// kEachPairOnce: the validity check tries each unordered pair once.
// kRaisesNothing: no test can raise, so tests may run in any order.
struct ReferenceCrossings {
  static constexpr bool kEachPairOnce = false;
  static constexpr bool kRaisesNothing = false;
  bool Meets(const Edge& A, const Edge& B, CrossingTest test) const;
};
