/*
 * Finds where two pictures of one size differ and paints those places for a person to see.
 * ComparePictures scans row by row and gathers a count, the first hit and a bounding rectangle;
 * DrawDifference compares the pixels again for the colours and takes from that result only the
 * box. The sizes aren't checked here: the drawn picture sets the loop limits for both.
 */
#include "render/DiffPicture.h"

#include <algorithm>

namespace golden {

namespace {

constexpr uint32_t kColourBits = 0xFFFFFF;

// A grey of the pixel's brightness, 112..240: the drawing stays readable
// behind the differences, and nothing in it is as bright as they are.
uint32_t Dimmed(uint32_t p) {
  const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  // The weights add up to 8, so white gives 112 + 128 = 240 and pure green 112 + 80 = 192.
  const uint32_t grey = 112 + (r * 2 + g * 5 + b) * 128 / (8 * 255);
  return grey << 16 | grey << 8 | grey;
}

void PutInside(TBitmap& picture, int32_t x, int32_t y) {
  if (x >= 0 && y >= 0 && x < picture.Width() && y < picture.Height())
    picture.ScanLine(y)[x] = kDifferenceColour;
}

// A one-pixel frame on the rectangle's edges (Right and Bottom inclusive).
void Frame(TBitmap& picture, int32_t l, int32_t t, int32_t r, int32_t b) {
  for (int32_t x = l; x <= r; ++x) PutInside(picture, x, t), PutInside(picture, x, b);
  for (int32_t y = t; y <= b; ++y) PutInside(picture, l, y), PutInside(picture, r, y);
}

}  // namespace

TDifference ComparePictures(const TBitmap& drawn, const TBitmap& expected) {
  TDifference d;
  for (int32_t y = 0; y < drawn.Height(); ++y) {
    const uint32_t* a = drawn.ScanLine(y);
    const uint32_t* e = expected.ScanLine(y);
    for (int32_t x = 0; x < drawn.Width(); ++x) {
      if (((a[x] ^ e[x]) & kColourBits) == 0) continue;
      // Rows come from the top, so the first hit settles Top for good. Hits at (5, 2) and (3, 4)
      // give Left 3, Top 2, Right 6, Bottom 5.
      if (d.Pixels++ == 0) {
        d.First = {x, y};
        d.Bounds = {x, y, x + 1, y + 1};
      }
      d.Bounds.Left = std::min(d.Bounds.Left, x);
      d.Bounds.Right = std::max(d.Bounds.Right, x + 1);
      d.Bounds.Bottom = y + 1;
    }
  }
  return d;
}

void DrawDifference(const TBitmap& drawn, const TBitmap& expected, const TDifference& difference,
                    TBitmap& picture) {
  picture.SetSize(drawn.Width(), drawn.Height());
  for (int32_t y = 0; y < drawn.Height(); ++y) {
    const uint32_t* a = drawn.ScanLine(y);
    const uint32_t* e = expected.ScanLine(y);
    uint32_t* to = picture.ScanLine(y);
    for (int32_t x = 0; x < drawn.Width(); ++x)
      to[x] = ((a[x] ^ e[x]) & kColourBits) != 0 ? kDifferenceColour : Dimmed(a[x]);
  }
  if (difference.Pixels == 0) return;
  const TRect& b = difference.Bounds;
  // Bounds excludes Right and Bottom while Frame includes them, hence 3 against 2.
  Frame(picture, b.Left - 3, b.Top - 3, b.Right + 2, b.Bottom + 2);
}

}  // namespace golden
