// The round pen: its mask, the stamp, single dots and solid pen lines.
#include <cmath>

#include "surface/Corvex.h"
#include "toolkit/graphics/Checked.h"

using namespace checked;

//  The pen masks for widths 4 and 5 (bit 0 = leftmost column):
//    .XX.     .XXX.
//    XXXX     XXXXX
//    XXXX     XXXXX
//    .XX.     XXXXX
//             .XXX.
void TCorvex::SetPenWidth(int Width) {
  uint8_t w = ToUInt8(Width);
  if (w == FPenWidth) return;
  if (w == 0) throw ERangeError();  // rejected before anything changes
  if (w > 32) w = 32;
  FPenWidth = w;
  FPenRadius = uint8_t((w - 1) >> 1);
  FPenMask.fill(0);
  // The top-left quarter of the disc, mirrored to the other three. Every
  // quantity is a multiple of 1/4 and exact in single precision.
  const float r = float(w) / 2.0f;
  const float r2 = r * r;
  for (int i = 0; i <= FPenRadius; ++i) {
    const float dy = r - (float(i) + 0.5f);
    for (int j = 0; j <= FPenRadius; ++j) {
      const float dx = r - (float(j) + 0.5f);
      if (dx * dx + dy * dy <= r2) {
        const uint32_t b = (1u << j) | (1u << (w - 1 - j));
        FPenMask[i] |= b;
        FPenMask[w - 1 - i] |= b;
      }
    }
  }
}

void TCorvex::StampPen(int x, int y) {
  const int16_t xs = ToInt16(x), ys = ToInt16(y);
  if (FPenWidth == 0) throw ERangeError();
  const int16_t x0 = ToInt16(xs - FPenRadius), y0 = ToInt16(ys - FPenRadius);
  const uint32_t color = FPenColor;
  for (int i = 0; i < FPenWidth; ++i) {
    const int16_t row = ToInt16(y0 + i);
    if (row < FClipRect.Top || row >= FClipRect.Bottom) continue;
    uint32_t bits = FPenMask[i];
    for (int j = 0; j < FPenWidth; ++j, bits >>= 1) {
      const int16_t col = ToInt16(x0 + j);
      if (col < FClipRect.Left || col >= FClipRect.Right || !(bits & 1)) continue;
      uint32_t* p = PixelAt(col, row);
      if (FPenLevel <= (*p & 3)) *p = color;
    }
  }
}

void TCorvex::Dot(int32_t x, int32_t y) {
  StampPen(ToInt16(x), ToInt16(y));
  SetChangedRect(x, y, x, y, (FPenWidth >> 1) + 2);
}

void TCorvex::PenLine(int x1, int y1, int x2, int y2) {
  const int16_t ax = ToInt16(x1), ay = ToInt16(y1), bx = ToInt16(x2), by = ToInt16(y2);
  const float dx = float(bx - ax), dy = float(by - ay);
  if (dx == 0.0f && dy == 0.0f) {
    StampPen(ax, ay);
    return;
  }
  uint16_t n;
  float xstep, ystep;
  if (std::fabs(dy) > std::fabs(dx)) {  // steep
    n = ToUInt16(int32_t(std::fabs(dy)));
    ystep = dy > 0 ? 1.0f : -1.0f;
    xstep = float((long double)dx / n);
  } else {  // ties go to the x-driven branch
    n = ToUInt16(int32_t(std::fabs(dx)));
    xstep = dx > 0 ? 1.0f : -1.0f;
    ystep = float((long double)dy / n);
  }
  float fx = ax, fy = ay;
  for (uint32_t k = 0; k <= n; ++k) {
    StampPen(Round<int16_t>(fx), Round<int16_t>(fy));
    fx = float((long double)fx + xstep);
    fy = float((long double)fy + ystep);
  }
}
