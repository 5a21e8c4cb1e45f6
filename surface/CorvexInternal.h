#pragma once
// Helpers shared by the surface's own .cpp files; not part of the unit's
// interface.
#include <array>
#include <cstdint>
#include <utility>

#include "surface/Corvex.h"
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
bool EndHeadFits(float Length, long double len);
bool BeginHeadFits(float Length, long double len);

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

// --- Fast paths and their references ---
//
// Every optimised loop of the surface keeps the straightforward code it
// replaces beside it, as the reference that defines its pixels and errors.
// The fast paths are used by default; the seeded differential tests switch
// to the reference and compare. One switch per thread.
enum class CorvexPath : uint8_t { Fast, Reference };
CorvexPath ActivePath();
void SelectPath(CorvexPath Path);
inline bool UseReference() { return ActivePath() == CorvexPath::Reference; }

// Selects a path for the lifetime of the object, then restores the old one.
class PathScope {
 public:
  explicit PathScope(CorvexPath Path) : FOld(ActivePath()) { SelectPath(Path); }
  ~PathScope() { SelectPath(FOld); }
  PathScope(const PathScope&) = delete;
  PathScope& operator=(const PathScope&) = delete;

 private:
  CorvexPath FOld;
};

// The brush spans of one polygon fill, written as their union: every span
// of the fill writes BrushColor under the level rule, which is idempotent
// for one word, so the pixels are those of the union in any order. A row
// keeps one open interval; a span that touches or overlaps it joins it,
// any other writes it out and takes its place. A span that would raise in
// HSpan goes through HSpan after the collected pixels are written, and the
// destructor writes what was collected when any other error ends the fill.
// It shares its row table with StampRun; the two are never open together.
class SpanRun {
 public:
  explicit SpanRun(TCorvex& Surface);
  ~SpanRun() { Flush(); }
  SpanRun(const SpanRun&) = delete;
  SpanRun& operator=(const SpanRun&) = delete;

  // Same pixels and errors as Surface.HSpan(x1, y, x2, BrushColor), deferred.
  void Span(int x1, int y, int x2) {
    if (uint32_t(x1) + 32768u > 65535u || uint32_t(x2) + 32768u > 65535u || uint32_t(y) + 32768u > 65535u)
      return Raise(x1, y, x2);
    if (y < FTop || y >= FBottom) return;
    if (x1 > x2) std::swap(x1, x2);
    const int32_t a = x1 > FLeft ? x1 : FLeft, b = x2 < FRight - 1 ? x2 : FRight - 1;
    if (a > b) return;
    const int32_t lo = FLo[y], hi = FHi[y];
    if (lo <= hi) {
      if (a <= hi + 1 && b >= lo - 1) {
        FLo[y] = int16_t(a < lo ? a : lo);
        FHi[y] = int16_t(b > hi ? b : hi);
        return;
      }
      WriteOut(y);  // disjoint: the old interval goes out
    }
    FLo[y] = int16_t(a);
    FHi[y] = int16_t(b);
    if (FLast < FFirst) {
      FFirst = FLast = y;
    } else {
      if (y < FFirst) FFirst = y;
      if (y > FLast) FLast = y;
    }
  }
  void Flush();

 private:
  void Raise(int x1, int y, int x2);
  void WriteOut(int32_t y);
  TCorvex& FSurface;
  uint32_t FWord;
  int32_t FLeft, FTop, FRight, FBottom;
  int32_t FFirst = 0, FLast = -1;  // rows held
  int16_t *FLo, *FHi;               // the shared row table, indexed by row
};

// The polygon fill's fast path decides the comparisons of t = float(n / d)
// (rounded from extended precision) with 0 and 1 on the integers, without dividing. The float is the correctly rounded
// quotient (n and d are exact in extended precision, whose 64 bits exceed
// 2 * 24 + 2, so its double rounding is innocuous), and rounding to
// nearest, ties to even, gives:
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

// One step of a digital differential analyser: a + b rounded to a float.
// The reference forms the sum in extended precision and then rounds it to
// single precision; since the extended mantissa has at least 2 * 24 + 2
// bits, that double rounding always gives the correctly rounded sum, which
// is exactly what single-precision addition gives.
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

// Writes Word over Count consecutive pixels from p under the level rule:
// a pixel takes Word when (Word and 3) <= its own level. Word's top byte
// must be zero. SpanUnderLevelRule is the SSE2 kernel of the span layer,
// ReferenceSpanUnderLevelRule the plain loop it replaces.
void SpanUnderLevelRule(uint32_t* p, int32_t Count, uint32_t Word);
void ReferenceSpanUnderLevelRule(uint32_t* p, int32_t Count, uint32_t Word);

// The pen stamps of one drawing call, written as the union of their pixels.
//
// Every stamp of one call writes the same colour word under the level rule,
// and the rule is idempotent for one word: a pixel either takes the word
// (and then keeps it on every later stamp) or refuses it every time. So the
// pixels a run of stamps leaves are those of the union of the stamps, in any
// order, each written once. The run collects the union row by row: stamps
// that follow each other (moving at most one pixel in x and in y, with y
// going one way only) form a segment, and in a segment the stamps that touch
// a row are consecutive and each covers the pen's centre column, so their
// union on that row is one interval, kept as (lo, hi). A stamp that breaks
// the segment writes the segment out first.
//
// Errors keep their place: a stamp whose square would leave the 16-bit
// range goes through StampPen itself after the collected pixels are
// written, so it raises at the same point, after the same pixels; and the
// destructor writes what was collected when any other error ends the call.
class StampRun {
 public:
  explicit StampRun(TCorvex& Surface);
  ~StampRun() { Flush(); }
  StampRun(const StampRun&) = delete;
  StampRun& operator=(const StampRun&) = delete;

  // Same pixels and errors as Surface.StampPen(x, y), deferred.
  void Stamp(int x, int y) {
    if (FWidth != 1) return StampWide(x, y);
    // A one-pixel pen writes its pixel at once; outside the clip it only
    // checks its point as StampPen does (the clip lies inside 16 bits).
    if (uint32_t(x) - uint32_t(FLeft) < FClipWidth && uint32_t(y) - uint32_t(FTop) < FClipHeight) {
      uint32_t* p = reinterpret_cast<uint32_t*>(FRowZero + 4 * intptr_t(x) - intptr_t(y) * FRowStride);
      const uint32_t old = *p;
      *p = FLevel <= (old & 3) ? FColor : old;
    } else if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) {
      throw ERangeError();
    }
  }
  // Writes every collected pixel.
  void Flush();

 private:
  void StampWide(int x, int y);
  void StartSegment();
  TCorvex& FSurface;
  uint8_t* FRowZero;
  intptr_t FRowStride;
  uint32_t FColor, FLevel;
  int32_t FLeft;
  uint32_t FClipWidth, FClipHeight;
  bool FDirect;        // no collecting: width 1 writes its pixel at once; odd masks stamp
  int32_t FWidth, FRadius;
  int32_t FTop, FBottom;  // clip rows
  bool FHasLast = false;
  int32_t FLastX = 0, FLastY = 0, FDirY = 0;
  int32_t FSegFirst = 0, FSegLast = -1;  // rows held by the segment
  alignas(16) int16_t FLo[40], FHi[40];  // each mask row's extent; beyond the width: empty
};
