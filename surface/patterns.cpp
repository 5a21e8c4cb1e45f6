// Fill styles: the two hatch cells that FloodFill paints with. Each style
// is built in an 8-pixel cell (one byte per row) and in a 24-pixel cell (one
// word per row, bits 0-23); bit b stands for column x mod size = b, bit 0 is
// the leftmost column. FillSize chooses which one a fill uses.
//
//  Style 0, 8-pixel cell        Style 14, 8-pixel cell
//    X......X                     ..X...X.
//    .X....X.                     .X.X.X.X
//    ..XXXX..                     ..X...X.
//    ..X..X..                     ........
//    ..X..X..                     ..X...X.
//    ..XXXX..                     .X.X.X.X
//    .X....X.                     ..X...X.
//    X......X                     ........
#include <array>

#include "surface/Corvex.h"
#include "toolkit/graphics/Checked.h"

namespace {

constexpr int kStyleCount = 16;

constexpr std::array<std::array<uint8_t, 8>, kStyleCount> kPatterns8 = {{
    {0x81, 0x42, 0x3C, 0x24, 0x24, 0x3C, 0x42, 0x81},  // 0 corner diagonals round a square
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // 1 diagonal, top left to bottom right
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // 2 diagonal, top right to bottom left
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // 3 diagonal cross
    {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // 4 horizontal lines
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // 5 vertical lines
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // 6 grid
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},  // 7 checkerboard
    {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88},  // 8 dense diagonals as 1
    {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},  // 9 dense diagonals as 2
    {0x99, 0x66, 0x66, 0x99, 0x99, 0x66, 0x66, 0x99},  // 10 dense diagonal cross
    {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // 11 dense horizontal lines
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},  // 12 dense vertical lines
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // 13 dense grid
    {0x44, 0xAA, 0x44, 0x00, 0x44, 0xAA, 0x44, 0x00},  // 14 small diamonds
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // 15 solid
}};

// The dense diagonals come from two 16-bit seeds; the table must agree.
constexpr bool DenseDiagonalsMatchTheirSeeds() {
  for (int r = 0; r < 8; ++r) {
    const unsigned down = ((0x0111u << r) & 0xFF0u) >> 4, up = (0x0888u >> r) & 0xFFu;
    if (kPatterns8[8][r] != down || kPatterns8[9][r] != up || kPatterns8[10][r] != (down | up))
      return false;
  }
  return true;
}
static_assert(DenseDiagonalsMatchTheirSeeds());

// Row r of the 24-pixel cell of a style. The two-pixel diagonals of styles
// 1-3 and 8-10 cross the cell edge in their last rows (0x800001, 0x801801),
// so the cells tile without a break. Styles 7, 14 and 15 have a motif of
// their own in this size.
// Row q of the hatches of styles 1-6 in one period of the 24-pixel cell:
// the whole cell, or 12 pixels for their dense twins 8-13, whose bits
// repeat across the cell. The diagonals cross the period's edge in its
// last row.
constexpr uint32_t Hatch(int motif, int q, int period) {
  const uint32_t down = 3u << q, up = (0xC00000u >> (24 - period)) >> q;
  const uint32_t edge = 1u | (1u << (period - 1)), full = (1u << period) - 1;
  const uint32_t right = 3u << (period - 2);  // the vertical line
  const bool last = q == period - 1;
  uint32_t bits = 0;
  switch (motif) {
    case 1: bits = last ? edge : down; break;
    case 2: bits = last ? edge : up; break;
    case 3: bits = last ? edge : down | up; break;
    case 4: bits = q <= 1 ? full : 0; break;
    case 5: bits = right; break;
    case 6: bits = q <= 1 ? full : right; break;
  }
  return period == 12 ? bits | bits << 12 : bits;
}

constexpr uint32_t Row24(int style, int r) {
  const int r12 = r % 12;
  if (style >= 1 && style <= 6) return Hatch(style, r, 24);
  if (style >= 8 && style <= 13) return Hatch(style - 7, r12, 12);
  switch (style) {
    case 0:
      if (r <= 5) return (3u << r) | (0xC00000u >> r);
      if (r == 6 || r == 7 || r == 16 || r == 17) return 0x07FFE0;
      if (r <= 15 || r == 18) return 0x060060;
      return Row24(0, 23 - r);  // rows 19-23 mirror rows 4-0
    case 7: {
      // Three-by-three diagonal crosses every 6 pixels, each band of crosses
      // shifted by 3 columns from the one above.
      const bool middle = r % 3 == 1;
      if ((r / 3) % 2 == 0) return middle ? 0x410410 : 0xA28A28;
      return middle ? 0x082082 : 0x145145;
    }
    case 14: {
      // Nine-pixel diamond outlines linked by lines every 12 pixels.
      constexpr uint32_t rows[12] = {0x080080, 0x1C01C0, 0x360360, 0x630630, 0xC1FC1F, 0x630630,
                                     0x360360, 0x1C01C0, 0x080080, 0x080080, 0x080080, 0x080080};
      return rows[r12];
    }
    case 15: return r % 2 == 0 ? 0x555555 : 0xAAAAAA;  // one-pixel checkerboard
    default: return 0;
  }
}

}  // namespace

void TCorvex::SetFillStyle(int Style) {
  const uint8_t style = checked::ToUInt8(Style);
  if (style == FFillStyle) return;  // patterns stay as they are
  FFillStyle = style;
  FPattern8.fill(0);
  FPattern24.fill(0);
  if (style >= kStyleCount) return;  // no style: a fill changes no colour
  FPattern8 = kPatterns8[style];
  for (int r = 0; r < 24; ++r) FPattern24[r] = Row24(style, r);
}
