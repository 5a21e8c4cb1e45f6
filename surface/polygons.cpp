// Polygons: validity checks, ear clipping into triangles filled row by row
// with HSpan, and the solid pen outline.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <utility>

#include "surface/Corvex.h"
#include "surface/CorvexInternal.h"
#include "toolkit/graphics/Checked.h"

using namespace checked;

namespace {
// The edge table holds at most this many edges, on the stack.
constexpr int kMaxEdges = 40;
}  // namespace

// The products are taken in 64 bits: with 32-bit products a legal triangle
// spanning the whole 16-bit range, such as (-32768, -32768), (32767, -32768),
// (32767, 32767), would already overflow. Wherever 32 bits suffice the
// result is the same. t and u are rounded to floats from an extended-precision
// division.
inline TCorvex::CrossingTerms TCorvex::EdgeCrossingTerms(const Edge& A, const Edge& B) {
  const int64_t d = Sub64(Mul64(A.DX, B.DY), Mul64(A.DY, B.DX));
  if (d == 0) return {0, 0, 0};
  const int64_t ex = int64_t(B.X) - A.X, ey = int64_t(B.Y) - A.Y;
  const int64_t tn = Sub64(Mul64(ex, B.DY), Mul64(ey, B.DX));
  const int64_t un = Sub64(Mul64(ex, A.DY), Mul64(ey, A.DX));
  return {d, tn, un};
}

TCorvex::Crossing TCorvex::EdgeCrossing(const Edge& A, const Edge& B) {
  const CrossingTerms c = EdgeCrossingTerms(A, B);
  if (c.d == 0) return {false, 0.0f, 0.0f};
  return {true, float((long double)c.tn / c.d), float((long double)c.un / c.d)};
}



//  The row fill of one triangle, corners sorted by y:
//      1          xb runs along the long side 1-3,
//     / \         xa along the short sides 1-2, then 2-3;
//    /   2        every row from y1 to y3 is one HSpan
//   /  /          from xb to xa, both rounded.
//  3
void TCorvex::FillTriangle(const Edge& A, const Edge& B, SpanRun* Run) {
  std::array<TPoint, 3> c = {TPoint{A.X, A.Y}, TPoint{B.X, B.Y},
                             TPoint{Add(B.X, B.DX), Add(B.Y, B.DY)}};
  // Compare-and-exchange, stable: only a strictly smaller y moves up.
  for (auto [i, j] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}})
    if (c[j].Y < c[i].Y) std::swap(c[i], c[j]);
  const auto [x1, y1] = c[0];
  const auto [x2, y2] = c[1];
  const auto [x3, y3] = c[2];
  auto slope = [](int32_t xa, int32_t ya, int32_t xb, int32_t yb) {
    return yb == ya ? 0.0f : float((long double)Sub(xb, xa) / Sub(yb, ya));
  };
  const float s13 = slope(x1, y1, x3, y3), s12 = slope(x1, y1, x2, y2), s23 = slope(x2, y2, x3, y3);
  float xb = float(x1);
  float xa = y2 != y1 ? float(x1) : float(x2);
  if (UseReference()) {
    for (int32_t y = y1; y <= y3; ++y) {
      HSpan(Round<int32_t>(xb), y, Round<int32_t>(xa), FBrushColor);
      xb = float((long double)xb + s13);
      xa = float((long double)xa + (y < y2 ? s12 : s23));
    }
    return;
  }
  // The same rows with single-precision sums, which are exact (StepSum).
  // With every corner below 2^20 the running x values stay far inside the
  // 32-bit range (below 2^21 each sum is off by at most 2^-3, over fewer
  // than 2^21 rows),
  // so their rounding needs no range check.
  auto small = [](int32_t v) { return v > -(1 << 20) && v < (1 << 20); };
  if (Run && small(x1) && small(x2) && small(x3) && small(y1) && small(y3)) {
    auto round = [](float v) { return int32_t(double(v) + 0.5); };
    for (int32_t y = y1; y <= y2 - 1; ++y) {
      Run->Span(round(xb), y, round(xa));
      xb = StepSum(xb, s13);
      xa = StepSum(xa, s12);
    }
    for (int32_t y = std::max(y1, y2); y <= y3; ++y) {
      Run->Span(round(xb), y, round(xa));
      xb = StepSum(xb, s13);
      xa = StepSum(xa, s23);
    }
    return;
  }
  for (int32_t y = y1; y <= y3; ++y) {
    if (Run)
      Run->Span(PixelRound32(xb), y, PixelRound32(xa));
    else
      HSpan(PixelRound32(xb), y, PixelRound32(xa), FBrushColor);
    xb = StepSum(xb, s13);
    xa = StepSum(xa, y < y2 ? s12 : s23);
  }
}

void TCorvex::FillPolygon(std::span<const TPoint> Points) {
  // 3..40 points; any other count draws nothing, however long the list.
  const size_t count = Points.size();
  if (count < 3 || count > kMaxEdges) return;

  if (BrushEnabled) {
    // The crossing tests: t and u in [0, 1] (touching), t > 1 and u in
    // [0, 1] (beyond), t >= 1 and u in [0, 1] (at or beyond).
    enum Test { Touching, Beyond, AtOrBeyond };
    const bool reference = UseReference();
    // Below 2^28 no coordinate sum or product of the fill can overflow, so
    // there the fast path needs no checks and may skip terms it does not
    // need: nothing it leaves out could have raised.
    bool small = !reference;
    for (const TPoint& p : Points)
      small = small && std::abs(int64_t(p.X)) < (int64_t(1) << 28) && std::abs(int64_t(p.Y)) < (int64_t(1) << 28);
    auto meets = [reference, small](const Edge& A, const Edge& B, Test test) {
      if (small) {
        const int64_t d = int64_t(A.DX) * B.DY - int64_t(A.DY) * B.DX;
        if (d == 0) return false;
        const int64_t ex = int64_t(B.X) - A.X, ey = int64_t(B.Y) - A.Y;
        const int64_t un = ex * A.DY - ey * A.DX;
        if (!QuotientAtLeastZero(un, d)) return false;
        const int64_t tn = ex * B.DY - ey * B.DX;
        if (!QuotientAtLeastZero(tn, d)) return false;  // every test needs t >= 0
        if (!QuotientAtMostOne(un, d)) return false;
        return test == Touching ? QuotientAtMostOne(tn, d)
               : test == Beyond ? !QuotientAtMostOne(tn, d)
                                : QuotientAtLeastOne(tn, d);
      }
      if (reference) {
        const Crossing c = EdgeCrossing(A, B);
        if (!c.Meets || !(c.u >= 0 && c.u <= 1)) return false;
        return test == Touching ? c.t >= 0 && c.t <= 1 : test == Beyond ? c.t > 1 : c.t >= 1;
      }
      // The terms of EdgeCrossing with the same checked arithmetic, u first:
      // most pairs fail on it, and t is then not needed.
      const int64_t d = Sub64(Mul64(A.DX, B.DY), Mul64(A.DY, B.DX));
      if (d == 0) return false;
      const int64_t ex = int64_t(B.X) - A.X, ey = int64_t(B.Y) - A.Y;
      const int64_t tx = Mul64(ex, B.DY), ty = Mul64(ey, B.DX);  // in the reference's order
      const int64_t un = Sub64(Mul64(ex, A.DY), Mul64(ey, A.DX));
      const int64_t tn = Sub64(tx, ty);
      if (!(QuotientAtLeastZero(un, d) && QuotientAtMostOne(un, d))) return false;
      return test == Touching ? QuotientAtLeastZero(tn, d) && QuotientAtMostOne(tn, d)
             : test == Beyond ? !QuotientAtMostOne(tn, d)
                              : QuotientAtLeastOne(tn, d);
    };
    // The fast path writes the triangles' rows as their union: one brush
    // word under the level rule is idempotent.
    std::optional<SpanRun> run;
    if (!reference) run.emplace(*this);
    int n = int(count);
    std::array<Edge, kMaxEdges> table;
    auto E = [&table](int k) -> Edge& { return table[size_t(k - 1)]; };  // edges 1..n
    for (int k = 1; k <= n; ++k) {
      const TPoint& a = Points[size_t(k - 1)];
      const TPoint& b = Points[size_t(k % n)];
      E(k) = Edge{a.X, a.Y, Sub(b.X, a.X), Sub(b.Y, a.Y)};
    }
    auto adjacent = [&n](int j, int k) {
      return std::abs(j - k) < 2 || (j == 1 && k == n) || (j == n && k == 1);
    };

    bool fillable = true;
    // A repeated vertex: two edges that start at the same point.
    for (int k = 1; k <= n && fillable; ++k)
      for (int j = k + 1; j <= n && fillable; ++j)
        if (E(k).X == E(j).X && E(k).Y == E(j).Y) fillable = false;
    // Crossing or touching non-adjacent edges; parallel ones never count.
    // The test is symmetric (exchanging the edges exchanges t and u), so
    // where no product can overflow, and the order in which pairs are
    // tried can therefore change nothing, the fast path tries each pair
    // once.
    for (int k = 1; k <= n && fillable; ++k)
      for (int j = small ? k + 1 : 1; j <= n && fillable; ++j) {
        if (adjacent(j, k)) continue;
        if (meets(E(k), E(j), Touching)) fillable = false;
      }

    // Ear clipping: cut off the first ear found, fill it, start again.
    int k = 1;
    while (fillable && n >= 3) {
      const int next = k == n ? 1 : k + 1;
      const Edge& first = E(k);
      const Edge& second = E(next);
      // Tip test: the forward extension of edge k beyond the tip meets no edge.
      bool ear = true;
      for (int j = 1; j <= n && ear; ++j) {
        if (j == k) continue;
        if (meets(first, E(j), Beyond)) ear = false;
      }
      // Emptiness test: no other vertex inside the ear or on its boundary.
      if (ear) {
        const int after = next == n ? 1 : next + 1;
        const Edge diagonal{first.X, first.Y, Add(first.DX, second.DX), Add(first.DY, second.DY)};
        for (int j = 1; j <= n && ear; ++j) {
          if (j == k || j == next || j == after) continue;
          const Edge toVertex{second.X, second.Y, Sub(E(j).X, second.X), Sub(E(j).Y, second.Y)};
          if (meets(toVertex, diagonal, AtOrBeyond)) ear = false;
        }
      }
      if (!ear) {
        if (++k > n) break;  // no ear in a whole pass: the filled triangles stay
        continue;
      }
      FillTriangle(first, second, run ? &*run : nullptr);
      // Edge k now runs to the ear's third vertex; the tip's edge goes.
      E(k).DX = Add(E(k).DX, E(next).DX);
      E(k).DY = Add(E(k).DY, E(next).DY);
      for (int j = next; j < n; ++j) E(j) = E(j + 1);
      --n;
      k = 1;
    }
  }

  // The outline: the points as passed, solid, whatever the pen style.
  const size_t high = count - 1;
  for (size_t i = 0; i < high; ++i) PenLine(Points[i].X, Points[i].Y, Points[i + 1].X, Points[i + 1].Y);
  PenLine(Points[high].X, Points[high].Y, Points[0].X, Points[0].Y);
}

void TCorvex::Polygon(std::span<const TPoint> Points) {
  FillPolygon(Points);
  if (Points.empty()) return;  // no bounding box to report
  int32_t minX = Points[0].X, maxX = minX, minY = Points[0].Y, maxY = minY;
  for (const TPoint& p : Points) {
    minX = std::min(minX, p.X);
    maxX = std::max(maxX, p.X);
    minY = std::min(minY, p.Y);
    maxY = std::max(maxY, p.Y);
  }
  SetChangedRect(minX, minY, maxX, maxY, (FPenWidth >> 1) + 2);
}
