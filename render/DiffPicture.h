#pragma once
// Comparing a drawing with its expected picture, and the difference picture
// a person looks at instead of reading numbers: the drawing dimmed to grey,
// every differing pixel in bright magenta, and a thin magenta box around
// the rectangle that holds them.
#include <cstdint>

#include "toolkit/graphics/Bitmap.h"
#include "toolkit/graphics/Types.h"

namespace golden {

struct TDifference {
  int64_t Pixels = 0;  // pixels whose colour words differ
  TPoint First;        // the first of them, rows from the top, left to right
  TRect Bounds;        // the smallest rectangle that holds them all
};

// The pixels in which two pictures of the same size differ (the 24 colour
// bits of each word; the top byte is not a part of a picture).
TDifference ComparePictures(const TBitmap& drawn, const TBitmap& expected);

// The colour of differing pixels and of the box around them.
inline constexpr uint32_t kDifferenceColour = 0xFF00FF;

// Makes `picture` the difference picture of `drawn` against `expected` (of
// the same size), whose differences ComparePictures found. The box runs two
// pixels clear of `difference.Bounds`, where it fits, so that it covers
// none of the differing pixels.
void DrawDifference(const TBitmap& drawn, const TBitmap& expected, const TDifference& difference,
                    TBitmap& picture);

}  // namespace golden
