/*
 * Checks the state and the basic writes that the other drawing calls build on: defaults, colour
 * words, clip rectangle, spans, ChangedRect and row layout. Colours carry a level in their low two
 * bits, and a span writes a pixel only if it lies inside ClipRect and its level number is not
 * lower than the colour's. Resizing resets the clip rectangle, so a test sets the size first and
 * the clip afterwards. The last tests cover surfaces with one row or no pixels, and values outside
 * 16 bits.
 */
#include <gtest/gtest.h>

#include "SurfaceFixture.h"
#include "toolkit/graphics/Exceptions.h"

TEST(SurfaceCreate, StartsWithTheDocumentedDefaults) {
  TCorvex s;
  EXPECT_EQ(s.Width(), 10);
  EXPECT_EQ(s.Height(), 10);
  EXPECT_EQ(s.PixelFormat(), TPixelFormat::pf32bit);
  EXPECT_EQ(s.ClipRect(), Rect(0, 0, 10, 10));
  // The rectangle of -1s stands until a call records a change; it is empty, as its edges coincide.
  EXPECT_EQ(s.ChangedRect(), Rect(-1, -1, -1, -1));
  EXPECT_EQ(s.PenWidth(), 1);
  EXPECT_EQ(s.PenRadius(), 0);
  EXPECT_EQ(s.PenMask()[0], 1u);
  EXPECT_EQ(s.PenColor(), 0x00000000u);
  EXPECT_EQ(s.PenLevel(), 0);
  EXPECT_EQ(s.BrushColor(), 0x00FFFFFFu);
  EXPECT_EQ(s.BrushLevel(), 3);
  EXPECT_EQ(s.StyleMask(), 0xFFFF);
  EXPECT_EQ(s.FillStyle(), 0);
  EXPECT_TRUE(s.BrushEnabled);
  EXPECT_EQ(s.ArrowFlags, 0);
  EXPECT_EQ(s.FillSize, 0);
  EXPECT_EQ(s.StretchMode, 0);
  // The stride counts bytes: 10 pixels of 4 bytes each.
  EXPECT_EQ(s.RowStride(), 40);
  EXPECT_EQ(s.RowZero(), reinterpret_cast<const uint8_t*>(s.ScanLine(0)));
}

// A TColor has red in its low byte and a pixel has blue there, so the setters swap the two and
// then put the level over the low two bits of blue. 0x123456 becomes 0x563412, and level 3 makes
// it 0x563413. ColorToPixel only swaps and clears the top byte; it leaves the low bits alone.
TEST(SurfaceColours, SettersKeepTheLevelInTheLowBits) {
  TCorvex s;
  s.SetPenColor(0x000000FF);  // red
  EXPECT_EQ(s.PenColor(), 0x00FF0000u);
  s.SetPenLevel(2);
  EXPECT_EQ(s.PenColor(), 0x00FF0002u);
  s.SetPenColor(0x00FFFFFF);
  EXPECT_EQ(s.PenColor(), 0x00FFFFFEu);
  s.SetPenLevel(5);  // only the low two bits count
  EXPECT_EQ(s.PenLevel(), 1);
  EXPECT_EQ(s.PenColor(), 0x00FFFFFDu);
  // The top byte of a TColor is dropped.
  s.SetBrushColor(0xFF123456);
  EXPECT_EQ(s.BrushColor(), 0x00563413u);
  s.SetBrushLevel(0);
  EXPECT_EQ(s.BrushColor(), 0x00563410u);
  EXPECT_EQ(ColorToPixel(0xAA112233), 0x00332211u);
}

struct ClipCase {
  TRect request, expected;
};
class SetClipRectRepairs : public testing::TestWithParam<ClipCase> {};
// An edge outside the bitmap first goes back to its own side, then swapped edges are ordered, and
// an empty result becomes the whole bitmap. The order matters: for (11, -1, 4, 12) Left 11 becomes
// 0, which gives (0, 0, 4, 10). Ordering first would give (4, 0, 10, 10).
TEST_P(SetClipRectRepairs, GivesARectangleInsideTheBitmap) {
  TCorvex s;
  s.SetClipRect(GetParam().request);
  EXPECT_EQ(s.ClipRect(), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, SetClipRectRepairs,
                         testing::Values(ClipCase{Rect(3, 8, 7, 2), Rect(3, 2, 7, 8)},
                                         ClipCase{Rect(-4, 2, 50, 9), Rect(0, 2, 10, 9)},
                                         ClipCase{Rect(5, 5, 5, 9), Rect(0, 0, 10, 10)},
                                         ClipCase{Rect(11, -1, 4, 12), Rect(0, 0, 4, 10)},
                                         ClipCase{Rect(9, 9, 10, 10), Rect(9, 9, 10, 10)},
                                         ClipCase{Rect(7, 3, 2, 3), Rect(0, 0, 10, 10)}));

TEST(SetClipRect, IsResetByAResize) {
  TCorvex s;
  s.SetClipRect(Rect(2, 2, 5, 5));
  s.SetWidth(12);
  EXPECT_EQ(s.ClipRect(), Rect(0, 0, 12, 10));
}

// Both ends of a span are inclusive, unlike the right and bottom edges of a rectangle: 8 to 2
// paints seven pixels.
TEST(HSpan, OrdersItsEndsAndClips) {
  auto s = MakeSurface(10, 4);
  s->HSpan(8, 1, 2, kInk);
  s->HSpan(-5, 2, 20, kInk);
  s->HSpan(5, 3, 5, kInk);  // one pixel
  s->HSpan(0, 4, 9, kInk);  // below the surface
  s->HSpan(0, -1, 9, kInk);
  EXPECT_EQ(Ink(*s), Rows({"..........", "..XXXXXXX.", "XXXXXXXXXX", ".....X...."}));
}

TEST(VSpan, OrdersItsEndsAndClipsToTheClipRectangle) {
  auto s = MakeSurface(5, 6);
  s->SetClipRect(Rect(1, 1, 4, 5));
  s->VSpan(1, 9, -3, kInk);
  s->VSpan(3, 2, 2, kInk);
  s->VSpan(0, 0, 5, kInk);  // left of the clip
  s->VSpan(4, 0, 5, kInk);  // right edge is exclusive
  EXPECT_EQ(Ink(*s), Rows({".....", ".X...", ".X.X.", ".X...", ".X...", "....."}));
}

struct LevelCase {
  uint32_t pixel, color, expected;
};
class LevelRule : public testing::TestWithParam<LevelCase> {};
// The low two bits of both words are compared: colour level 1 is kept off a pixel of level 0 but
// replaces one of level 1 or 3. HSpan and VSpan must agree on each case.
TEST_P(LevelRule, WritesOnlyOverEqualOrHigherLevels) {
  const auto [pixel, color, expected] = GetParam();
  for (int kind = 0; kind < 2; ++kind) {
    auto s = MakeSurface(3, 3, pixel);
    if (kind == 0) {
      s->HSpan(1, 1, 1, color);
    } else {
      s->VSpan(1, 1, 1, color);
    }
    EXPECT_EQ(At(*s, 1, 1), expected) << (kind == 0 ? "HSpan" : "VSpan");
  }
}
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelRule,
    testing::Values(LevelCase{0x000000, 0x123401, 0x000000},  // level 0 survives 1
                    LevelCase{0xFFFFFF, 0x123401, 0x123401},  // level 3 takes 1
                    LevelCase{0x555501, 0x123401, 0x123401},  // equal levels
                    LevelCase{0x555502, 0x123403, 0x555502},
                    LevelCase{0x555502, 0x123400, 0x123400},
                    // the top byte of a colour never reaches a pixel
                    LevelCase{0xFFFFFF, 0xAB123400, 0x123400}));

// Each call replaces the rectangle instead of adding to it. The margin is added to the right and
// bottom as exclusive edges, so point 4 with margin 2 gives 2 to 6, covering pixels 2 to 5.
TEST(SetChangedRect, GrowsByTheMarginAndIntersectsTheClip) {
  TCorvex s;
  s.SetChangedRect(4, 4, 4, 4, 2);
  EXPECT_EQ(s.ChangedRect(), Rect(2, 2, 6, 6));
  s.SetChangedRect(1, 1, 1, 1, 3);
  EXPECT_EQ(s.ChangedRect(), Rect(0, 0, 4, 4));
  s.SetChangedRect(7, 9, 2, 3, 0);
  EXPECT_EQ(s.ChangedRect(), Rect(2, 3, 7, 9));
  s.SetClipRect(Rect(5, 5, 10, 10));
  // The grown box (-1, -1, 3, 3) meets the clip in Left 5 and Right 3. Callers must treat Left >=
  // Right as empty.
  s.SetChangedRect(1, 1, 1, 1, 2);  // wholly outside: inverted, not normalised
  EXPECT_EQ(s.ChangedRect(), Rect(5, 5, 3, 3));
  EXPECT_THROW(s.SetChangedRect(INT32_MAX, 0, 0, 0, 1), EIntOverflow);
  // 256 is the first margin that does not fit in a byte.
  EXPECT_THROW(s.SetChangedRect(0, 0, 0, 0, 256), ERangeError);
}

TEST(RectangleFunctions, CombineWithoutNormalising) {
  TRect r;
  OrderedRect(9, 2, 3, 7, r);
  EXPECT_EQ(r, Rect(3, 2, 9, 7));
  UnionRects(Rect(0, 0, 5, 5), Rect(3, 4, 8, 6), r);
  EXPECT_EQ(r, Rect(0, 0, 8, 6));
  IntersectRects(Rect(0, 0, 5, 5), Rect(3, 4, 8, 6), r);
  EXPECT_EQ(r, Rect(3, 4, 5, 5));
  IntersectRects(Rect(0, 0, 2, 2), Rect(5, 5, 8, 8), r);
  EXPECT_EQ(r, Rect(5, 5, 2, 2));
}

// Column 2 comes from the span and columns 3 to 5 from the middle row of the pen. Rows above and
// below must be clipped, since a stride of 0 cannot lead to another row.
TEST(SurfaceRows, AOneRowSurfaceHasStrideZeroAndDrawsOnlyRowZero) {
  auto s = MakeSurface(6, 1);
  EXPECT_EQ(s->RowStride(), 0);
  EXPECT_EQ(s->ClipRect(), Rect(0, 0, 6, 1));
  s->VSpan(2, -4, 4, kInk);
  s->SetPenWidth(3);
  s->StampPen(4, 0);
  EXPECT_EQ(Ink(*s), Rows({"..XXXX"}));
}

// Passing mostly means that no call crashes, as RowZero is null here.
TEST(SurfaceRows, ASurfaceWithoutPixelsTakesDrawingWithoutTouchingMemory) {
  TCorvex s;
  for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{0, 0}}) {
    s.SetWidth(w);
    s.SetHeight(h);
    EXPECT_EQ(s.RowZero(), nullptr);
    s.HSpan(0, 0, 9, kInk);
    s.VSpan(0, 0, 9, kInk);
    s.SetPenWidth(5);
    s.StampPen(1, 1);
    s.Dot(3, 3);
    s.PenLine(0, 0, 9, 9);
    s.SetClipRect(Rect(0, 0, 5, 5));
    s.HSpan(0, 0, 9, kInk);
    // Back to 10 x 10, so that the next case again goes from a surface with pixels to one without.
    s.SetWidth(10);
    s.SetHeight(10);
  }
}

// The check must come before any drawing: clipping alone would let the span from -32769 to 1 paint
// two pixels of row 1, and the picture below would show them.
TEST(SurfaceRanges, ACoordinateOutside16BitsRaisesRangeError) {
  auto s = MakeSurface(4, 4);
  EXPECT_THROW(s->HSpan(0, 32768, 1, kInk), ERangeError);
  EXPECT_THROW(s->HSpan(-32769, 1, 1, kInk), ERangeError);
  EXPECT_THROW(s->VSpan(1, 0, 40000, kInk), ERangeError);
  EXPECT_EQ(Ink(*s), Rows({"....", "....", "....", "...."}));
  // A surface is at most 32767 pixels wide and high; a refused size
  // leaves the surface as it was.
  EXPECT_THROW(s->SetWidth(32768), ERangeError);
  EXPECT_THROW(s->SetHeight(40000), ERangeError);
  EXPECT_EQ(s->Width(), 4);
  EXPECT_EQ(s->ClipRect(), Rect(0, 0, 4, 4));
}
