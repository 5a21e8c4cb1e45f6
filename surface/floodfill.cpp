// Flood fill: level-0 pixels are walls, everything else can be filled. The
// search needs no memory beyond the bitmap: it keeps its marks and its way
// back in the top byte of each pixel word inside ClipRect, and the paint
// pass clears that byte again.
#include "surface/fast/floodfill.h"
#include "surface/Corvex.h"
#include "surface/CorvexInternal.h"
#include "surface/Paths.h"
#include "toolkit/graphics/Checked.h"

namespace {

// Directions in the order they are tried; the opposite of d is d xor 1.
enum Direction : int { kRight = 0, kLeft = 1, kUp = 2, kDown = 3 };

int ArrivalOf(uint32_t word) { return int((word & kArrivalMask) >> kArrivalShift); }

}  // namespace

// The reference: the three steps as defined, a pixel at a time.
void ReferenceFloodFill(TCorvex& Surface, int seedX, int seedY) {
  const PixelGrid grid = PixelGrid::Of(Surface);
  const TRect clip = grid.clip;
  auto PixelAt = [&grid](int32_t x, int32_t y) { return grid.At(x, y); };
  // Rows are contiguous words, bottom-up: one row up is Width words higher.
  const ptrdiff_t rowWords = grid.RowWords();
  const ptrdiff_t step[4] = {+1, -1, +rowWords, -rowWords};

  // Walls: the one-pixel ring along the inside edge of the clip rectangle,
  // and every level-0 pixel inside it. The ring keeps the search inside the
  // clip rectangle, so no pixel outside it is ever read.
  for (int32_t x = clip.Left; x < clip.Right; ++x) {
    uint32_t* top = PixelAt(x, clip.Top);
    uint32_t* bottom = PixelAt(x, clip.Bottom - 1);
    *top = (*top & kColourBits) | BlockedBit;
    *bottom = (*bottom & kColourBits) | BlockedBit;
  }
  for (int32_t y = clip.Top + 1; y <= clip.Bottom - 2; ++y) {
    uint32_t* left = PixelAt(clip.Left, y);
    uint32_t* right = PixelAt(clip.Right - 1, y);
    *left = (*left & kColourBits) | BlockedBit;
    *right = (*right & kColourBits) | BlockedBit;
  }
  for (int32_t y = clip.Top + 1; y <= clip.Bottom - 2; ++y) {
    uint32_t* p = PixelAt(clip.Left + 1, y);
    for (int32_t x = clip.Left + 1; x <= clip.Right - 2; ++x, ++p) {
      *p &= kColourBits;
      if ((*p & 3) == 0) *p |= BlockedBit;
    }
  }

  // Search: a depth-first walk whose way back is the arrival direction
  // stored in each reached pixel.
  uint32_t* current = PixelAt(seedX, seedY);
  bool searching = !(*current & BlockedBit);
  if (searching) *current |= SeedBit | BlockedBit | FilledBit;
  int dir = kRight;
  while (searching) {
    // Try the step in `dir`; enter the pixel when it is free.
    uint32_t* next = current + step[dir];
    if (!(*next & BlockedBit)) {
      *next |= BlockedBit | FilledBit | (uint32_t(dir) << kArrivalShift);
      current = next;
      dir = dir == kLeft ? kLeft : kRight;  // never straight back
      continue;
    }
    // Advance to the next direction, skipping the way back; when all are
    // done, retreat to the parent and go on with its next direction. The
    // search is over when the seed has no direction left.
    for (;;) {
      ++dir;
      if (!(*current & SeedBit) && dir == (ArrivalOf(*current) ^ 1)) ++dir;
      if (dir <= kDown) break;
      if (*current & SeedBit) {
        searching = false;
        break;
      }
      const int arrival = ArrivalOf(*current);
      current += step[arrival ^ 1];
      dir = arrival;
    }
  }

  // Paint, with the pattern anchored to the bitmap's own grid; every other
  // pixel of the clip rectangle only loses its marks.
  const uint32_t brush = Surface.BrushColor();
  int row24 = clip.Top % 24;
  for (int32_t y = clip.Top; y < clip.Bottom; ++y) {
    uint32_t* p = PixelAt(clip.Left, y);
    const uint32_t bits8 = Surface.Pattern8()[size_t(y % 8)];
    const uint32_t bits24 = Surface.Pattern24()[size_t(row24)];
    int col24 = clip.Left % 24;
    for (int32_t x = clip.Left; x < clip.Right; ++x, ++p) {
      const bool patternBit =
          Surface.FillSize == 1 ? (bits24 >> col24) & 1 : (bits8 >> (x % 8)) & 1;
      if ((*p & FilledBit) && patternBit)
        *p = brush;
      else
        *p &= kColourBits;
      if (++col24 == 24) col24 = 0;
    }
    if (++row24 == 24) row24 = 0;
  }
}

void TCorvex::FloodFill(int X, int Y) {
  const int16_t seedX = checked::ToInt16(X), seedY = checked::ToInt16(Y);
  if (!PixelGrid::Of(*this).Inside(seedX, seedY)) return;
  WithPath([&](auto path) { path.FloodFill(*this, seedX, seedY); });
}
