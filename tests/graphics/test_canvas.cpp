#include <gtest/gtest.h>

#include "support/AsciiPicture.h"
#include "toolkit/graphics/Canvas.h"

namespace {
constexpr uint32_t kWhite = 0x00FFFFFF, kRed = 0x00FF0000, kBlue = 0x000000FF;

std::string Picture(const TBitmap& b) {
  return AsciiPicture(b, 0, 0, b.Width(), b.Height(), {{kWhite, '.'}, {kRed, 'R'}, {kBlue, 'B'}});
}
}  // namespace

TEST(CanvasFillRect, FillsLeftTopInclusiveRightBottomExclusiveClippedToTheBitmap) {
  TBitmap b(6, 4);
  FillBitmap(b, kWhite);
  b.Canvas().Brush.Color = clRed;  // TColor $000000FF is pixel $00FF0000
  b.Canvas().FillRect(Rect(1, 1, 3, 3));
  b.Canvas().FillRect(Rect(4, -5, 99, 1));
  EXPECT_EQ(Picture(b), Rows({"....RR", ".RR...", ".RR...", "......"}));
  b.Canvas().Brush.Style = TBrushStyle::bsClear;
  b.Canvas().FillRect(Rect(0, 0, 6, 4));
  EXPECT_EQ(b.ScanLine(3)[0], kWhite);
}

TEST(CanvasCopyRect, ClipsAtBothBitmapsAndCopiesNothingForAnInvertedRectangle) {
  TBitmap src(3, 3), dst(5, 4);
  FillBitmap(src, kRed);
  src.ScanLine(0)[0] = kBlue;
  FillBitmap(dst, kWhite);
  // The source rectangle reaches one pixel left of and above the source.
  dst.Canvas().CopyRect(Rect(3, 2, 7, 6), src.Canvas(), Rect(-1, -1, 3, 3));
  EXPECT_EQ(Picture(dst), Rows({".....", ".....", ".....", "....B"}));
  dst.Canvas().CopyRect(Rect(2, 2, 0, 0), src.Canvas(), Rect(2, 2, 0, 0));
  dst.Canvas().CopyRect(Rect(0, 0, 2, 0), src.Canvas(), Rect(0, 0, 2, 0));
  EXPECT_EQ(Picture(dst), Rows({".....", ".....", ".....", "....B"}));
}

TEST(CanvasDraw, CopiesTheWholeBitmapAtAPoint) {
  TBitmap src(2, 2), dst(4, 3);
  FillBitmap(src, kBlue);
  FillBitmap(dst, kWhite);
  int changes = 0;
  dst.Canvas().OnChange = [&] { ++changes; };
  dst.Canvas().Draw(-1, 1, src);
  EXPECT_EQ(Picture(dst), Rows({"....", "B...", "B..."}));
  EXPECT_EQ(changes, 1);
}
