// Pixels and the picture copy: a box-filtered, proportional scaling of a
// rectangle of another surface. It is a raw transfer: no clip rectangle, no
// level rule, no ChangedRect.
//
// The scaling arithmetic is single precision at its stores (the scale
// factors, s, its square and inverse, the footprint bounds, the weights and
// the three sums) and extended precision between them; these rounding
// points decide the pixels, e.g. a 3 x 3 picture fitted into 10 x 10 comes
// out 9 x 9, and a white picture may come out $00FEFEFE.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "surface/Corvex.h"
#include "surface/CorvexInternal.h"
#include "surface/Paths.h"
#include "toolkit/graphics/Checked.h"

using namespace checked;

uint16_t TruncIndex(float v) { return Trunc<uint16_t>(v); }

// A bound that passes an integer by at most 0.001 does not take in the next
// source pixel.
uint16_t CeilIndex(float v) {
  const uint16_t whole = Trunc<uint16_t>(v);
  const Extended fraction = Extended(v) - whole;
  return fraction > 0.001_ext ? ToUInt16(whole + 1) : whole;
}

uint32_t TCorvex::GetPixel(int X, int Y) const {
  const int16_t x = ToInt16(X), y = ToInt16(Y);
  const PixelGrid grid = PixelGrid::Whole(*this);
  return grid.Inside(x, y) ? *grid.At(x, y) : 0x00FFFFFF;
}

void TCorvex::PutPixel(int X, int Y, uint32_t Value) {
  const int16_t x = ToInt16(X), y = ToInt16(Y);
  const PixelGrid grid = PixelGrid::Whole(*this);
  if (grid.Inside(x, y))
    *grid.At(x, y) = Value & kColourBits;  // every word the surface writes has a zero top byte
}

namespace {

// |to - from| in checked 32-bit arithmetic: the difference and its absolute
// value (of -2^31) can overflow.
int64_t Extent(int32_t from, int32_t to) {
  const int32_t d = Sub(to, from);
  if (d == INT32_MIN) throw EIntOverflow();
  return d < 0 ? -d : d;
}

// A 16-bit coordinate sum, checked before the copy writes anything.
void Check16(int64_t base, int64_t offset) {
  if (!std::in_range<int16_t>(base) || !std::in_range<int16_t>(base + offset)) throw ERangeError();
}

}  // namespace

void TCorvex::PutPicture(const TRect& Dest, const TCorvex& Source, const TRect& Src) {
  // Scale and output size.
  const int64_t dw = Extent(Dest.Left, Dest.Right), dh = Extent(Dest.Top, Dest.Bottom);
  const int64_t sw = Extent(Src.Left, Src.Right), sh = Extent(Src.Top, Src.Bottom);
  if (sw == 0 || sh == 0) throw EZeroDivide();
  const float sx = float(Extended(dw) / sw), sy = float(Extended(dh) / sh);
  float s;
  int64_t W, H;
  if (StretchMode == 0) {  // "full source": the whole source, as large as fits
    s = sx > sy ? sy : sx;
    W = Trunc<int64_t>(Extended(sw) * s);
    H = Trunc<int64_t>(Extended(sh) * s);
  } else {  // "full dest": the whole destination, the source cut right and below
    s = sx < sy ? sy : sx;
    W = dw;
    H = dh;
  }
  if (s == 0.0f) throw EZeroDivide();
  const float area = float(Extended(s) * s);
  const float step = float(1.0_ext / s);  // footprint of one destination pixel, in source pixels

  // Every error of the copy is raised here, before any pixel is written.
  if (W == 0 || H == 0 || W > 65535 || H > 65535) throw ERangeError();
  if (CeilIndex(step) == 0) throw ERangeError();  // an enlargement by more than about 1000
  // The footprints grow with the index, so the last one reaches furthest.
  const float lastX0 = float(Extended(W - 1) * step), lastY0 = float(Extended(H - 1) * step);
  const int lastColumn = CeilIndex(float(Extended(lastX0) + step)) - 1;
  const int lastRow = CeilIndex(float(Extended(lastY0) + step)) - 1;
  Check16(Src.Left, lastColumn);
  Check16(Src.Top, lastRow);
  Check16(Dest.Left, W - 1);
  Check16(Dest.Top, H - 1);

  const PictureCopy copy{Dest, Src, int32_t(W), int32_t(H), s, area, step};
  bool copied = false;
  WithPath([&](auto path) { copied = path.PutPicture(*this, Source, copy); });
  if (copied) return;

  // Each destination pixel: the area-weighted mean of the source pixels
  // under its footprint, truncated per byte.
  for (int i = 0; i < H; ++i) {
    const float y0 = float(Extended(i) * step);
    const float y1 = float(Extended(y0) + step);
    const int firstRow = TruncIndex(y0), endRow = CeilIndex(y1);
    for (int j = 0; j < W; ++j) {
      const float x0 = float(Extended(j) * step);
      const float x1 = float(Extended(x0) + step);
      const int firstColumn = TruncIndex(x0), endColumn = CeilIndex(x1);
      float b = 0, g = 0, r = 0;
      for (int k = firstRow; k < endRow; ++k) {
        float wy = 1;
        if (k < y0) wy = float(wy - (Extended(y0) - k));
        if (k + 1 > y1) wy = float(wy - (k + 1 - Extended(y1)));
        for (int l = firstColumn; l < endColumn; ++l) {
          float wx = 1;
          if (l < x0) wx = float(wx - (Extended(x0) - l));
          if (l + 1 > x1) wx = float(wx - (l + 1 - Extended(x1)));
          const float w = float(Extended(wx) * wy * area);
          const uint32_t p = Source.GetPixel(Src.Left + l, Src.Top + k);
          b = float(b + Extended(p & 0xFF) * w);
          g = float(g + Extended((p >> 8) & 0xFF) * w);
          r = float(r + Extended((p >> 16) & 0xFF) * w);
        }
      }
      const uint32_t result =
          Trunc<uint32_t>(b) | (Trunc<uint32_t>(g) << 8) | (Trunc<uint32_t>(r) << 16);
      PutPixel(Dest.Left + j, Dest.Top + i, result);
    }
  }
}
