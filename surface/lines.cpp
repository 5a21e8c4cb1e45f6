// Lines and pen styles: the dash patterns and the styled line with its
// arrow heads.
#include <xmmintrin.h>

#include <array>
#include <cmath>

#include "surface/Corvex.h"
#include "surface/CorvexInternal.h"
#include "toolkit/graphics/Checked.h"

using namespace checked;

float DashStepRatio(int PenWidth) {
  if (PenWidth == 0) throw EZeroDivide();
  return float(1.0L / PenWidth);
}

bool DashStepDown(uint16_t StyleMask, float r, uint32_t i) {
  const long double at = (long double)i * r;
  const uint32_t p = Trunc<uint32_t>(at) & 15;
  const uint32_t q = Trunc<uint32_t>(at + 0.9L) & 15;  // looks ahead 0.9 of a position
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
  float dx = float(Sub(x2, x1)), dy = float(Sub(y2, y1));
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

  dx = float(Sub(x2, x1));
  dy = float(Sub(y2, y1));
  uint16_t n;
  float xstep = 0, ystep = 0;
  if (std::fabs(dy) > std::fabs(dx)) {  // steep
    n = Trunc<uint16_t>(std::fabs(dy));
    ystep = dy > 0 ? 1.0f : -1.0f;
    xstep = float((long double)dx / n);
  } else {  // ties go to the x-driven branch
    n = Trunc<uint16_t>(std::fabs(dx));
    if (n > 0) {  // the heads may have used up the whole line: one step
      xstep = dx > 0 ? 1.0f : -1.0f;
      ystep = float((long double)dy / n);
    }
  }

  const float r = DashStepRatio(FPenWidth);
  int32_t px = x1, py = y1;
  float fx = float(x1), fy = float(y1);
  if (UseReference()) {
    for (uint32_t i = 0; i <= n; ++i) {
      if (DashStepDown(FStyleMask, r, i)) StampPen(px, py);
      fx = float((long double)fx + xstep);
      px = Round<int32_t>(fx);
      fy = float((long double)fy + ystep);
      py = Round<int32_t>(fy);
    }
  } else {
    // The same steps with single-precision sums (exact, see StepSum), the
    // solid pattern without its test, and the stamps written as their union.
    const bool solid = FStyleMask == 0xFFFF;
    if (solid && FPenWidth == 1) {
      ThinSolidBody(px, py, fx, fy, xstep, ystep, n);
    } else {
      StampRun run(*this);
      for (uint32_t i = 0; i <= n; ++i) {
        if (solid || DashStepDown(FStyleMask, r, i)) run.Stamp(px, py);
        fx = StepSum(fx, xstep);
        px = PixelRound32(fx);
        fy = StepSum(fy, ystep);
        py = PixelRound32(fy);
      }
    }
  }

  if (heads.Begin) FillPolygon(beginHead);
  if (heads.End) FillPolygon(endHead);
}

// The body of a solid one-pixel line: every step is a stamp of one pixel,
// written at once, with the values the loop needs kept in registers. A
// point outside the clip raises only when it leaves 16 bits, as StampPen's
// check of its point does.
void TCorvex::ThinSolidBody(int32_t px, int32_t py, float fx, float fy, float xstep, float ystep,
                            uint32_t n) {
  uint8_t* const zero = FRowZero;
  const intptr_t stride = FRowStride;
  const uint32_t color = FPenColor, level = FPenLevel;
  const uint32_t left = uint32_t(FClipRect.Left), top = uint32_t(FClipRect.Top);
  const uint32_t width = uint32_t(FClipRect.Right - FClipRect.Left);
  const uint32_t height = uint32_t(FClipRect.Bottom - FClipRect.Top);
  // On a surface far larger than the caches every step of a steep line
  // reads a pixel of its own cache line: a second walk of the same sums,
  // kAhead steps in front, fetches the pixels before they are read.
  constexpr uint32_t kAhead = 16;
  const bool fetch = int64_t(stride) * Height() > (int64_t(1) << 23) && n > kAhead;
  float ax = fx, ay = fy;
  if (fetch)
    for (uint32_t k = 0; k < kAhead; ++k) {
      ax = StepSum(ax, xstep);
      ay = StepSum(ay, ystep);
    }
  for (uint32_t i = 0; i <= n; ++i) {
    if (fetch) {
      const int32_t qx = int32_t(double(ax) + 0.5), qy = int32_t(double(ay) + 0.5);
      if (uint32_t(qx) - left < width && uint32_t(qy) - top < height)
        _mm_prefetch(reinterpret_cast<const char*>(zero + 4 * intptr_t(qx) - intptr_t(qy) * stride), _MM_HINT_T0);
      ax = StepSum(ax, xstep);
      ay = StepSum(ay, ystep);
    }
    if (uint32_t(px) - left < width && uint32_t(py) - top < height) {
      uint32_t* p = reinterpret_cast<uint32_t*>(zero + 4 * intptr_t(px) - intptr_t(py) * stride);
      const uint32_t old = *p;
      *p = level <= (old & 3) ? color : old;
    } else if (px < INT16_MIN || px > INT16_MAX || py < INT16_MIN || py > INT16_MAX) {
      throw ERangeError();
    }
    fx = StepSum(fx, xstep);
    px = PixelRound32(fx);
    fy = StepSum(fy, ystep);
    py = PixelRound32(fy);
  }
}
