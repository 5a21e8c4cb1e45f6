/*
 * Checks the arrowheads of straight lines, from their numbers up to their pixels. GetArrowSize
 * turns ArrowFlags and the pen width into a head's Length and HalfWidth. PrepareLineHeads takes
 * the line's extent in x and y, decides which heads fit, and gives the shift from tip to base, the
 * corner offsets and the extra margin; HeadTriangle makes three points of these. The later tests
 * compare Line with a body and polygons drawn separately, or with a picture. Pen width and
 * ArrowFlags must be set first, because the heads are worked out from the surface's current state.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "SurfaceFixture.h"
#include "surface/CorvexInternal.h"

namespace {
// The brush keeps its level in the low two bits, so C0C0C0 at level 3 is stored as C0C0C3. A
// legend keyed on the plain colour would not match a filled head.
constexpr uint32_t kBrush = 0x00C0C0C3;  // silver at the default brush level 3

std::string Picture(const TCorvex& s) {
  return AsciiPicture(s, 0, 0, s.Width(), s.Height(), {{kSheet, '.'}, {kInk, 'X'}, {kBrush, 'o'}});
}

using Triangle = std::vector<TPoint>;
}  // namespace

// All expected values fit w = PenWidth shr 1 + 1, HalfWidth = (size + 1) * w + 2 and Length =
// (HalfWidth + 1) / factor, with the factors 2.5, 1, 0.5 and 0.25 for shapes 0 to 3.
TEST(GetArrowSize, FollowsThePenWidthAndTheArrowStyle) {
  TCorvex s;
  // Width 1: HalfWidth = s + 3, Length = (HalfWidth + 1) / factor[h].
  const float lengths[4][4] = {
      {1.6f, 4, 8, 16}, {2.0f, 5, 10, 20}, {2.4f, 6, 12, 24}, {2.8f, 7, 14, 28}};
  for (int size = 0; size < 4; ++size)
    for (int shape = 0; shape < 4; ++shape) {
      // The size takes bits 0 and 1, the shape bits 2 and 3: size 1 with shape 2 adds 0x09.
      s.ArrowFlags = uint8_t(ArrowEnd | shape << 2 | size);
      float length = 0, halfWidth = 0;
      s.GetArrowSize(length, halfWidth);
      EXPECT_EQ(halfWidth, float(size + 3)) << size << "," << shape;
      EXPECT_EQ(length, lengths[size][shape]) << size << "," << shape;
    }
  // PenWidth shr 1 + 1 is 2 for widths 2 and 3, 3 for 4 and 5, 17 for 32.
  struct Case {
    int width;
    uint8_t flags;
    // The table has halfWidth before length, while GetArrowSize takes length first; swapping
    // either order silently mixes up the two floats.
    float halfWidth, length;
  };
  // Flags 0x05 at width 4 give w = 3 and size 1, so HalfWidth is 2 * 3 + 2 = 8 and, with shape 1,
  // Length is 9. Flags 0x0F at width 32 give 4 * 17 + 2 = 70 and 71 / 0.25 = 284.
  for (const Case& c : std::vector<Case>{{2, 0x04, 4, 5},
                                         {3, 0x04, 4, 5},
                                         {4, 0x05, 8, 9},
                                         {5, 0x00, 5, 2.4f},
                                         {32, 0x0F, 70, 284}}) {
    s.SetPenWidth(c.width);
    s.ArrowFlags = c.flags;
    float length = 0, halfWidth = 0;
    s.GetArrowSize(length, halfWidth);
    EXPECT_EQ(halfWidth, c.halfWidth) << c.width;
    EXPECT_EQ(length, c.length) << c.width;
  }
}

// The end head needs more than 1.2 * Length, the begin head more than 2.2 * Length. Lengths 6 and
// 11 hit these limits exactly, so a change from > to >= fails here.
TEST(ArrowFit, BothThresholdsAreStrict) {
  // At Length 5 (size 1, shape 1) the end head needs more than 6 pixels, the
  // begin head more than 11, also when the end head is drawn.
  struct Case {
    int length;
    bool begin, end;
  };
  for (const Case& c : std::vector<Case>{
           {6, false, false}, {7, false, true}, {11, false, true}, {12, true, true}}) {
    TCorvex s;
    s.ArrowFlags = ArrowBegin | ArrowEnd | 0x05;
    const LineHeads heads = PrepareLineHeads(s, float(c.length), 0);
    EXPECT_EQ(heads.Begin, c.begin) << c.length;
    EXPECT_EQ(heads.End, c.end) << c.length;
    // Margin is HalfWidth + 1, here 4 + 1. One head is enough to give the full margin, and without
    // heads it is 0.
    EXPECT_EQ(heads.Margin, c.begin || c.end ? 5 : 0) << c.length;
  }
}

// Corners are rounded by adding 0.5 and truncating toward zero, so HalfWidth 3 around y = 0 gives
// trunc(-2.5) = -2 and trunc(3.5) = 3. The lopsided triangles are therefore expected. The shift
// follows the same rule: Length 1.6 becomes 2.
TEST(LineHeads, ExamplesAtWidthOneGiveTheseShiftsAndTriangles) {
  struct Case {
    uint8_t flags;
    int x2;
    bool begin, end;
    int16_t sx;
    Triangle beginHead, endHead;
  };
  // With Length 4 the begin head needs more than 8.8 pixels, so a line of 9 has both heads and a
  // line of 8 only the end head. With flags 0xC0, Length is 1.6 and even 4 pixels hold both.
  const std::vector<Case> cases = {
      {0x84, 20, false, true, 4, {}, {{20, 0}, {16, -2}, {16, 3}}},
      {0x44, 20, true, false, 4, {{0, 0}, {4, -2}, {4, 3}}, {}},
      {0xC4, 9, true, true, 4, {{0, 0}, {4, -2}, {4, 3}}, {{9, 0}, {5, -2}, {5, 3}}},
      {0xC4, 8, false, true, 4, {}, {{8, 0}, {4, -2}, {4, 3}}},
      {0xC0, 4, true, true, 2, {{0, 0}, {2, -2}, {2, 3}}, {{4, 0}, {2, -2}, {2, 3}}},
  };
  for (const Case& c : cases) {
    TCorvex s;
    s.ArrowFlags = c.flags;
    SCOPED_TRACE(testing::Message() << std::hex << int(c.flags) << std::dec << " to x " << c.x2);
    const LineHeads heads = PrepareLineHeads(s, float(c.x2), 0);
    EXPECT_EQ(heads.Begin, c.begin);
    EXPECT_EQ(heads.End, c.end);
    EXPECT_EQ(heads.sx, c.sx);
    EXPECT_EQ(heads.sy, 0);
    EXPECT_EQ(heads.Margin, 4);
    if (c.begin) {
      // The shift points from the line's start to its end, so the begin head's base is its tip
      // plus the shift. For the end head the shift is subtracted.
      const auto t = HeadTriangle({0, 0}, {c.sx, 0}, heads.ox, heads.oy);
      EXPECT_EQ(Triangle(t.begin(), t.end()), c.beginHead);
    }
    if (c.end) {
      const auto t = HeadTriangle({c.x2, 0}, {c.x2 - c.sx, 0}, heads.ox, heads.oy);
      EXPECT_EQ(Triangle(t.begin(), t.end()), c.endHead);
    }
  }
}

TEST(LineHeads, AreFilledAfterTheShortenedBodyAndWidenTheChangedRect) {
  // Each Line must equal its body drawn by PenLine followed by FillPolygon
  // on the begin head, then on the end head.
  struct Case {
    uint8_t flags;
    int x2;
    int bodyFrom, bodyTo;
    Triangle beginHead, endHead;
    // The box of the line's ends grows by 2, plus the heads' Margin of 4 if there is a head, and
    // is then cut to the 30 x 6 surface. To x = 9 the right edge is 9 + 6 = 15.
    TRect changed;
  };
  const std::vector<Case> cases = {
      {0x84,
       20,
       0,
       16,
       {},
       {{20, 0}, {16, -2}, {16, 3}},
       Rect(0, 0, 26, 6)},  // (-6, -6, 26, 6) clipped
      {0x44, 20, 4, 20, {{0, 0}, {4, -2}, {4, 3}}, {}, Rect(0, 0, 26, 6)},
      {0xC4, 9, 4, 5, {{0, 0}, {4, -2}, {4, 3}}, {{9, 0}, {5, -2}, {5, 3}}, Rect(0, 0, 15, 6)},
      {0xC4, 8, 0, 4, {}, {{8, 0}, {4, -2}, {4, 3}}, Rect(0, 0, 14, 6)},
      {0xC0, 4, 2, 2, {{0, 0}, {2, -2}, {2, 3}}, {{4, 0}, {2, -2}, {2, 3}}, Rect(0, 0, 10, 6)},
      {0x00, 20, 0, 20, {}, {}, Rect(0, 0, 22, 2)},  // no heads: margin 2
  };
  // With the brush off FillPolygon still draws the outline, so both settings must match the same
  // sequence of calls.
  for (const bool brush : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << std::hex << int(c.flags) << std::dec << " to x " << c.x2
                                      << (brush ? " filled" : " open"));
      auto line = MakeSurface(30, 6);
      line->SetBrushColor(clSilver);
      line->BrushEnabled = brush;
      line->ArrowFlags = c.flags;
      line->Line(0, 0, c.x2, 0);
      auto expected = MakeSurface(30, 6);
      expected->SetBrushColor(clSilver);
      expected->BrushEnabled = brush;
      // The body ends at the base of each head, not at its tip. For flags 0xC0 to x = 4 both bases
      // fall on x = 2, and the body is a single point.
      expected->PenLine(c.bodyFrom, 0, c.bodyTo, 0);
      if (!c.beginHead.empty()) expected->FillPolygon(c.beginHead);
      if (!c.endHead.empty()) expected->FillPolygon(c.endHead);
      EXPECT_EQ(Picture(*line), Picture(*expected));
      EXPECT_EQ(line->ChangedRect(), c.changed);
    }
  }
}

// At y = 4 the corners are trunc(1.5) = 1 and trunc(7.5) = 7, so this head is symmetric where one
// at y = 0 is not.
TEST(LineHeads, PictureOfAnEndHeadFilledAndOpen) {
  auto s = MakeSurface(23, 9);
  s->SetBrushColor(clSilver);
  s->ArrowFlags = 0x84;
  s->Line(0, 4, 20, 4);  // tip (20, 4), corners (16, 1) and (16, 7), body to (16, 4)
  // clang-format off
  EXPECT_EQ(Picture(*s), Rows({".......................",
                               "................X......",
                               "................XX.....",
                               "................XoXX...",
                               "XXXXXXXXXXXXXXXXXoooX..",
                               "................XooX...",
                               "................XXX....",
                               "................X......",
                               "......................."}));
  // clang-format on
  auto open = MakeSurface(23, 9);
  // An open head shows why the body must stop at the base: a line drawn on to the tip would cross
  // the empty inside, columns 17 to 19 of row 4.
  open->BrushEnabled = false;
  open->ArrowFlags = 0x84;
  open->Line(0, 4, 20, 4);
  // clang-format off
  EXPECT_EQ(Picture(*open), Rows({".......................",
                                  "................X......",
                                  "................XX.....",
                                  "................X.XX...",
                                  "XXXXXXXXXXXXXXXXX...X..",
                                  "................X..X...",
                                  "................XXX....",
                                  "................X......",
                                  "......................."}));
  // clang-format on
}

// A line whose heads are all refused must match a plain one in pixels and in ChangedRect. Arcs
// differ: there a begin head that is dropped still widens the margin.
TEST(LineHeads, AHeadThatDoesNotFitNeitherShortensNorWidens) {
  auto s = MakeSurface(12, 6);
  s->ArrowFlags = 0x8F;  // Length 28: needs a line longer than 33.6
  s->Line(0, 2, 10, 2);
  auto plain = MakeSurface(12, 6);
  plain->Line(0, 2, 10, 2);
  EXPECT_EQ(Ink(*s), Ink(*plain));
  EXPECT_EQ(s->ChangedRect(), plain->ChangedRect());
}

// Length 5 along the diagonal is 3.54 each way. Rounding gives trunc(-3.54 + 0.5) = -3 columns but
// trunc(3.54 + 0.5) = 4 rows, hence the uneven shift. The corner offsets are 2.83 each way: from
// the begin base (18, 6) they reach (21, 9) and (15, 3).
TEST(LineHeads, FollowADiagonalLine) {
  // Down and to the left: the heads' offsets turn with the line.
  auto s = MakeSurface(24, 24);
  s->SetBrushColor(clSilver);
  s->ArrowFlags = 0xC5;
  s->Line(21, 2, 2, 21);
  // Tips (21, 2) and (2, 21); each base lies 3 columns and 4 rows from its
  // tip: begin head (21, 2), (21, 9), (15, 3); end head (2, 21), (8, 20), (2, 14).
  // clang-format off
  EXPECT_EQ(Picture(*s), Rows({"........................",
                               "........................",
                               "..................XXXX..",
                               "...............XXXoooX..",
                               "................XooooX..",
                               ".................XoooX..",
                               "..................XooX..",
                               ".................X.XoX..",
                               "................X...XX..",
                               "..............XX.....X..",
                               ".............X..........",
                               "............X...........",
                               "...........X............",
                               "..........X.............",
                               "..X.....XX..............",
                               "..XX...X................",
                               "..XoX.X.................",
                               "..XooX..................",
                               "..XoooX.................",
                               "..XooooX................",
                               "..XoooXXX...............",
                               "..XXXX..................",
                               "........................",
                               "........................"}));
  // clang-format on
}
