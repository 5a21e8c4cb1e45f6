// Polygons: the validity checks, ear clipping into triangles filled row by
// row through the span layer, and the solid pen outline. The crossing test
// is a policy: ReferenceCrossings here, its fast pair in fast/polygons.h.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <utility>

#include "surface/Corvex.h"
#include "surface/CorvexInternal.h"
#include "surface/Paths.h"

using namespace checked;

namespace {
// The edge table holds at most this many edges, on the stack.
constexpr int kMaxEdges = 40;

// The edge table, numbered 1..n as the fill counts them.
struct EdgeTable {
  std::array<Edge, kMaxEdges> edges;
  int n = 0;
  Edge& operator()(int k) { return edges[size_t(k - 1)]; }
  // Edges j and k are adjacent when |j - k| < 2 (an edge is adjacent to
  // itself) or one is the first and the other the last.
  bool Adjacent(int j, int k) const {
    return std::abs(j - k) < 2 || (j == 1 && k == n) || (j == n && k == 1);
  }
};

}  // namespace

CrossingTerms EdgeCrossingTerms(const Edge& A, const Edge& B) {
  const int64_t d = Sub64(Mul64(A.DX, B.DY), Mul64(A.DY, B.DX));
  if (d == 0) return {0, 0, 0};
  const int64_t ex = int64_t(B.X) - A.X, ey = int64_t(B.Y) - A.Y;
  const int64_t tn = Sub64(Mul64(ex, B.DY), Mul64(ey, B.DX));
  const int64_t un = Sub64(Mul64(ex, A.DY), Mul64(ey, A.DX));
  return {d, tn, un};
}

bool ReferenceCrossings::Meets(const Edge& A, const Edge& B, CrossingTest test) const {
  const CrossingTerms c = EdgeCrossingTerms(A, B);
  if (c.d == 0) return false;
  const float t = float(Extended(c.tn) / c.d), u = float(Extended(c.un) / c.d);
  if (!(u >= 0 && u <= 1)) return false;
  switch (test) {
    case CrossingTest::Touching: return t >= 0 && t <= 1;
    case CrossingTest::Beyond: return t > 1;
    case CrossingTest::AtOrBeyond: return t >= 1;
  }
  return false;
}

namespace {

//  The row fill of one triangle, corners sorted by y:
//      1          xb runs along the long side 1-3,
//     / \         xa along the short sides 1-2, then 2-3;
//    /   2        every row from y1 to y3 is one span
//   /  /          from xb to xa, both rounded.
//  3
template <class Path, class Writer>
void FillTriangle(Path path, Writer& w, const Edge& A, const Edge& B) {
  std::array<TPoint, 3> c = {TPoint{A.X, A.Y}, TPoint{B.X, B.Y},
                             TPoint{Add(B.X, B.DX), Add(B.Y, B.DY)}};
  // Compare-and-exchange, stable: only a strictly smaller y moves up.
  for (auto [i, j] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}})
    if (c[j].Y < c[i].Y) std::swap(c[i], c[j]);
  const auto [x1, y1] = c[0];
  const auto [x2, y2] = c[1];
  const auto [x3, y3] = c[2];
  auto slope = [](int32_t xa, int32_t ya, int32_t xb, int32_t yb) {
    return yb == ya ? 0.0f : float(Extended(Sub(xb, xa)) / Sub(yb, ya));
  };
  const float s13 = slope(x1, y1, x3, y3), s12 = slope(x1, y1, x2, y2), s23 = slope(x2, y2, x3, y3);
  float xb = float(x1);
  float xa = y2 != y1 ? float(x1) : float(x2);
  if (path.TriangleRows(w, c, xb, xa, s13, s12, s23)) return;
  for (int32_t y = y1; y <= y3; ++y) {
    w.HSpan(PixelRound32(xb), y, PixelRound32(xa));
    xb = StepSum(xb, s13);
    xa = StepSum(xa, y < y2 ? s12 : s23);
  }
}

// Whether the fill may cut the polygon: no repeated vertex, and no two
// non-adjacent edges that cross or touch (parallel ones never count).
template <class Crossings>
bool Fillable(EdgeTable& E, const Crossings& crossings) {
  for (int k = 1; k <= E.n; ++k)
    for (int j = k + 1; j <= E.n; ++j)
      if (E(k).X == E(j).X && E(k).Y == E(j).Y) return false;
  for (int k = 1; k <= E.n; ++k)
    for (int j = Crossings::kEachPairOnce ? k + 1 : 1; j <= E.n; ++j)
      if (!E.Adjacent(j, k) && crossings.Meets(E(k), E(j), CrossingTest::Touching)) return false;
  return true;
}

// Whether the three vertices from the start of edge k are an ear: the
// forward extension of edge k beyond the tip meets no edge (only convex
// tips pass), and no other vertex lies inside the triangle or on it.
// `failing` names an edge that may make a test fail: +j for the tip test
// against edge j, -j for the emptiness test of the start of edge j, 0 for
// none. It is tried first and then updated; since any failing edge decides
// the answer, this changes which edges are tried, never the answer. Only a
// crossing test that raises nothing may be tried out of order.
template <class Crossings>
bool IsEar(EdgeTable& E, int k, const Crossings& crossings, int& failing) {
  const int next = k == E.n ? 1 : k + 1, after = next == E.n ? 1 : next + 1;
  const Edge& first = E(k);
  const Edge& second = E(next);
  // The diagonal from the first vertex to the third, formed only once the
  // tip test has passed (its sums are checked and may raise).
  auto diagonalOf = [&] {
    return Edge{first.X, first.Y, Add(first.DX, second.DX), Add(first.DY, second.DY)};
  };
  auto tipFails = [&](int j) {
    return j != k && crossings.Meets(first, E(j), CrossingTest::Beyond);
  };
  auto vertexInside = [&](int j, const Edge& diagonal) {
    if (j == k || j == next || j == after) return false;
    const Edge toVertex{second.X, second.Y, Sub(E(j).X, second.X), Sub(E(j).Y, second.Y)};
    return crossings.Meets(toVertex, diagonal, CrossingTest::AtOrBeyond);
  };
  if constexpr (Crossings::kRaisesNothing) {
    if (failing > 0 && failing <= E.n && tipFails(failing)) return false;
    if (failing < 0 && -failing <= E.n && vertexInside(-failing, diagonalOf())) return false;
  }
  for (int j = 1; j <= E.n; ++j)
    if (tipFails(j)) {
      failing = j;
      return false;
    }
  const Edge diagonal = diagonalOf();
  for (int j = 1; j <= E.n; ++j)
    if (vertexInside(j, diagonal)) {
      failing = -j;
      return false;
    }
  failing = 0;
  return true;
}

// Ear clipping: cut off the first ear found, fill it, start again; a pass
// that finds no ear stops, and the triangles filled so far stay. Each
// candidate remembers the edge that failed it last (see IsEar).
template <class Path, class Writer, class Crossings>
void ClipEars(Path path, Writer& w, EdgeTable& E, const Crossings& crossings) {
  std::array<int, kMaxEdges + 1> failing{};  // by candidate 1..n
  int k = 1;
  while (E.n >= 3) {
    if (!IsEar(E, k, crossings, failing[size_t(k)])) {
      if (++k > E.n) return;
      continue;
    }
    const int next = k == E.n ? 1 : k + 1;
    FillTriangle(path, w, E(k), E(next));
    // Edge k now runs to the ear's third vertex; the tip's edge goes, and
    // the candidates and remembered edges after it move down with it.
    E(k).DX = Add(E(k).DX, E(next).DX);
    E(k).DY = Add(E(k).DY, E(next).DY);
    for (int j = next; j < E.n; ++j) {
      E(j) = E(j + 1);
      failing[size_t(j)] = failing[size_t(j + 1)];
    }
    --E.n;
    for (int& f : failing) {
      const int j = f < 0 ? -f : f;
      if (j == next)
        f = 0;
      else if (j > next)
        f += f < 0 ? 1 : -1;
    }
    k = 1;
  }
}

}  // namespace

template <class Path>
void FillPolygonOn(Path path, TCorvex& Surface, std::span<const TPoint> Points) {
  // 3..40 points; any other count draws nothing, however long the list.
  const size_t count = Points.size();
  if (count < 3 || count > kMaxEdges) return;

  if (Surface.BrushEnabled) {
    EdgeTable E;
    E.n = int(count);
    for (int k = 1; k <= E.n; ++k) {
      const TPoint& a = Points[size_t(k - 1)];
      const TPoint& b = Points[size_t(k % E.n)];
      E(k) = Edge{a.X, a.Y, Sub(b.X, a.X), Sub(b.Y, a.Y)};
    }
    WithWriter(path, Surface, Surface.BrushColor(), [&](auto& w) {
      path.WithCrossings(Points, [&](const auto& crossings) {
        if (Fillable(E, crossings)) ClipEars(path, w, E, crossings);
      });
    });
  }

  // The outline: the points as passed, solid, whatever the pen style.
  const size_t high = count - 1;
  for (size_t i = 0; i < high; ++i)
    PenLineOn(path, Surface, Points[i].X, Points[i].Y, Points[i + 1].X, Points[i + 1].Y);
  PenLineOn(path, Surface, Points[high].X, Points[high].Y, Points[0].X, Points[0].Y);
}
template void FillPolygonOn(ReferencePath, TCorvex&, std::span<const TPoint>);
template void FillPolygonOn(FastPath, TCorvex&, std::span<const TPoint>);

void TCorvex::FillPolygon(std::span<const TPoint> Points) {
  WithPath([&](auto path) { FillPolygonOn(path, *this, Points); });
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
