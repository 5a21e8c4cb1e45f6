#pragma once
// Where a pixel lives: the one place that knows the surface's addressing.
// Internal to the surface; not installed.
//
// The store is bottom-up: row 0 lies at the highest address, and each
// following row RowStride bytes lower, so pixel (x, y) is the word at
// RowZero + 4x - y RowStride. Walking rows from the bottom of a rectangle
// up to its top walks memory forwards.
#include <cstdint>

#include "surface/Corvex.h"

// The level rule, written once: a pixel takes Word when (Word and 3) <= its
// own level (level 0 is the top layer). Word's top byte is zero. The pixel
// is always stored, with its old word when it refuses: the same pixels,
// without a branch that random levels would mispredict.
inline void TakeUnderLevelRule(uint32_t* p, uint32_t Word) {
  const uint32_t old = *p;
  *p = (Word & 3) <= (old & 3) ? Word : old;
}

struct PixelGrid {
  uint8_t* zero = nullptr;  // RowZero
  intptr_t stride = 0;      // RowStride: bytes from row y + 1 up to row y
  TRect clip{};             // the rectangle drawing may touch

  // The grid of a surface, clipped to its ClipRect. A surface that is
  // drawn on is not const; the address is only formed for pixels inside.
  static PixelGrid Of(TCorvex& Surface) {
    return {const_cast<uint8_t*>(Surface.RowZero()), Surface.RowStride(), Surface.ClipRect()};
  }
  // The grid of a whole bitmap, for the raw transfers (GetPixel, PutPixel,
  // the picture copy); a bitmap without columns or rows has an empty one.
  static PixelGrid Whole(const TCorvex& Surface) {
    const bool empty = Surface.Width() < 1 || Surface.Height() < 1;
    return {const_cast<uint8_t*>(Surface.RowZero()), Surface.RowStride(),
            empty ? TRect{0, 0, 0, 0} : TRect{0, 0, Surface.Width(), Surface.Height()}};
  }

  // Address of (x, y); the caller has clipped the point.
  uint32_t* At(int32_t x, int32_t y) const {
    return reinterpret_cast<uint32_t*>(zero + 4 * intptr_t(x) - intptr_t(y) * stride);
  }
  bool ColumnInside(int32_t x) const {
    return uint32_t(x) - uint32_t(clip.Left) < uint32_t(clip.Right - clip.Left);
  }
  bool RowInside(int32_t y) const {
    return uint32_t(y) - uint32_t(clip.Top) < uint32_t(clip.Bottom - clip.Top);
  }
  bool Inside(int32_t x, int32_t y) const { return ColumnInside(x) && RowInside(y); }

  // Cuts the run a .. b (a <= b) to the clip's columns or rows; false when
  // nothing of it is left.
  bool ClipColumns(int32_t& a, int32_t& b) const {
    if (a < clip.Left) a = clip.Left;
    if (b > clip.Right - 1) b = clip.Right - 1;
    return a <= b;
  }
  bool ClipRows(int32_t& a, int32_t& b) const {
    if (a < clip.Top) a = clip.Top;
    if (b > clip.Bottom - 1) b = clip.Bottom - 1;
    return a <= b;
  }

  // The part inside the clip of a W x H block whose top left pixel lies at
  // (left, top), in the block's own indexes: columns Left .. Right - 1 and
  // rows Top .. Bottom - 1 of it (empty when nothing is inside).
  TRect Window(int32_t left, int32_t top, int32_t W, int32_t H) const {
    auto cut = [](int32_t from, int32_t size, int32_t lo, int32_t hi, int32_t& a, int32_t& b) {
      a = lo - from > 0 ? lo - from : 0;
      b = hi - from < size ? hi - from : size;
      if (b < a) b = a;
    };
    TRect r;
    cut(left, W, clip.Left, clip.Right, r.Left, r.Right);
    cut(top, H, clip.Top, clip.Bottom, r.Top, r.Bottom);
    return r;
  }

  // The clipped primitives, under the level rule. Span: columns x1 .. x2
  // (x1 <= x2) of row y, written by Kernel(p, count, Word). Column: rows
  // y1 .. y2 (y1 <= y2) of column x. Put: one pixel. No address is formed
  // outside the clip.
  template <class Kernel>
  void Span(int32_t x1, int32_t y, int32_t x2, uint32_t Word, Kernel kernel) const {
    if (RowInside(y) && ClipColumns(x1, x2)) kernel(At(x1, y), x2 - x1 + 1, Word);
  }
  void Column(int32_t x, int32_t y1, int32_t y2, uint32_t Word) const {
    if (!ColumnInside(x) || !ClipRows(y1, y2)) return;
    for (int32_t y = y1; y <= y2; ++y) TakeUnderLevelRule(At(x, y), Word);
  }
  void Put(int32_t x, int32_t y, uint32_t Word) const {
    if (Inside(x, y)) TakeUnderLevelRule(At(x, y), Word);
  }
  // Words from a pixel to the one a row above it (up the screen, y - 1).
  intptr_t RowWords() const { return stride / 4; }
};
