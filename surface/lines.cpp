// Lines and pen styles: the dash patterns and the styled line with its
// arrow heads.
#include <array>
#include <cmath>

#include "surface/Corvex.h"
#include "surface/CorvexInternal.h"
#include "surface/Paths.h"
#include "toolkit/graphics/Checked.h"

using namespace checked;

float DashStepRatio(int PenWidth) {
  if (PenWidth == 0) throw EZeroDivide();
  return float(1.0_ext / PenWidth);
}

bool DashStepDown(uint16_t StyleMask, float r, uint32_t i) {
  const Extended at = Extended(i) * r;
  const uint32_t p = Trunc<uint32_t>(at) & 15;
  const uint32_t q = Trunc<uint32_t>(at + 0.9_ext) & 15;  // looks ahead 0.9 of a position
  return (StyleMask >> (15 - p) & 1) && (StyleMask >> (15 - q) & 1);
}

void TCorvex::SetPenStyle(int Index) {
  const uint8_t i = ToUInt8(Index);
  FStyleMask = i < PenStyleMasks.size() ? PenStyleMasks[i] : PenStyleMasks[0];
}

// The body is stepped along its longer axis from the (possibly shortened)
// start; the dash pattern restarts at position 0 on every call. The arrow
// heads are filled after the body, so they cover its ends.
void TCorvex::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const float dx = float(Sub(x2, x1)), dy = float(Sub(y2, y1));
  if (dx == 0.0f && dy == 0.0f) {
    Dot(x1, y1);  // a line of length 0: no heads, no pattern
    return;
  }
  const LineHeads heads = PrepareLineHeads(*this, dx, dy);
  SetChangedRect(x1, y1, x2, y2, (FPenWidth >> 1) + 2 + heads.Margin);

  std::array<TPoint, 3> beginHead{}, endHead{};
  if (heads.Begin) {
    const TPoint base{Add(x1, heads.sx), Add(y1, heads.sy)};
    beginHead = HeadTriangle(TPoint{x1, y1}, base, heads.ox, heads.oy);
    x1 = base.X;
    y1 = base.Y;
  }
  if (heads.End) {
    const TPoint base{Sub(x2, heads.sx), Sub(y2, heads.sy)};
    endHead = HeadTriangle(TPoint{x2, y2}, base, heads.ox, heads.oy);
    x2 = base.X;
    y2 = base.Y;
  }

  // The body, stepped from its (possibly moved) start, which is stamped as
  // it is; the solid pattern needs no test.
  const LineSteps steps = DrivingAxis(float(Sub(x2, x1)), float(Sub(y2, y1)));
  const float r = DashStepRatio(FPenWidth);
  const uint16_t mask = FStyleMask;
  WithPath([&](auto path) {
    // A solid one-pixel body has a loop of its own (surface/fast/lines.cpp).
    const bool drawn = FPenWidth == 1 && mask == 0xFFFF &&
                       path.PixelLine(*this, x1, y1, float(x1), float(y1), steps);
    if (!drawn) {
      WithWriter(path, *this, FPenColor, [&](auto& w) {
        StampSteps(w, x1, y1, float(x1), float(y1), steps, PixelRound32,
                   [mask, r](uint32_t i) { return mask == 0xFFFF || DashStepDown(mask, r, i); });
      });
    }
    if (heads.Begin) FillPolygonOn(path, *this, beginHead);
    if (heads.End) FillPolygonOn(path, *this, endHead);
  });
}
