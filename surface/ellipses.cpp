// Ellipses and elliptic arcs: the filled ellipse, and the one outline engine
// that walks the ellipse a pixel step at a time, counter-clockwise on screen,
// stamping the pen under the dash pattern and finishing arcs with arrow heads.
//
// The walk cuts the ellipse at its four 45-degree points (+-X0, +-Y0) into
// four regions. In the top and bottom regions a place is an x offset from the
// centre and a step moves one column; in the left and right regions it is a
// y offset and a step moves one row:
//
//              top: x = X0 .. -X0+1, stepping left
//            +-----------------------+
//   left:    |                       |   right:
//   y = -Y0  |                       |   y = Y0 .. -Y0+1,
//   .. Y0-1, |                       |   stepping up
//   stepping +-----------------------+
//   down       bottom: x = -X0 .. X0-1, stepping right
//
// A corner shared by two regions belongs to the region entered there, so a
// whole turn has 4 * (X0 + Y0) places, each visited once.
#include <array>
#include <cmath>
#include <cstdlib>

#include "surface/Corvex.h"
#include "surface/CorvexInternal.h"
#include "surface/Paths.h"
#include "toolkit/graphics/Checked.h"

using namespace checked;

namespace {

enum class Region : uint8_t { Top = 0, Left = 1, Bottom = 2, Right = 3 };

struct Place {
  Region region;
  int32_t position;
  bool operator==(const Place&) const = default;
};

// The ellipse inscribed in a box: centre, radii, and the walk over it.
// An odd box loses its last column or row.
struct EllipseWalk {
  int32_t cx, cy, rx, ry;
  int32_t a2 = 0, b2 = 0, X0 = 0, Y0 = 0;
  float yPerX = 0, xPerY = 0;  // ry/rx and rx/ry, single precision

  EllipseWalk(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
      : cx((x1 + x2) / 2),
        cy((y1 + y2) / 2),
        rx(std::abs(x2 - x1) / 2),
        ry(std::abs(y2 - y1) / 2) {}

  // Boxes narrower than 2 pixels or wider than 2001 draw nothing.
  bool Drawable() const { return rx != 0 && ry != 0 && rx <= 1000 && ry <= 1000; }

  // The region limits and ratios; call only on a drawable box.
  void Prepare() {
    a2 = rx * rx;
    b2 = ry * ry;
    const float s = float(ext::Sqrt(Extended(a2 + b2)));
    X0 = ToInt16(Round<int32_t>(Extended(a2) / s));
    Y0 = ToInt16(Round<int32_t>(Extended(b2) / s));
    yPerX = float(Extended(ry) / rx);
    xPerY = float(Extended(rx) / ry);
  }

  int32_t Places() const { return 4 * (X0 + Y0); }

  // Offset of a place from the centre. The bias is 0.25, not one half.
  template <class Roots = ReferenceRoots>
  TPoint ArcPoint(Place p) const {
    const int32_t v = p.position;
    switch (p.region) {
      case Region::Top:
      case Region::Bottom: {
        const int32_t y = Roots::Of(a2 - v * v, yPerX, 0.25_ext);
        return {v, p.region == Region::Top ? -y : y};
      }
      case Region::Left:
      case Region::Right: {
        const int32_t x = Roots::Of(b2 - v * v, xPerY, 0.25_ext);
        return {p.region == Region::Left ? -x : x, v};
      }
    }
    return {0, 0};
  }

  // Moves a place that sits on (or beyond) the leaving value of its region
  // into the next region, repeatedly, so that an empty region (X0 = 0 or
  // Y0 = 0) is passed through at once. At most one region pair is empty, so
  // four changes always suffice.
  void ForwardRegionChange(Place& p) const {
    for (int k = 0; k < 4; ++k) {
      if (p.region == Region::Top && p.position <= -X0)
        p = {Region::Left, -Y0};
      else if (p.region == Region::Left && p.position >= Y0)
        p = {Region::Bottom, -X0};
      else if (p.region == Region::Bottom && p.position >= X0)
        p = {Region::Right, Y0};
      else if (p.region == Region::Right && p.position <= -Y0)
        p = {Region::Top, X0};
      else
        return;
    }
  }

  void BackwardRegionChange(Place& p) const {
    for (int k = 0; k < 4; ++k) {
      if (p.region == Region::Top && p.position > X0)
        p = {Region::Right, -Y0 + 1};
      else if (p.region == Region::Left && p.position < -Y0)
        p = {Region::Top, -X0 + 1};
      else if (p.region == Region::Bottom && p.position < -X0)
        p = {Region::Left, Y0 - 1};
      else if (p.region == Region::Right && p.position > Y0)
        p = {Region::Bottom, X0 - 1};
      else
        return;
    }
  }

  void StepForward(Place& p) const {
    const bool down = p.region == Region::Top || p.region == Region::Right;
    p.position += down ? -1 : 1;
    ForwardRegionChange(p);
  }

  void StepBack(Place& p) const {
    const bool up = p.region == Region::Top || p.region == Region::Right;
    p.position += up ? 1 : -1;
    BackwardRegionChange(p);
  }

  // Forward steps from the first place of the top region: 0 .. Places() - 1.
  int32_t ArcIndex(Place p) const {
    switch (p.region) {
      case Region::Top: return X0 - p.position;
      case Region::Left: return 2 * X0 + Y0 + p.position;
      case Region::Bottom: return 3 * X0 + 2 * Y0 + p.position;
      case Region::Right: return 4 * X0 + 3 * Y0 - p.position;
    }
    return 0;
  }

  // The point toward the direction (x, y) from the centre, projected onto
  // the ellipse along its ray, and the place it starts or ends the walk at.
  struct Projection {
    TPoint tip;  // absolute
    Place place;
  };
  Projection Project(int32_t x, int32_t y) const {
    // Each product is rounded to single precision before it is squared.
    const float px = float(Mul(x, ry)), py = float(Mul(y, rx));
    const Extended root = ext::Sqrt(Extended(px) * px + Extended(py) * py);
    if (root == 0) throw EZeroDivide();  // the callers never pass the centre itself
    const float k = float(Extended(Mul(rx, ry)) / root);
    const int32_t sx = Round<int32_t>(Extended(x) * k);
    const int32_t sy = Round<int32_t>(Extended(y) * k);
    Projection r{{Add(cx, sx), Add(cy, sy)}, {}};
    if (std::abs(sx) <= X0)
      r.place = {y > 0 ? Region::Bottom : Region::Top, sx};
    else
      r.place = {x < 0 ? Region::Left : Region::Right, sy};
    ForwardRegionChange(r.place);
    return r;
  }

  // An arc head: the tip, then the two corners of its base, which lies along
  // the ellipse's normal at the base centre `base` (an offset from the
  // centre), HalfWidth W to either side.
  std::array<TPoint, 3> Head(TPoint tip, TPoint base, float W) const {
    float dx, dy;
    if (base.X == 0) {
      dx = 0;
      dy = W;
    } else {
      const float t = float(Extended(Mul(base.Y, a2)) / Mul(base.X, b2));
      const float u = float(1.0_ext / ext::Sqrt(Extended(t) * t + 1.0_ext));
      dx = float(Extended(u) * W);
      dy = float(Extended(u) * t * W);
    }
    const Extended bx = Add(cx, base.X), by = Add(cy, base.Y);
    return {tip, TPoint{Trunc<int32_t>(bx + dx + 0.5_ext), Trunc<int32_t>(by + dy + 0.5_ext)},
            TPoint{Trunc<int32_t>(bx - dx + 0.5_ext), Trunc<int32_t>(by - dy + 0.5_ext)}};
  }
};

}  // namespace

namespace {

// The rows of a filled ellipse, top to bottom: w = trunc(sqrt(b2 - i^2) *
// rx / ry); the two end rows are single pixels.
template <class Writer, class Roots>
void FillEllipseRows(Writer& w, const EllipseWalk& e, Roots) {
  // b2 is a float holding an integer below 2^20, so b2 - i * i is exact.
  const float b2 = float(e.ry * e.ry);
  const float q = float(Extended(e.rx) / e.ry);
  for (int32_t i = -e.ry; i <= e.ry; ++i) {
    const int32_t half = Roots::Of(int32_t(b2) - i * i, q, 0.0_ext);
    w.HSpan(Sub(e.cx, half), Add(e.cy, i), Add(e.cx, half));
  }
}

// The outline's walk: every place from `start` up to, not including, `end`
// (equal places make a whole turn; never more than a turn), or only the
// start when singleStep. Step i is stamped when Down(i).
template <class Writer, class Roots, class Down>
void WalkOutline(Writer& w, const EllipseWalk& e, Place start, Place end, bool singleStep,
                 Down down, Roots) {
  Place place = start;
  for (int32_t i = 0; i < e.Places(); ++i) {
    const TPoint p = e.ArcPoint<Roots>(place);
    if (down(uint32_t(i))) w.Stamp(Add(e.cx, p.X), Add(e.cy, p.Y));
    if (singleStep) break;
    e.StepForward(place);
    if (place == end) break;
  }
}

// The fast path's walk (fast/ellipses.h). A one-pixel pen whose ellipse
// box lies inside the clip writes its pixels without a check: every place
// stamped lies in the box when the start's position does (the run from it
// goes toward its region's last value, and every later run starts at a
// region's first), as an offset of at most rx and ry, since trunc(sqrt(a2
// - v^2) ry / rx + 0.25) <= ry, and no offset from a 16-bit centre can
// overflow. Any other pen stamps through the writer, which checks.
template <class Writer, class Roots, class Down>
void WalkByRuns(Writer& w, TCorvex& Surface, const EllipseWalk& e, Place start, Place end,
                Down down, Roots) {
  const TRect& c = Surface.ClipRect();
  const bool across = start.region == Region::Top || start.region == Region::Bottom;
  const bool inside = Surface.PenWidth() == 1 && e.cx - e.rx >= c.Left && e.cx + e.rx < c.Right &&
                      e.cy - e.ry >= c.Top && e.cy + e.ry < c.Bottom &&
                      std::abs(start.position) <= (across ? e.rx : e.ry);
  if (inside) {
    CORVEX_BRANCH(OutlineRunsInside);
    WalkOutlineByRuns<Roots>(e, start, end, down,
                             [&](TPoint p) { w.PixelInside(e.cx + p.X, e.cy + p.Y); });
  } else {
    CORVEX_BRANCH(OutlineRuns);
    WalkOutlineByRuns<Roots>(e, start, end, down,
                             [&](TPoint p) { w.Stamp(Add(e.cx, p.X), Add(e.cy, p.Y)); });
  }
}

}  // namespace

namespace {

// The outline engine of Ellipse and Arc: box, start and end directions,
// and the arrow bits (only $40 and $80 of Flags are read).
template <class Path>
void EllipseArcOn(Path path, TCorvex& Surface, int x1, int y1, int x2, int y2, int x3, int y3,
                  int x4, int y4, int Flags) {
  const int16_t bx1 = ToInt16(x1), by1 = ToInt16(y1), bx2 = ToInt16(x2), by2 = ToInt16(y2);
  const int16_t sx3 = ToInt16(x3), sy3 = ToInt16(y3), ex4 = ToInt16(x4), ey4 = ToInt16(y4);
  const uint8_t flags = ToUInt8(Flags);
  const bool wantBegin = flags & ArrowBegin, wantEnd = flags & ArrowEnd;

  // The head allowance is made for every requested head, also one that the
  // fit test drops below.
  int32_t margin = (Surface.PenWidth() >> 1) + 2;
  float L = 0, W = 0;
  if (wantBegin || wantEnd) {
    Surface.GetArrowSize(L, W);
    margin += Trunc<int32_t>(Extended(W) + 1.0_ext);
  }
  Surface.SetChangedRect(bx1, by1, bx2, by2, ToUInt8(margin));

  EllipseWalk e(bx1, by1, bx2, by2);
  if (!e.Drawable()) return;
  const float r = DashStepRatio(Surface.PenWidth());
  e.Prepare();

  // Start and end as directions from the centre. The centre itself means the
  // rightmost point: (X0, 0), or (1, 0) on a box so narrow that X0 is 0.
  int32_t sdx = ToInt16(sx3 - e.cx), sdy = ToInt16(sy3 - e.cy);
  int32_t edx = ToInt16(ex4 - e.cx), edy = ToInt16(ey4 - e.cy);
  const int32_t rightmost = e.X0 > 0 ? e.X0 : 1;
  if (sdx == 0 && sdy == 0) sdx = rightmost;
  if (edx == 0 && edy == 0) edx = rightmost;
  const EllipseWalk::Projection from = e.Project(sdx, sdy);
  const EllipseWalk::Projection to = e.Project(edx, edy);
  Place start = from.place, end = to.place;

  // Arrow heads pull the ends of the walk in along the curve.
  bool drawBegin = false, drawEnd = false;
  std::array<TPoint, 3> beginHead{}, endHead{};
  bool singleStep = false;
  if (wantBegin || wantEnd) {
    int32_t len = e.ArcIndex(end) - e.ArcIndex(start);
    if (len <= 0) len += e.Places();  // equal places: a whole turn
    drawEnd = wantEnd && EndHeadFits(L, len);
    drawBegin = wantBegin && BeginHeadFits(L, len);
    const int32_t shift = Trunc<int32_t>(Extended(L) + 0.5_ext) + 1;
    if (drawBegin) {
      for (int32_t k = 0; k < shift; ++k) e.StepForward(start);
      beginHead = e.Head(from.tip, e.ArcPoint(start), W);
    }
    if (drawEnd) {
      for (int32_t k = 0; k < shift; ++k) e.StepBack(end);
      endHead = e.Head(to.tip, e.ArcPoint(end), W);
    }
    // The fit test does not keep the moved ends in order. When they meet or
    // cross, the body is the single step at the moved start, as a line's is
    // when its heads use it up, instead of a walk round the whole ellipse.
    const int32_t moved = (drawBegin ? shift : 0) + (drawEnd ? shift : 0);
    singleStep = len - moved <= 0;
  }

  const uint16_t mask = Surface.StyleMask();
  auto down = [mask, r](uint32_t i) { return mask == 0xFFFF || DashStepDown(mask, r, i); };
  using Roots = typename Path::Roots;
  WithWriter(path, Surface, Surface.PenColor(), [&](auto& w) {
    if constexpr (Path::kOutlineByRuns) {
      if (!singleStep) return WalkByRuns(w, Surface, e, start, end, down, Roots{});
    }
    WalkOutline(w, e, start, end, singleStep, down, Roots{});
  });

  if (drawBegin) FillPolygonOn(path, Surface, beginHead);
  if (drawEnd) FillPolygonOn(path, Surface, endHead);
}

}  // namespace

void TCorvex::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int16_t ax = ToInt16(x1), ay = ToInt16(y1), bx = ToInt16(x2), by = ToInt16(y2);
  const EllipseWalk e(ax, ay, bx, by);
  // A filled ellipse that cannot be drawn leaves even ChangedRect alone.
  if (BrushEnabled && !e.Drawable()) return;
  WithPath([&](auto path) {
    using Roots = typename decltype(path)::Roots;
    if (BrushEnabled)
      WithWriter(path, *this, FBrushColor, [&](auto& w) { FillEllipseRows(w, e, Roots{}); });
    // The outline starts and ends toward the first corner.
    EllipseArcOn(path, *this, ax, ay, bx, by, ax, ay, ax, ay, 0);
  });
}

void TCorvex::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                  int32_t x4, int32_t y4) {
  const int16_t bx1 = ToInt16(x1), by1 = ToInt16(y1), bx2 = ToInt16(x2), by2 = ToInt16(y2);
  const int16_t sx3 = ToInt16(x3), sy3 = ToInt16(y3), ex4 = ToInt16(x4), ey4 = ToInt16(y4);
  WithPath([&](auto path) {
    EllipseArcOn(path, *this, bx1, by1, bx2, by2, sx3, sy3, ex4, ey4, ArrowFlags);
  });
}
