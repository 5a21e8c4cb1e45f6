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
  bool Inside(int32_t x, int32_t y) const {
    return uint32_t(x) - uint32_t(clip.Left) < uint32_t(clip.Right - clip.Left) &&
           uint32_t(y) - uint32_t(clip.Top) < uint32_t(clip.Bottom - clip.Top);
  }
  // Words from a pixel to the one a row above it (up the screen, y - 1).
  intptr_t RowWords() const { return stride / 4; }
};
