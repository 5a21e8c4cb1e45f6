/*
 * Draws on small bitmaps, turns them into text with one character per pixel and compares that with
 * the expected rows. The first tests fill and copy bitmaps and read them through Picture(); the
 * later ones draw outlines and lines on a Sheet and read it through Shape(), which also knows
 * black. Pen, brush and pen position stay on the canvas between calls, so the order of statements
 * within a test matters. OnChangeRect shows which area a drawing call reports as changed, and that
 * a call which draws nothing reports nothing.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "support/AsciiPicture.h"
#include "toolkit/graphics/Canvas.h"
#include "toolkit/graphics/Exceptions.h"

namespace {
// Pixels hold red in bits 16 to 23 and blue in bits 0 to 7, the reverse of TColor, so these
// constants must not be assigned to Pen.Color or Brush.Color.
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
  // Clipping leaves columns 4 and 5 of row 0: the top is far above the bitmap, the right edge far
  // beyond it, and bottom 1 is exclusive.
  b.Canvas().FillRect(Rect(4, -5, 99, 1));
  EXPECT_EQ(Picture(b), Rows({"....RR", ".RR...", ".RR...", "......"}));
  // A clear brush must turn FillRect into a no-op; otherwise the white bottom row would become
  // red.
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
  // Both rectangles are 4 x 4, so clipping must keep the offset between them: source (0, 0) lands
  // at (3 + 1, 2 + 1) = (4, 3). The blue pixel there proves it, and the rest of the source falls
  // outside the destination.
  EXPECT_EQ(Picture(dst), Rows({".....", ".....", ".....", "....B"}));
  // The first pair is inverted on both axes, the second has a width of 2 but no height.
  dst.Canvas().CopyRect(Rect(2, 2, 0, 0), src.Canvas(), Rect(2, 2, 0, 0));
  dst.Canvas().CopyRect(Rect(0, 0, 2, 0), src.Canvas(), Rect(0, 0, 2, 0));
  EXPECT_EQ(Picture(dst), Rows({".....", ".....", ".....", "....B"}));
}

TEST(CanvasCopyRect, CopiesNothingFromASourceRectangleWhollyOffItsBitmap) {
  TBitmap src(3, 3), dst(4, 4);
  FillBitmap(src, kRed);
  FillBitmap(dst, kWhite);
  const std::string blank = Picture(dst);
  // Equal sizes; the source lies far left of, or above, its bitmap.
  dst.Canvas().CopyRect(Rect(0, 1, 1 << 30, 1 << 30), src.Canvas(),
                        Rect(-(1 << 30) - 1, 1, -1, 1 << 30));
  // Both sides are (1 << 30) - 1 wide and 1 << 30 high, so nothing is stretched. The source rows
  // end at -2, above row 0.
  dst.Canvas().CopyRect(Rect(1, 0, 1 << 30, 1 << 30), src.Canvas(),
                        Rect(1, -(1 << 30) - 1, 1 << 30, -1));
  // Different sizes at the ends of the 32-bit range.
  dst.Canvas().CopyRect(Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), src.Canvas(),
                        Rect(INT32_MIN, INT32_MIN, INT32_MAX, 0));
  // The last source rectangle spans the bitmap's columns, but its exclusive bottom of 0 leaves out
  // row 0. Its width of 2^32 - 1 does not fit in 32 bits.
  EXPECT_EQ(Picture(dst), blank);
}

TEST(CanvasDraw, CopiesTheWholeBitmapAtAPoint) {
  TBitmap src(2, 2), dst(4, 3);
  FillBitmap(src, kBlue);
  FillBitmap(dst, kWhite);
  int changes = 0;
  dst.Canvas().OnChangeRect = [&](const TRect&) { ++changes; };
  // At x = -1 only the source's right column is visible, in column 0. The clipped copy still
  // counts as a single change.
  dst.Canvas().Draw(-1, 1, src);
  EXPECT_EQ(Picture(dst), Rows({"....", "B...", "B..."}));
  EXPECT_EQ(changes, 1);
}

// --- Outline shapes and lines ------------------------------------------------

namespace {
constexpr uint32_t kBlack = 0x00000000;

// Like Picture(), with black added for the pen.
std::string Shape(const TBitmap& b) {
  return AsciiPicture(b, 0, 0, b.Width(), b.Height(),
                      {{kWhite, '.'}, {kRed, 'R'}, {kBlue, 'B'}, {kBlack, 'X'}});
}

// A white bitmap whose canvas has a black pen and a red brush.
struct Sheet {
  Sheet(int w, int h) : Bitmap(w, h) {
    FillBitmap(Bitmap, kWhite);
    Canvas().Pen.Color = clBlack;
    Canvas().Brush.Color = clRed;
    // The handler captures this, so a Sheet must stay where it was built: a copy's canvas could
    // still report into the original.
    Canvas().OnChangeRect = [this](const TRect& r) { Reported.push_back(r); };
  }
  TCanvas& Canvas() { return Bitmap.Canvas(); }
  TBitmap Bitmap;
  // Changed rectangles in the order they were reported.
  std::vector<TRect> Reported;
};
}  // namespace

TEST(CanvasRectangle, OutlineHasItsRightAndBottomLinesAtRightMinusOneAndBottomMinusOne) {
  Sheet s(8, 6);
  s.Canvas().Rectangle(1, 1, 6, 5);
  // clang-format off
  EXPECT_EQ(Shape(s.Bitmap), Rows({"........",
                                   ".XXXXX..",
                                   ".XRRRX..",
                                   ".XRRRX..",
                                   ".XXXXX..",
                                   "........"}));
  // clang-format on
  ASSERT_EQ(s.Reported.size(), 1u);
  // The report is half-open like the arguments: the last drawn pixel is (5, 4), the rectangle ends
  // at (6, 5).
  EXPECT_EQ(s.Reported[0], Rect(1, 1, 6, 5));
}

TEST(CanvasRectangle, ClearBrushDrawsTheOutlineOnlyAndCornersMayComeInAnyOrder) {
  Sheet s(8, 6);
  s.Canvas().Brush.Color = clBlue;
  s.Canvas().Rectangle(0, 0, 8, 6);
  s.Canvas().Brush.Style = TBrushStyle::bsClear;
  // Swapped corners are put in order before the exclusive edges apply, so the frame covers columns
  // 2 to 5 and rows 1 to 3. The blue inside it comes from the first rectangle.
  s.Canvas().Rectangle(6, 4, 2, 1);  // the same as (2, 1, 6, 4)
  // clang-format off
  EXPECT_EQ(Shape(s.Bitmap), Rows({"XXXXXXXX",
                                   "XBXXXXBX",
                                   "XBXBBXBX",
                                   "XBXXXXBX",
                                   "XBBBBBBX",
                                   "XXXXXXXX"}));
  // clang-format on
}

TEST(CanvasRectangle, AWidePenIsCentredOnTheOutlineAndStaysInsideAMarkerBox) {
  // A marker box (95, 145, 105, 155) framed by Rectangle(96, 146, 104, 154)
  // with a pen of width 2, here moved to the origin.
  Sheet s(10, 10);
  s.Canvas().Pen.Width = 2;
  s.Canvas().Brush.Style = TBrushStyle::bsClear;
  // The outline runs along rows and columns 1 and 8. A pen of width 2 covers that line and the one
  // before it, so 0 to 1 and 7 to 8, and row and column 9 stay white.
  s.Canvas().Rectangle(1, 1, 9, 9);
  // clang-format off
  EXPECT_EQ(Shape(s.Bitmap), Rows({"XXXXXXXXX.",
                                   "XXXXXXXXX.",
                                   "XX.....XX.",
                                   "XX.....XX.",
                                   "XX.....XX.",
                                   "XX.....XX.",
                                   "XX.....XX.",
                                   "XXXXXXXXX.",
                                   "XXXXXXXXX.",
                                   ".........."}));
  // clang-format on
}

// Each shape has either no width or no height. None may leave a dot or a line, or report a change.
TEST(CanvasRectangle, EmptyBoxesDrawNothing) {
  Sheet s(4, 4);
  s.Canvas().Rectangle(1, 1, 1, 3);
  s.Canvas().Rectangle(0, 2, 4, 2);
  s.Canvas().Ellipse(2, 0, 2, 4);
  s.Canvas().RoundRect(0, 3, 4, 3, 2, 2);
  EXPECT_EQ(Shape(s.Bitmap), Rows({"....", "....", "....", "...."}));
  EXPECT_TRUE(s.Reported.empty());
}

TEST(CanvasLineTo, IncludesTheStartAndExcludesTheEndSoARingClosesExactly) {
  // Four lines around a box, each ending where the next starts: every
  // pixel of the ring is drawn once and the last line stops short of its
  // end, which the first line drew.
  Sheet s(7, 5);
  s.Canvas().MoveTo(5, 0);
  s.Canvas().LineTo(1, 0);
  s.Canvas().LineTo(1, 4);
  // The colour changes half-way to show which line owns each corner: (1, 4) is the start of the
  // third line and so blue, while (5, 0) stays black from the first.
  s.Canvas().Pen.Color = clBlue;
  s.Canvas().LineTo(5, 4);
  s.Canvas().LineTo(5, 0);
  // clang-format off
  EXPECT_EQ(Shape(s.Bitmap), Rows({".XXXXX.",
                                   ".X...B.",
                                   ".X...B.",
                                   ".X...B.",
                                   ".BBBBB."}));
  // clang-format on
  EXPECT_EQ(s.Canvas().PenPos(), Point(5, 0));
  EXPECT_EQ(s.Reported.size(), 4u);
}

TEST(CanvasLineTo, ALineOfLengthZeroDrawsNothingAndMovesThePen) {
  Sheet s(3, 3);
  s.Canvas().MoveTo(1, 1);
  // Start and end are the same pixel here, and the excluded end wins.
  s.Canvas().LineTo(1, 1);
  EXPECT_EQ(Shape(s.Bitmap), Rows({"...", "...", "..."}));
  EXPECT_TRUE(s.Reported.empty());
}

TEST(CanvasLineTo, SlopesStepEvenlyInEveryDirection) {
  // Each line from the centre (3, 2); the minor axis moves where the exact
  // line has gone half a pixel or more.
  struct Case {
    int X, Y;
    // Five rows of seven characters with a newline after each, the last one too, because the
    // string is compared whole with Shape().
    const char* Picture;
  } cases[] = {
      {6, 2, ".......\n.......\n...XXX.\n.......\n.......\n"},
      {0, 1, ".......\n.X.....\n..XX...\n.......\n.......\n"},
      {3, 4, ".......\n.......\n...X...\n...X...\n.......\n"},
      {6, 0, ".......\n....XX.\n...X...\n.......\n.......\n"},
      {1, 5, ".......\n.......\n...X...\n..X....\n..X....\n"},
  };
  for (const Case& c : cases) {
    Sheet s(7, 5);
    s.Canvas().MoveTo(3, 2);
    s.Canvas().LineTo(c.X, c.Y);
    // For (0, 1) the line goes 3 left and 1 up: after one step y has moved 1/3 and stays at 2,
    // after two it has moved 2/3 and becomes 1. That gives (3, 2), (2, 2), (1, 1).
    EXPECT_EQ(Shape(s.Bitmap), c.Picture) << "to " << c.X << "," << c.Y;
  }
}

TEST(CanvasLineTo, LinesFromFarOutsideDrawOnlyTheirPartInsideTheBitmap) {
  Sheet s(5, 4);
  s.Canvas().MoveTo(-1000000000, -1000000000);
  s.Canvas().LineTo(1000000000, 1000000000);
  s.Canvas().MoveTo(INT32_MIN, 3);
  // The length of 2^32 - 1 overflows 32 bits, so the clipping needs wider arithmetic.
  s.Canvas().LineTo(INT32_MAX, 3);
  EXPECT_EQ(Shape(s.Bitmap), Rows({"X....", ".X...", "..X..", "XXXXX"}));
  ASSERT_EQ(s.Reported.size(), 2u);
  // The report covers the drawn pixels only: the diagonal leaves the bitmap after (3, 3), so
  // column 4 is not in it.
  EXPECT_EQ(s.Reported[0], Rect(0, 0, 4, 4));
  EXPECT_EQ(s.Reported[1], Rect(0, 3, 5, 4));
}

TEST(CanvasEllipse, FillsThePixelsWhoseCentresLieInTheEllipseThatTouchesItsBox) {
  Sheet s(9, 7);
  // The middle is (4.5, 3.5) and the radii are 3.5 and 2.5. Row 1 has its centre at 1.5, 2 above
  // the middle, which allows x to be 2.1 away: columns 2 to 6.
  s.Canvas().Ellipse(1, 1, 8, 6);
  // clang-format off
  EXPECT_EQ(Shape(s.Bitmap), Rows({".........",
                                   "..XXXXX..",
                                   ".XRRRRRX.",
                                   ".XRRRRRX.",
                                   ".XRRRRRX.",
                                   "..XXXXX..",
                                   "........."}));
  // clang-format on
  Sheet circle(7, 7);
  circle.Canvas().Ellipse(1, 1, 6, 6);
  // clang-format off
  EXPECT_EQ(Shape(circle.Bitmap), Rows({".......",
                                        "..XXX..",
                                        ".XRRRX.",
                                        ".XRRRX.",
                                        ".XRRRX.",
                                        "..XXX..",
                                        "......."}));
  // clang-format on
  EXPECT_EQ(s.Reported.back(), Rect(1, 1, 8, 6));
}

TEST(CanvasEllipse, AWidePenDrawsARingCentredOnTheOutline) {
  Sheet s(12, 11);
  s.Canvas().Brush.Style = TBrushStyle::bsClear;
  s.Canvas().Pen.Width = 3;
  // With a pen of width 1 the outline would touch columns 1 and 10 and rows 1 and 9. Width 3 adds
  // a pixel on both sides, so the ring reaches one pixel beyond the box and covers columns 0 to 2
  // and 9 to 11 in the middle row.
  s.Canvas().Ellipse(1, 1, 11, 10);
  // clang-format off
  EXPECT_EQ(Shape(s.Bitmap), Rows({"...XXXXXX...",
                                   ".XXXXXXXXXX.",
                                   ".XXXXXXXXXX.",
                                   "XXXXX..XXXXX",
                                   "XXXX....XXXX",
                                   "XXX......XXX",
                                   "XXXX....XXXX",
                                   "XXXXX..XXXXX",
                                   ".XXXXXXXXXX.",
                                   ".XXXXXXXXXX.",
                                   "...XXXXXX..."}));
  // clang-format on
}

TEST(CanvasEllipse, AHugeEllipseCoversTheBitmapWithItsInsideOnly) {
  Sheet s(4, 3);
  // The outline lies about 2^31 pixels away, so only the brush shows. The box's sides do not fit
  // in 32 bits.
  s.Canvas().Ellipse(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  EXPECT_EQ(Shape(s.Bitmap), Rows({"RRRR", "RRRR", "RRRR"}));
}

TEST(CanvasRoundRect, CornersAreQuarterEllipsesOfTheGivenSize) {
  Sheet s(10, 7);
  // The corner size is a full diameter: the radius is 3.5, and two corners fill the height of 7
  // exactly. In row 0, 3 above the corner's centre, x may be 1.8 from 3.5, so the row starts at
  // column 2.
  s.Canvas().RoundRect(0, 0, 10, 7, 7, 7);
  // clang-format off
  EXPECT_EQ(Shape(s.Bitmap), Rows({"..XXXXXX..",
                                   ".XRRRRRRX.",
                                   "XRRRRRRRRX",
                                   "XRRRRRRRRX",
                                   "XRRRRRRRRX",
                                   ".XRRRRRRX.",
                                   "..XXXXXX.."}));
  // clang-format on
}

TEST(CanvasRoundRect, ACornerAsLargeAsTheBoxIsTheEllipseAndNoCornerIsTheRectangle) {
  Sheet round(9, 7), ellipse(9, 7), none(9, 7), rectangle(9, 7);
  // A corner of 50 is cut down to the 7 x 5 box.
  round.Canvas().RoundRect(1, 1, 8, 6, 50, 50);
  ellipse.Canvas().Ellipse(1, 1, 8, 6);
  none.Canvas().RoundRect(1, 1, 8, 6, 0, 0);
  rectangle.Canvas().Rectangle(1, 1, 8, 6);
  EXPECT_EQ(Shape(round.Bitmap), Shape(ellipse.Bitmap));
  EXPECT_EQ(Shape(none.Bitmap), Shape(rectangle.Bitmap));
}

TEST(CanvasPen, WidthsBelowOneDrawOnePixelAndWidthsBeyondSixteenBitsRaise) {
  Sheet s(5, 3);
  s.Canvas().Pen.Width = 0;
  s.Canvas().MoveTo(0, 1);
  // The end at column 5 is excluded, so the line fills the row exactly.
  s.Canvas().LineTo(5, 1);
  EXPECT_EQ(Shape(s.Bitmap), Rows({".....", "XXXXX", "....."}));
  // Setting the width does not raise; the drawing calls do, and before they write a pixel, as the
  // unchanged picture shows.
  s.Canvas().Pen.Width = 40000;
  EXPECT_THROW(s.Canvas().LineTo(0, 0), ERangeError);
  EXPECT_THROW(s.Canvas().Rectangle(0, 0, 2, 2), ERangeError);
  EXPECT_EQ(Shape(s.Bitmap), Rows({".....", "XXXXX", "....."}));
}

TEST(CanvasPen, PixelsGetAZeroTopByteWhateverTheColourValue) {
  Sheet s(4, 4);
  s.Canvas().Pen.Color = 0xFF0000FFu;
  s.Canvas().Brush.Color = 0x7FFF0000u;
  s.Canvas().Rectangle(0, 0, 4, 4);
  // The whole 32-bit value is compared, so a top byte carried over from the colour (0xFF for the
  // pen, 0x7F for the brush) would fail here.
  EXPECT_EQ(s.Bitmap.ScanLine(0)[0], kRed);
  EXPECT_EQ(s.Bitmap.ScanLine(1)[1], kBlue);
}
