/*
 * Filling, copying, scaling and single-pixel access on the pixel store of the bitmap a canvas
 * belongs to. The drawing methods clip to that bitmap first, because ScanLine throws for a row
 * outside it, then write the row words directly and finally pass the touched rectangle to Changed.
 * Draw is a CopyRect of a whole bitmap at its own size. A call that writes no pixel reports no
 * change.
 */
#include "toolkit/graphics/Canvas.h"

#include <algorithm>

#include "toolkit/graphics/Bitmap.h"

namespace {

// The part of `r` that lies inside a width x height bitmap (may be empty).
TRect ClipToBitmap(TRect r, int32_t width, int32_t height) {
  // A rectangle wholly outside comes back reversed, not normalised: Left -9, Right -5 becomes Left
  // 0, Right -5, which IsEmpty then rejects.
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  r.Right = std::min(r.Right, width);
  r.Bottom = std::min(r.Bottom, height);
  return r;
}

bool IsEmpty(const TRect& r) { return r.Left >= r.Right || r.Top >= r.Bottom; }

}  // namespace

void TCanvas::Changed() { Changed(Rect(0, 0, FBitmap.Width(), FBitmap.Height())); }

void TCanvas::Changed(const TRect& bounds) {
  if (OnChangeRect) OnChangeRect(bounds);
}

void TCanvas::FillRect(const TRect& rect) {
  if (Brush.Style == TBrushStyle::bsClear) return;
  const TRect r = ClipToBitmap(rect, FBitmap.Width(), FBitmap.Height());
  if (IsEmpty(r)) return;
  const uint32_t word = TColorToPixelWord(Brush.Color);
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    uint32_t* row = FBitmap.ScanLine(y);
    std::fill(row + r.Left, row + r.Right, word);
  }
  Changed(r);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& canvas, const TRect& source) {
  // Reversed rectangles stop here too, so the sizes below are at least 1 and the scaling can
  // divide by dw and dh.
  if (IsEmpty(dest) || IsEmpty(source)) return;
  const TBitmap& src = canvas.FBitmap;
  const int64_t dw = int64_t(dest.Right) - dest.Left, dh = int64_t(dest.Bottom) - dest.Top;
  const int64_t sw = int64_t(source.Right) - source.Left, sh = int64_t(source.Bottom) - source.Top;
  const TRect d = ClipToBitmap(dest, FBitmap.Width(), FBitmap.Height());
  if (IsEmpty(d)) return;
  bool wrote = false;
  // It starts inside out, so the first wroteRow sets all four sides; it means nothing until wrote
  // is true.
  TRect written{d.Right, d.Bottom, d.Left, d.Top};  // grows to what was written
  auto wroteRow = [&](int64_t y, int64_t left, int64_t right) {
    written.Left = std::min<int32_t>(written.Left, int32_t(left));
    written.Right = std::max<int32_t>(written.Right, int32_t(right));
    written.Top = std::min<int32_t>(written.Top, int32_t(y));
    written.Bottom = std::max<int32_t>(written.Bottom, int32_t(y + 1));
  };
  if (dw == sw && dh == sh) {
    // Plain copy: clip the destination so that its source stays inside too.
    const int64_t left = std::max<int64_t>(d.Left, int64_t(dest.Left) - source.Left);
    const int64_t top = std::max<int64_t>(d.Top, int64_t(dest.Top) - source.Top);
    const int64_t right =
        std::min<int64_t>(d.Right, int64_t(dest.Left) - source.Left + src.Width());
    const int64_t bottom =
        std::min<int64_t>(d.Bottom, int64_t(dest.Top) - source.Top + src.Height());
    if (left >= right || top >= bottom) return;  // the source lies wholly off its bitmap
    for (int64_t y = top; y < bottom; ++y) {
      const int64_t sy = y - dest.Top + source.Top;
      const uint32_t* from = src.ScanLine(int32_t(sy)) + (left - dest.Left + source.Left);
      std::copy(from, from + (right - left), FBitmap.ScanLine(int32_t(y)) + left);
      wroteRow(y, left, right);
      wrote = true;
    }
  } else {
    // Nearest-pixel scaling: destination pixel centre mapped into the source.
    for (int32_t y = d.Top; y < d.Bottom; ++y) {
      // Offsets and sizes reach 2^32 each: their product needs 128 bits.
      const int64_t sy = source.Top + int64_t((__int128(y) - dest.Top) * sh / dh);
      // Destination pixels whose source lies off its bitmap keep their old value.
      if (sy < 0 || sy >= src.Height()) continue;
      const uint32_t* from = src.ScanLine(int32_t(sy));
      uint32_t* to = FBitmap.ScanLine(y);
      for (int32_t x = d.Left; x < d.Right; ++x) {
        // The division rounds down: widening 2 columns to 4 reads source offsets 0, 0, 1, 1, and
        // narrowing 4 to 2 reads 0 and 2.
        const int64_t sx = source.Left + int64_t((__int128(x) - dest.Left) * sw / dw);
        if (sx < 0 || sx >= src.Width()) continue;
        to[x] = from[sx] & kColourBits;
        wroteRow(y, x, x + 1);
        wrote = true;
      }
    }
  }
  if (wrote) Changed(written);
}

void TCanvas::Draw(int32_t x, int32_t y, const TBitmap& bitmap) {
  // Draw never writes through the source canvas; the cast only reaches it.
  TBitmap& src = const_cast<TBitmap&>(bitmap);
  // The sums are 64-bit so that a large x or y cannot overflow. Clamping changes the size only for
  // a position far beyond the widest or tallest bitmap MaxPixels allows, where CopyRect clips
  // everything away.
  const int64_t right = int64_t(x) + src.Width(), bottom = int64_t(y) + src.Height();
  CopyRect(Rect(x, y, int32_t(std::min<int64_t>(right, INT32_MAX)),
                int32_t(std::min<int64_t>(bottom, INT32_MAX))),
           src.Canvas(), Rect(0, 0, src.Width(), src.Height()));
}

TColor TCanvas::GetPixel(int32_t x, int32_t y) const {
  // Outside the bitmap the result is 0xFFFFFFFF, which no masked pixel word equals before
  // conversion.
  if (x < 0 || y < 0 || x >= FBitmap.Width() || y >= FBitmap.Height()) return 0xFFFFFFFFu;
  return PixelWordToTColor(FBitmap.ScanLine(y)[x] & kColourBits);
}

void TCanvas::SetPixel(int32_t x, int32_t y, TColor color) {
  if (x < 0 || y < 0 || x >= FBitmap.Width() || y >= FBitmap.Height()) return;
  FBitmap.ScanLine(y)[x] = TColorToPixelWord(color);
  Changed(Rect(x, y, x + 1, y + 1));
}
