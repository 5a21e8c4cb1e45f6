#pragma once
// The two paths of every drawing operation. Internal to the surface; not
// installed.
//
// A public operation decides once, in WithPath, whether it runs on the
// reference or on the fast path, and hands the path down to everything it
// draws: the writer of its spans and stamps, the ellipse roots, the
// polygon crossing test, the span kernel, the one-pixel line, the flood
// fill and the picture kernels. The references define the pixels and the
// errors; the seeded differential tests run both and compare.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>

#include "surface/Branches.h"
#include "surface/Corvex.h"
#include "surface/EllipseRoots.h"
#include "surface/PolygonEdges.h"
#include "surface/SpanLayer.h"
#include "surface/fast/cpu.h"
#include "surface/fast/ellipses.h"
#include "surface/fast/floodfill.h"
#include "surface/fast/lines.h"
#include "surface/fast/picture.h"
#include "surface/fast/polygons.h"

struct ReferencePath {
  using Writer = DirectWriter;
  using Roots = ReferenceRoots;
  static constexpr bool kOutlineByRuns = false;
  static SpanKernel Span() { return ReferenceSpanUnderLevelRule; }
  template <class Fill>
  static void WithCrossings(std::span<const TPoint>, Fill&& fill) {
    fill(ReferenceCrossings{});
  }
  // The one-pixel line, the triangle rows and the picture copy have no
  // kernel of their own here: the caller's loop is the reference.
  static bool PixelLine(TCorvex&, int32_t, int32_t, float, float, const LineSteps&) {
    return false;
  }
  static bool TriangleRows(DirectWriter&, const std::array<TPoint, 3>&, float, float, float, float,
                           float) {
    return false;
  }
  static void FloodFill(TCorvex& Surface, int x, int y) { ReferenceFloodFill(Surface, x, y); }
  static bool PutPicture(TCorvex&, const TCorvex&, const PictureCopy&) { return false; }
};

struct FastPath {
  using Writer = UnionWriter;
  using Roots = FastRoots;
  // The ellipse outline is walked a region at a time (fast/ellipses.h).
  static constexpr bool kOutlineByRuns = true;
  static SpanKernel Span() { return ActiveKernels().span; }
  // The crossing test without checks when every coordinate is small enough
  // that nothing can overflow.
  template <class Fill>
  static void WithCrossings(std::span<const TPoint> Points, Fill&& fill) {
    auto small = [](const TPoint& p) {
      return std::abs(int64_t(p.X)) < SmallCrossings::kLimit &&
             std::abs(int64_t(p.Y)) < SmallCrossings::kLimit;
    };
    if (std::all_of(Points.begin(), Points.end(), small)) {
      CORVEX_BRANCH(CrossingsSmall);
      return fill(SmallCrossings{});
    }
    CORVEX_BRANCH(CrossingsChecked);
    fill(CheckedCrossings{});
  }
  static bool PixelLine(TCorvex& Surface, int32_t px, int32_t py, float fx, float fy,
                        const LineSteps& s) {
    return FastPixelLine(Surface, px, py, fx, fy, s);
  }
  // The rows of a polygon's triangle, where none can raise.
  static bool TriangleRows(UnionWriter& w, const std::array<TPoint, 3>& c, float xb, float xa,
                           float s13, float s12, float s23) {
    return FastTriangleRows(w, c, xb, xa, s13, s12, s23);
  }
  static void FloodFill(TCorvex& Surface, int x, int y) { FastFloodFill(Surface, x, y); }
  // A copy within one surface keeps the reference's order.
  static bool PutPicture(TCorvex& Target, const TCorvex& Source, const PictureCopy& Copy) {
    return &Source != &Target && FastPutPicture(Target, Source, Copy, ActiveKernels());
  }
};

// Runs op(path) on the path of this thread: the one place that reads it.
template <class Op>
void WithPath(Op&& op) {
  if (UseReference())
    op(ReferencePath{});
  else
    op(FastPath{});
}

// Runs draw(writer) with the path's writer in colour Word; the writer
// writes what it holds when draw returns or raises.
template <class Path, class Draw>
void WithWriter(Path, TCorvex& Surface, uint32_t Word, Draw&& draw) {
  typename Path::Writer w(Surface, Word);
  draw(w);
}

// The shapes that other shapes draw (the heads of lines and arcs, the
// outline of a polygon), on the path of the call that draws them. Defined
// for both paths in surface/polygons.cpp and surface/pen.cpp.
template <class Path>
void FillPolygonOn(Path, TCorvex& Surface, std::span<const TPoint> Points);
template <class Path>
void PenLineOn(Path, TCorvex& Surface, int x1, int y1, int x2, int y2);
