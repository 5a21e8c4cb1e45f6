// Outline and filled shapes on a canvas: Rectangle, Ellipse, RoundRect,
// MoveTo/LineTo.
//
// Every closed shape is a convex set of pixels given row by row as one span
// [left, right]. The brush fills the spans; the pen draws the shape's edge:
// the pixels of the set that have a 4-neighbour outside it. A pen wider than
// one pixel is stamped centred on each edge pixel (a square for rectangles,
// a disc for the curved shapes). All coordinates are 32-bit; the arithmetic
// runs in 64 bits, and only rows and columns that can reach the bitmap are
// visited, so a huge shape costs no more than the bitmap it lands on.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "toolkit/graphics/Bitmap.h"
#include "toolkit/graphics/Canvas.h"
#include "toolkit/graphics/Checked.h"

namespace {

struct Span {
  int64_t Left, Right;  // inclusive; empty when Left > Right
};

// Writes pixel words into a bitmap, clipped, and remembers what it touched.
class SpanWriter {
 public:
  explicit SpanWriter(TBitmap& bitmap) : FBitmap(bitmap) {}

  void Fill(int64_t y, int64_t x1, int64_t x2, uint32_t word) {
    if (y < 0 || y >= FBitmap.Height()) return;
    x1 = std::max<int64_t>(x1, 0);
    x2 = std::min<int64_t>(x2, int64_t(FBitmap.Width()) - 1);
    if (x1 > x2) return;
    uint32_t* row = FBitmap.ScanLine(int32_t(y));
    std::fill(row + x1, row + x2 + 1, word);
    if (!FAny) {
      FTouched = Rect(int32_t(x1), int32_t(y), int32_t(x2 + 1), int32_t(y + 1));
      FAny = true;
    } else {
      FTouched.Left = std::min(FTouched.Left, int32_t(x1));
      FTouched.Top = std::min(FTouched.Top, int32_t(y));
      FTouched.Right = std::max(FTouched.Right, int32_t(x2 + 1));
      FTouched.Bottom = std::max(FTouched.Bottom, int32_t(y + 1));
    }
  }
  bool Any() const { return FAny; }
  const TRect& Touched() const { return FTouched; }
  int64_t Width() const { return FBitmap.Width(); }
  int64_t Height() const { return FBitmap.Height(); }

 private:
  TBitmap& FBitmap;
  bool FAny = false;
  TRect FTouched;
};

// The pen as a stamp: for each row offset dy in [-Low, High] the columns
// [-Extent(dy).first, Extent(dy).second] it covers around its centre pixel.
// A pen of width w covers w pixels, w / 2 of them left of (above) the centre.
class PenStamp {
 public:
  PenStamp(int32_t width, bool round) {
    FWidth = std::max<int32_t>(1, checked::ToInt16(width));
    FLow = FWidth / 2;
    FHigh = (FWidth - 1) / 2;
    const int64_t c = FLow - FHigh;  // 0 for odd widths, 1 for even ones
    const int64_t w2 = int64_t(FWidth) * FWidth;
    for (int64_t dy = -FLow; dy <= FHigh; ++dy) {
      int64_t lo = FLow, hi = FHigh;
      if (round) {
        // A disc of diameter w centred on the stamp's middle:
        // (2dx + c)^2 + (2dy + c)^2 <= w^2.
        const int64_t t = w2 - (2 * dy + c) * (2 * dy + c);
        while (lo > 0 && (c - 2 * lo) * (c - 2 * lo) > t) --lo;
        while (hi > 0 && (2 * hi + c) * (2 * hi + c) > t) --hi;
      }
      FExtents.push_back({lo, hi});
    }
  }
  int32_t Width() const { return FWidth; }
  int64_t Low() const { return FLow; }
  int64_t High() const { return FHigh; }

  // Stamps the pen on every pixel of row y from x1 to x2.
  void StampInterval(SpanWriter& out, int64_t y, int64_t x1, int64_t x2, uint32_t word) const {
    if (FWidth == 1) {
      out.Fill(y, x1, x2, word);
      return;
    }
    const int64_t firstDy = std::max<int64_t>(-FLow, -y);
    const int64_t lastDy = std::min<int64_t>(FHigh, out.Height() - 1 - y);
    for (int64_t dy = firstDy; dy <= lastDy; ++dy) {
      const auto& [lo, hi] = FExtents[size_t(dy + FLow)];
      out.Fill(y + dy, x1 - lo, x2 + hi, word);
    }
  }

 private:
  int32_t FWidth;
  int64_t FLow, FHigh;
  std::vector<std::pair<int64_t, int64_t>> FExtents;
};

// The span of the ellipse inscribed in the box [left, left + w) x [top, top + h)
// at row y (top <= y < top + h): the pixels (x, y) whose centres satisfy
// (2x - S)^2 / w^2 + (2y - T)^2 / h^2 <= 1 with S = 2 left + w - 1 and
// T = 2 top + h - 1, so the ellipse touches all four sides of its box.
Span EllipseRow(int64_t left, int64_t top, int64_t w, int64_t h, int64_t y) {
  const int64_t v = 2 * y - (2 * top + h - 1);
  const __int128 r = (__int128)h * h - (__int128)v * v;  // >= 2h - 1 > 0 inside the box
  // Largest u with u^2 h^2 <= w^2 r, first estimated, then made exact where
  // the products fit 128 bits (boxes below 2^30).
  // (The quotient is positive: its floor is its truncation.)
  int64_t u = int64_t(ext::Trunc(Extended(w) * ext::Sqrt(Extended(r)) / Extended(h)));
  if (w < (int64_t(1) << 30) && h < (int64_t(1) << 30)) {
    const auto fits = [&](int64_t cand) {
      return (__int128)cand * cand * h * h <= (__int128)w * w * r;
    };
    while (u > 0 && !fits(u)) --u;
    while (fits(u + 1)) ++u;
  }
  const int64_t s = 2 * left + w - 1;
  // |2x - s| <= u  <=>  ceil((s - u) / 2) <= x <= floor((s + u) / 2)
  const auto floorDiv2 = [](int64_t a) { return a >= 0 ? a / 2 : -((-a + 1) / 2); };
  return {-floorDiv2(u - s), floorDiv2(s + u)};
}

// Draws a convex pixel set given by rowSpan(y) for top <= y < bottom: the
// brush fills it (unless `brush` is null), then the pen draws its edge.
template <class RowSpan>
void DrawConvex(SpanWriter& out, int64_t top, int64_t bottom, RowSpan rowSpan,
                const uint32_t* brush, const PenStamp& pen, uint32_t penWord) {
  if (top >= bottom) return;
  // Rows whose pixels, or whose pen stamps, can reach the bitmap.
  const int64_t first = std::max<int64_t>(top, -pen.High());
  const int64_t last = std::min<int64_t>(bottom - 1, out.Height() - 1 + pen.Low());
  if (brush) {
    for (int64_t y = std::max<int64_t>(first, 0); y <= std::min<int64_t>(last, out.Height() - 1);
         ++y) {
      const Span s = rowSpan(y);
      out.Fill(y, s.Left, s.Right, *brush);
    }
  }
  const auto spanAt = [&](int64_t y) -> std::optional<Span> {
    if (y < top || y >= bottom) return std::nullopt;
    return rowSpan(y);
  };
  // Columns beyond these cannot reach the bitmap, whatever the pen.
  const int64_t minX = -pen.High() - 1, maxX = out.Width() + pen.Low();
  const auto stamp = [&](int64_t y, int64_t x1, int64_t x2) {
    x1 = std::max(x1, minX);
    x2 = std::min(x2, maxX);
    if (x1 <= x2) pen.StampInterval(out, y, x1, x2, penWord);
  };
  for (int64_t y = first; y <= last; ++y) {
    const Span s = rowSpan(y);
    if (s.Left > s.Right) continue;
    const auto above = spanAt(y - 1), below = spanAt(y + 1);
    Span inner{1, 0};
    if (above && below) {
      inner.Left = std::max({s.Left + 1, above->Left, below->Left});
      inner.Right = std::min({s.Right - 1, above->Right, below->Right});
    }
    if (inner.Left > inner.Right) {
      stamp(y, s.Left, s.Right);
    } else {
      stamp(y, s.Left, inner.Left - 1);
      stamp(y, inner.Right + 1, s.Right);
    }
  }
}

// Fills with the brush (unless it is clear) and outlines with the pen, round
// or square, the convex pixel set of DrawConvex; says what it wrote, if
// anything.
template <class RowSpan>
std::optional<TRect> FillAndOutline(TBitmap& bitmap, const TPen& pen, bool roundPen,
                                    const TBrush& brush, int64_t top, int64_t bottom,
                                    RowSpan rowSpan) {
  const PenStamp stamp(pen.Width, roundPen);
  const uint32_t fill = TColorToPixelWord(brush.Color);
  SpanWriter out(bitmap);
  DrawConvex(out, top, bottom, rowSpan, brush.Style == TBrushStyle::bsClear ? nullptr : &fill,
             stamp, TColorToPixelWord(pen.Color));
  if (!out.Any()) return std::nullopt;
  return out.Touched();
}

// A box given by two corners in any order, as [x1, x2) x [y1, y2).
struct Box {
  int64_t X1, Y1, X2, Y2;
  int64_t W() const { return X2 - X1; }
  int64_t H() const { return Y2 - Y1; }
};
Box Ordered(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

}  // namespace

void TCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const Box b = Ordered(x1, y1, x2, y2);
  if (b.W() <= 0 || b.H() <= 0) return;
  const auto written = FillAndOutline(FBitmap, Pen, false, Brush, b.Y1, b.Y2, [&](int64_t) {
    return Span{b.X1, b.X2 - 1};
  });
  if (written) Changed(*written);
}

void TCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const Box b = Ordered(x1, y1, x2, y2);
  if (b.W() <= 0 || b.H() <= 0) return;
  const auto written = FillAndOutline(FBitmap, Pen, true, Brush, b.Y1, b.Y2, [&](int64_t y) {
    return EllipseRow(b.X1, b.Y1, b.W(), b.H(), y);
  });
  if (written) Changed(*written);
}

void TCanvas::RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
  const Box b = Ordered(x1, y1, x2, y2);
  if (b.W() <= 0 || b.H() <= 0) return;
  // The corner ellipse is at most as large as the box itself.
  const int64_t cw = std::min<int64_t>(std::abs(int64_t(x3)), b.W());
  const int64_t ch = std::min<int64_t>(std::abs(int64_t(y3)), b.H());
  const auto written = FillAndOutline(FBitmap, Pen, true, Brush, b.Y1, b.Y2, [&](int64_t y) {
    // Rows within half a corner height of the top or bottom edge are inset
    // by the corner ellipse; the rows between run full width.
    const int64_t d = std::min(y - b.Y1, b.Y2 - 1 - y);
    int64_t inset = 0;
    if (cw > 0 && ch > 0 && d <= (ch - 1) / 2) inset = EllipseRow(0, 0, cw, ch, d).Left;
    return Span{b.X1 + inset, b.X2 - 1 - inset};
  });
  if (written) Changed(*written);
}

void TCanvas::MoveTo(int32_t x, int32_t y) { FPenPos = Point(x, y); }

void TCanvas::LineTo(int32_t x, int32_t y) {
  const int64_t x0 = FPenPos.X, y0 = FPenPos.Y;
  FPenPos = Point(x, y);
  const int64_t dx = int64_t(x) - x0, dy = int64_t(y) - y0;
  const int64_t adx = std::abs(dx), ady = std::abs(dy);
  const int64_t steps = std::max(adx, ady);  // pixels drawn: the end point is left out
  if (steps == 0) return;
  const PenStamp pen(Pen.Width, true);
  const uint32_t word = TColorToPixelWord(Pen.Color);
  SpanWriter out(FBitmap);
  // Pixel i of the line lies i steps along the major axis and
  // round(i * minor / major) along the minor one (halves away from the
  // start), computed directly so that only the steps that can reach the
  // bitmap are visited.
  const bool xMajor = adx >= ady;
  const int64_t major0 = xMajor ? x0 : y0, minor0 = xMajor ? y0 : x0;
  const int64_t majorDir = (xMajor ? dx : dy) < 0 ? -1 : 1,
                minorDir = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const int64_t minorLen = xMajor ? ady : adx;
  const int64_t reachLo = -pen.High() - 1,
                reachHi = (xMajor ? out.Width() : out.Height()) + pen.Low();
  // Steps i with reachLo <= major0 + majorDir * i <= reachHi.
  int64_t iFirst = 0, iLast = steps - 1;
  if (majorDir > 0) {
    iFirst = std::max(iFirst, reachLo - major0);
    iLast = std::min(iLast, reachHi - major0);
  } else {
    iFirst = std::max(iFirst, major0 - reachHi);
    iLast = std::min(iLast, major0 - reachLo);
  }
  for (int64_t i = iFirst; i <= iLast; ++i) {
    const int64_t minorOff = int64_t(((__int128)2 * i * minorLen + steps) / ((__int128)2 * steps));
    const int64_t maj = major0 + majorDir * i, min = minor0 + minorDir * minorOff;
    const int64_t px = xMajor ? maj : min, py = xMajor ? min : maj;
    if (py < -pen.High() - 1 || py > out.Height() + pen.Low()) continue;
    pen.StampInterval(out, py, px, px, word);
  }
  if (out.Any()) Changed(out.Touched());
}
