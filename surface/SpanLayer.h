#pragma once
// The span layer: every pixel of every shape is written here. Internal to
// the surface; not installed.
//
// A shape's stepping loop is written once, over a writer. A writer offers
// two operations in one colour word:
//   HSpan(x1, y, x2)  a horizontal run, both ends inclusive, as TCorvex::HSpan
//   Stamp(x, y)       the pen laid down at (x, y), as TCorvex::StampPen
// both under the level rule and clipped to ClipRect, with the errors of the
// public primitives at the same point: a coordinate outside 16 bits raises
// ERangeError after every earlier pixel has been written.
//
// DirectWriter calls the public primitives one by one: it is the
// reference. UnionWriter (surface/fast/spans.cpp) writes the union of the
// call's pixels instead: one word under the level rule is idempotent (a
// pixel either takes the word, and keeps it on every later write, or
// refuses it every time), so the pixels are those of the union in any
// order, each written once.
#include <cstdint>
#include <utility>

#include "surface/Branches.h"
#include "surface/Corvex.h"
#include "surface/PixelGrid.h"

// Writes Word over Count consecutive pixels from p under the level rule: a
// pixel takes Word when (Word and 3) <= its own level. Word's top byte must
// be zero. The SSE2 kernel (surface/fast/spans.cpp) and the plain loop it
// replaces (surface/spans.cpp).
void SpanUnderLevelRule(uint32_t* p, int32_t Count, uint32_t Word);
void ReferenceSpanUnderLevelRule(uint32_t* p, int32_t Count, uint32_t Word);
// Eight pixels at a time, on processors with AVX2 (x86-64 only).
void SpanUnderLevelRuleAVX2(uint32_t* p, int32_t Count, uint32_t Word);
using SpanKernel = void (*)(uint32_t* p, int32_t Count, uint32_t Word);

// TCorvex::HSpan with a given kernel: the 16-bit checks, the clip, the
// level rule.
void SpanOf(TCorvex& Surface, int x1, int y, int x2, uint32_t Color, SpanKernel Kernel);

// --- Which path runs ---
//
// The fast paths are used by default; the seeded differential tests switch
// to the reference and compare. One switch per thread, read by WithPath
// (surface/Paths.h) once per public operation.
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

// The reference writer: the public primitives, one call each.
class DirectWriter {
 public:
  DirectWriter(TCorvex& Surface, uint32_t Word) : FSurface(Surface), FWord(Word) {}
  void HSpan(int x1, int y, int x2) {
    SpanOf(FSurface, x1, y, x2, FWord, ReferenceSpanUnderLevelRule);
  }
  void VSpan(int x, int y1, int y2) { FSurface.VSpan(x, y1, y2, FWord); }
  void Stamp(int x, int y) { FSurface.StampPen(x, y); }
  void Flush() {}

 private:
  TCorvex& FSurface;
  uint32_t FWord;
};

// The union writer. Each row keeps one open interval. A run that touches
// or overlaps it joins it, any other writes it out and takes its place.
// Stamps that follow each other (moving at most one pixel in x and in y,
// with y going one way only) form a segment: in a segment the stamps that
// touch a row are consecutive and each covers the pen's centre column (a
// round pen's rows all do), so their union on that row is one interval,
// taken eight rows at a time; a stamp that breaks the segment writes the
// collected rows out first. Flush writes the rest, walking the rows in
// memory order. A run or stamp that would raise goes through the public
// primitive after the collected pixels are written; the destructor writes
// what was collected when any other error ends the call. The row table is
// one per thread, so only one union writer is open at a time (test builds
// abort when a second one opens).
class UnionWriter {
 public:
  // Word is the colour of the spans; stamps always write PenColor, and a
  // writer that stamps is opened with it.
  UnionWriter(TCorvex& Surface, uint32_t Word);
  ~UnionWriter();
  UnionWriter(const UnionWriter&) = delete;
  UnionWriter& operator=(const UnionWriter&) = delete;

  void HSpan(int x1, int y, int x2) {
    if (!In16(x1) || !In16(x2) || !In16(y)) return Raise(x1, y, x2);
    if (!FGrid.RowInside(y)) return;
    if (x1 > x2) std::swap(x1, x2);
    if (FGrid.ClipColumns(x1, x2)) Add(y, x1, x2);
    CORVEX_BRANCH(UnionRun);
  }
  // A column: one pixel on each of its rows.
  void VSpan(int x, int y1, int y2) {
    if (!In16(x) || !In16(y1) || !In16(y2)) return RaiseColumn(x, y1, y2);
    if (!FGrid.ColumnInside(x)) return;
    if (y1 > y2) std::swap(y1, y2);
    if (!FGrid.ClipRows(y1, y2)) return;
    CORVEX_BRANCH(UnionColumn);
    for (int32_t y = y1; y <= y2; ++y) Add(y, x, x);
  }
  // Stamps write PenColor with the pen of the surface.
  void Stamp(int x, int y) {
    if (FWidth == 1) return StampPixel(x, y);
    StampWide(x, y);
  }
  // Writes every collected pixel.
  void Flush();

  // For a shape's fast loop that has decided its own checks: the clip, and
  // a run on row y already inside it (a <= b), which raises nothing.
  const PixelGrid& Grid() const { return FGrid; }
  void RunInside(int32_t y, int32_t a, int32_t b) { Add(y, a, b); }
  // The one-pixel pen at a point known inside the clip.
  void PixelInside(int32_t x, int32_t y) {
    if (FLevel == 0)
      *FGrid.At(x, y) = FWord;
    else
      TakeUnderLevelRule(FGrid.At(x, y), FWord);
  }

 private:
  static bool In16(int v) { return uint32_t(v) + 32768u <= 65535u; }
  // Adds [a, b] (clipped, not empty) to row y (inside the clip).
  void Add(int32_t y, int32_t a, int32_t b) {
    const int32_t lo = FLo[y], hi = FHi[y];
    if (lo <= hi) {
      if (a <= hi + 1 && b >= lo - 1) {
        FLo[y] = int16_t(a < lo ? a : lo);
        FHi[y] = int16_t(b > hi ? b : hi);
        return;
      }
      WriteOut(y);  // disjoint: the old interval goes out
    } else {
      if (y < FFirst) FFirst = y;
      if (y > FLast) FLast = y;
    }
    FLo[y] = int16_t(a);
    FHi[y] = int16_t(b);
  }
  // A one-pixel pen writes its pixel at once; outside the clip it only
  // checks its point as StampPen does (the clip lies inside 16 bits). A
  // level-0 word is taken by every pixel, so it is stored without a read.
  void StampPixel(int x, int y) {
    CORVEX_BRANCH(UnionStampPixel);
    if (FGrid.Inside(x, y)) {
      if (FLevel == 0)
        *FGrid.At(x, y) = FWord;
      else
        TakeUnderLevelRule(FGrid.At(x, y), FWord);
    } else if (!In16(x) || !In16(y)) {
      Unsafe(x, y);
    }
  }
  void StampWide(int x, int y);
  void WriteOut(int32_t y);
  // The flush: rows top .. bottom (inside the clip) written out, by the
  // surface's workers when there are enough pixels; each row is one
  // interval, so rows can be written in any order and by any thread.
  int64_t HeldPixels(int32_t top, int32_t bottom) const;
  void WriteRows(int32_t top, int32_t bottom) const;
  // A run or stamp that leaves 16 bits: the collected pixels go out, then
  // the public primitive raises where it does.
  void Raise(int x1, int y, int x2);
  void RaiseColumn(int x, int y1, int y2);
  void Unsafe(int x, int y);

  TCorvex& FSurface;
  PixelGrid FGrid;
  SpanKernel FSpan;  // the level-rule kernel of this run's processor level
  uint32_t FWord, FLevel;
  int32_t FWidth, FRadius;
  int32_t FFirst, FLast;  // rows held: FFirst > FLast when none
  int16_t *FLo, *FHi;     // the row table, indexed by any 16-bit row; empty rows hold lo > hi
  bool FHasLast = false;  // the segment's last stamp and its direction in y
  int32_t FLastX = 0, FLastY = 0, FDirY = 0;
  alignas(16) int16_t FMaskLo[40], FMaskHi[40];  // each pen row's extent; beyond the width: empty
};
