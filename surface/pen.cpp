// The round pen: its mask, the stamp, single dots and solid pen lines.
#include <cmath>

#include "surface/Corvex.h"
#include "surface/CorvexInternal.h"
#include "surface/Paths.h"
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
  const PixelGrid grid = PixelGrid::Of(*this);
  for (int i = 0; i < FPenWidth; ++i) {
    const int16_t row = ToInt16(y0 + i);
    if (!grid.RowInside(row)) continue;
    uint32_t bits = FPenMask[i];
    for (int j = 0; j < FPenWidth; ++j, bits >>= 1) {
      const int16_t col = ToInt16(x0 + j);
      if (bits & 1) grid.Put(col, row, FPenColor);
    }
  }
}

void TCorvex::Dot(int32_t x, int32_t y) {
  StampPen(ToInt16(x), ToInt16(y));
  SetChangedRect(x, y, x, y, (FPenWidth >> 1) + 2);
}

// Every stamp point, the first one too, is rounded by trunc(v + 0.5).
template <class Path>
void PenLineOn(Path path, TCorvex& Surface, int x1, int y1, int x2, int y2) {
  const int16_t ax = ToInt16(x1), ay = ToInt16(y1), bx = ToInt16(x2), by = ToInt16(y2);
  const float dx = float(bx - ax), dy = float(by - ay);
  if (dx == 0.0f && dy == 0.0f) return Surface.StampPen(ax, ay);
  const LineSteps steps = DrivingAxis(dx, dy);
  const float fx = ax, fy = ay;
  if (Surface.PenWidth() == 1 &&
      path.PixelLine(Surface, PixelRound16(fx), PixelRound16(fy), fx, fy, steps))
    return;
  WithWriter(path, Surface, Surface.PenColor(), [&](auto& w) {
    StampSteps(w, PixelRound16(fx), PixelRound16(fy), fx, fy, steps, PixelRound16,
               [](uint32_t) { return true; });
  });
}
template void PenLineOn(ReferencePath, TCorvex&, int, int, int, int);
template void PenLineOn(FastPath, TCorvex&, int, int, int, int);

void TCorvex::PenLine(int x1, int y1, int x2, int y2) {
  WithPath([&](auto path) { PenLineOn(path, *this, x1, y1, x2, y2); });
}
