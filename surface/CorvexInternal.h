#pragma once
// What the surface's own files share; not part of the unit's interface and
// not installed. The layers, bottom up:
//   PixelGrid.h   where a pixel lives (RowZero, RowStride, ClipRect)
//   SpanLayer.h   the writers every shape draws through, and the path switch
//   this file     the arithmetic the shapes share: rounding, the line
//                 stepper, the dash rule, arrow heads
//   fast/*.h      the fast halves that pair with a reference in a shape file
#include <array>
#include <cmath>
#include <cstdint>

#include "surface/Corvex.h"
#include "surface/PixelGrid.h"
#include "surface/SpanLayer.h"
#include "surface/fast/polygons.h"
#include "toolkit/graphics/Checked.h"
#include "toolkit/graphics/Exceptions.h"

// The dash rule of styled outlines (lines and arcs). Step i of a stroke,
// counted from 0 at its start, is pen-down when the pattern position it
// belongs to and the position 0.9 of a position further on are both set in
// StyleMask (position 0 = bit 15). r is 1 / PenWidth rounded to a float;
// i * r is taken in extended precision, so at widths where r falls below
// 1 / PenWidth (25, 29, 31) a position starts one step late.
bool DashStepDown(uint16_t StyleMask, float r, uint32_t i);

// 1 / PenWidth as the dash rule uses it: computed in extended precision,
// stored as a float.
float DashStepRatio(int PenWidth);

// The fit test of arrow heads, shared by lines and arcs: with Length from
// GetArrowSize and len the stroke's length, an end head is drawn only when
// 1.2 * Length < len, a begin head only when 2.2 * Length < len (whether or
// not an end head is drawn).
bool EndHeadFits(float Length, Extended len);
bool BeginHeadFits(float Length, Extended len);

// The heads of a line from (x1, y1) to (x2, y2), prepared before its body is
// drawn. dx and dy are the line's differences as floats.
struct LineHeads {
  bool Begin = false, End = false;  // the requested heads that fit
  int16_t sx = 0, sy = 0;           // how far a drawn end moves back along the line
  float ox = 0, oy = 0;             // offset of the base corners across the line
  int Margin = 0;                   // allowance for the changed rectangle
};
LineHeads PrepareLineHeads(const TCorvex& Surface, float dx, float dy);

// A head's triangle: the tip, then the two base corners around Base.
std::array<TPoint, 3> HeadTriangle(TPoint Tip, TPoint Base, float ox, float oy);

// --- Rounding ---

// One step of a digital differential analyser: a + b rounded to a float.
// The defined arithmetic forms the sum in extended precision and then
// rounds it to single precision; since the extended mantissa has at least
// 2 * 24 + 2 bits, that double rounding always gives the correctly rounded
// sum, which is exactly what single-precision addition gives.
inline float StepSum(float a, float b) { return a + b; }

// trunc(v + 0.5) of a float, range-checked as checked::Round<int16_t> and
// Round<int32_t> do. v + 0.5 is exact in double precision for |v| >= 2^-29;
// below that every rounding of it truncates to 0 as well.
inline int32_t PixelRound16(float v) {
  const double t = double(v) + 0.5;
  if (!(t > -32769.0 && t < 32768.0)) throw ERangeError();
  return int32_t(t);
}
inline int32_t PixelRound32(float v) {
  const double t = double(v) + 0.5;
  if (!(t > -2147483649.0 && t < 2147483648.0)) throw ERangeError();
  return int32_t(t);
}

// --- The line stepper ---

// The driving axis of a line with differences dx, dy: the longer one (x on
// ties), n steps of 1 along it and of d / n across. n = 0 (nothing to step)
// leaves both steps 0.
struct LineSteps {
  uint16_t n = 0;
  float xstep = 0, ystep = 0;
};
inline LineSteps DrivingAxis(float dx, float dy) {
  LineSteps s;
  if (std::fabs(dy) > std::fabs(dx)) {  // steep
    s.n = checked::Trunc<uint16_t>(std::fabs(dy));
    s.ystep = dy > 0 ? 1.0f : -1.0f;
    s.xstep = float(Extended(dx) / s.n);
  } else {  // ties go to the x-driven branch
    s.n = checked::Trunc<uint16_t>(std::fabs(dx));
    if (s.n > 0) {
      s.xstep = dx > 0 ? 1.0f : -1.0f;
      s.ystep = float(Extended(dy) / s.n);
    }
  }
  return s;
}

// The n + 1 stamps of a stepped line from the accumulators (fx, fy): step
// i stamps (px, py) when Down(i); the points after the first are Round(f).
// The first point is the caller's (rounded or not).
template <class Writer, class Round, class Down>
void StampSteps(Writer& w, int32_t px, int32_t py, float fx, float fy, const LineSteps& s,
                Round round, Down down) {
  for (uint32_t i = 0;; ++i) {
    if (down(i)) w.Stamp(px, py);
    if (i == s.n) return;
    fx = StepSum(fx, s.xstep);
    fy = StepSum(fy, s.ystep);
    px = round(fx);
    py = round(fy);
  }
}
