#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "SurfaceFixture.h"
#include "surface/CorvexInternal.h"
#include "toolkit/graphics/Exceptions.h"

namespace {
// The pen-down steps among 0 .. count - 1 as ranges, e.g. "0-3 12-15".
std::string DownSteps(uint16_t mask, int width, uint32_t count) {
  const float r = DashStepRatio(width);
  std::string out;
  for (uint32_t i = 0; i < count; ++i) {
    if (!DashStepDown(mask, r, i)) continue;
    uint32_t last = i;
    while (last + 1 < count && DashStepDown(mask, r, last + 1)) ++last;
    if (!out.empty()) out += ' ';
    out += std::to_string(i);
    if (last > i) out += '-' + std::to_string(last);
    i = last;
  }
  return out;
}

std::string Row(const TCorvex& s, int y) {
  return AsciiPicture(s, 0, y, s.Width(), 1, {{kSheet, '.'}, {kInk, 'X'}});
}
}  // namespace

TEST(SetPenStyle, SelectsATableEntryAndSolidFrom20On) {
  TCorvex s;
  EXPECT_EQ(s.StyleMask(), 0xFFFF);
  s.SetPenStyle(13);
  EXPECT_EQ(s.StyleMask(), 0xBEBE);
  s.SetPenStyle(19);
  EXPECT_EQ(s.StyleMask(), 0xFFFA);
  for (int index : {20, 255}) {
    s.SetPenStyle(4);
    s.SetPenStyle(index);
    EXPECT_EQ(s.StyleMask(), 0xFFFF) << index;
  }
}

TEST(DashRule, PositionsSpanPenWidthStepsAndTheLastOneOfADashIsShort) {
  struct Case {
    uint16_t mask;
    int width;
    uint32_t steps;
    const char* down;
  };
  const std::vector<Case> cases = {
      {0xAAAA, 1, 20, "0 2 4 6 8 10 12 14 16 18"},  // one bit, one pixel
      {0xCCCC, 3, 48, "0-3 12-15 24-27 36-39"},     // steps 4 and 5 look into position 2
      {0xF0F0, 4, 64, "0-12 32-44"},                // position 3 gives only step 12
      {0xFFFF, 7, 200, "0-199"},
      {0x8000, 2, 70, "0 32 64"},  // the pattern repeats every 16 w
      // At widths 25, 29 and 31 the float 1 / w lies below 1 / w: each later
      // position starts one step late (50 would be pen-down in exact arithmetic).
      {0xAAAA, 25, 100, "0-2 51-52"},
      {0xAAAA, 29, 116, "0-2 59-60"},
      {0xAAAA, 31, 124, "0-3 63-65"},
      {0xAAAA, 24, 96, "0-2 48-50"},
      {0xAAAA, 26, 104, "0-2 52-54"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DownSteps(c.mask, c.width, c.steps), c.down)
        << std::hex << c.mask << std::dec << " w " << c.width;
}

TEST(Line, DashesOneBitPerPixelAtWidthOne) {
  auto s = MakeSurface(12, 3);
  s->SetPenStyle(1);  // $AAAA
  s->Line(0, 0, 9, 0);
  s->Line(9, 1, 0, 1);  // right to left: stepped from its first point
  s->Line(0, 2, 4, 2);  // two touching segments: each starts at position 0
  s->Line(5, 2, 9, 2);
  EXPECT_EQ(Ink(*s), Rows({"X.X.X.X.X...", ".X.X.X.X.X..", "X.X.XX.X.X.."}));
}

TEST(Line, DashesGrowWithThePen) {
  auto s = MakeSurface(42, 3);
  s->SetPenWidth(3);
  s->SetPenStyle(2);  // $CCCC: stamps at steps 0-3, 12-15, 24-27, 36-39
  s->Line(0, 1, 40, 1);
  EXPECT_EQ(Row(*s, 1), "XXXXX......XXXXXX......XXXXXX......XXXXXX.\n");
  auto f = MakeSurface(50, 4);
  f->SetPenWidth(4);
  f->SetPenStyle(4);  // $F0F0: stamps at steps 0-12 and 32-44
  f->Line(0, 1, 48, 1);
  // clang-format off
  EXPECT_EQ(Ink(*f), Rows({"XXXXXXXXXXXXXX..................XXXXXXXXXXXXXX....",
                           "XXXXXXXXXXXXXXX................XXXXXXXXXXXXXXXX...",
                           "XXXXXXXXXXXXXXX................XXXXXXXXXXXXXXXX...",
                           "XXXXXXXXXXXXXX..................XXXXXXXXXXXXXX...."}));
  // clang-format on
}

TEST(Line, DashPositionsFollowTheFloatRatioAtWidths25_29And31) {
  // Style 1: the second dash starts at step 2w, or 2w + 1 where the float
  // 1 / w is below 1 / w; its first stamp reaches PenRadius further left.
  struct Case {
    int width;
    int firstColumn;
  };
  for (const Case& c : std::vector<Case>{{24, 48 - 11},
                                         {25, 51 - 12},
                                         {26, 52 - 12},
                                         {29, 59 - 14},
                                         {31, 63 - 15},
                                         {32, 64 - 15}}) {
    auto s = MakeSurface(100, 33);
    s->SetPenWidth(c.width);
    s->SetPenStyle(1);
    s->Line(0, 16, 3 * c.width, 16);
    const std::string row = Row(*s, 16);
    EXPECT_EQ(row.find('X', row.find('.')), size_t(c.firstColumn)) << "w " << c.width;
  }
}

TEST(Line, SolidLineStepsLikeThePenLineAndReportsItsRectangle) {
  auto s = MakeSurface(10, 10);
  s->Line(0, 0, 4, 2);
  EXPECT_EQ(AsciiPicture(*s, 0, 0, 6, 4, {{kSheet, '.'}, {kInk, 'X'}}),
            Rows({"X.....", ".XX...", "...XX.", "......"}));
  EXPECT_EQ(s->ChangedRect(), Rect(0, 0, 6, 4));  // (-2, -2, 6, 4) clipped
  auto steep = MakeSurface(3, 6);
  steep->SetPenStyle(1);
  steep->Line(2, 5, 0, 0);  // steep, dashed along y
  EXPECT_EQ(Ink(*steep), Rows({"...", "X..", "...", ".X.", "...", "..X"}));
  EXPECT_EQ(steep->ChangedRect(), Rect(0, 0, 3, 6));
}

TEST(Line, OfLengthZeroIsADotWithoutHeadsOrPattern) {
  auto s = MakeSurface(7, 7);
  s->SetPenWidth(3);
  s->SetPenStyle(12);
  s->ArrowFlags = ArrowBegin | ArrowEnd;
  s->Line(3, 3, 3, 3);
  auto d = MakeSurface(7, 7);
  d->SetPenWidth(3);
  d->Dot(3, 3);
  EXPECT_EQ(Ink(*s), Ink(*d));
  EXPECT_EQ(s->ChangedRect(), Rect(0, 0, 6, 6));
  EXPECT_EQ(s->ChangedRect(), d->ChangedRect());
}

TEST(Line, RangeAndOverflowErrorsKeepWhatWasDrawn) {
  auto s = MakeSurface(4, 2);
  s->Dot(0, 1);
  // Stamps up to x = 32767, then fails at the first stamp outside 16 bits.
  EXPECT_THROW(s->Line(0, 0, 40000, 0), ERangeError);
  EXPECT_EQ(Ink(*s), Rows({"XXXX", "X..."}));
  EXPECT_EQ(s->ChangedRect(), Rect(0, 0, 4, 2));  // set before the body is drawn
  auto t = MakeSurface(4, 2);
  t->Dot(0, 1);
  EXPECT_THROW(t->Line(-40000, 0, 40000, 0), ERangeError);  // 80000 steps: refused before any stamp
  EXPECT_THROW(t->Line(INT_MIN, 0, INT_MAX, 0), EIntOverflow);
  EXPECT_THROW(t->Line(-32769, 0, 3, 0), ERangeError);  // the first stamp is outside
  EXPECT_EQ(Ink(*t), Rows({"....", "X..."}));
}
