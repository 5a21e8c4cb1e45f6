#include <gtest/gtest.h>

#include <vector>

#include "SurfaceFixture.h"
#include "toolkit/graphics/Exceptions.h"

namespace {
// The pen mask as rows of 'X' and '.', bit 0 first.
std::string MaskPicture(const TCorvex& s) {
  std::string out;
  for (int i = 0; i < s.PenWidth(); ++i) {
    for (int j = 0; j < s.PenWidth(); ++j) out += (s.PenMask()[i] >> j & 1) ? 'X' : '.';
    out += '\n';
  }
  return out;
}
}  // namespace

TEST(PenMask, SmallWidthsAreSquaresAndFromFourUpTheCornersAreCut) {
  TCorvex s;
  s.SetPenWidth(2);
  EXPECT_EQ(MaskPicture(s), Rows({"XX", "XX"}));
  s.SetPenWidth(3);
  EXPECT_EQ(MaskPicture(s), Rows({"XXX", "XXX", "XXX"}));
  s.SetPenWidth(4);
  EXPECT_EQ(MaskPicture(s), Rows({".XX.", "XXXX", "XXXX", ".XX."}));
  s.SetPenWidth(5);
  EXPECT_EQ(MaskPicture(s), Rows({".XXX.", "XXXXX", "XXXXX", "XXXXX", ".XXX."}));
  s.SetPenWidth(7);
  EXPECT_EQ(MaskPicture(s),
            Rows({"..XXX..", ".XXXXX.", "XXXXXXX", "XXXXXXX", "XXXXXXX", ".XXXXX.", "..XXX.."}));
}

TEST(PenMask, FollowsTheCircleRuleAtEveryWidth) {
  TCorvex s;
  const std::vector<uint32_t> w16 = {0x07E0, 0x1FF8, 0x3FFC, 0x7FFE, 0x7FFE, 0xFFFF,
                                     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x7FFE,
                                     0x7FFE, 0x3FFC, 0x1FF8, 0x07E0};
  s.SetPenWidth(16);
  EXPECT_EQ(std::vector<uint32_t>(s.PenMask().begin(), s.PenMask().begin() + 16), w16);
  for (int w = 1; w <= 32; ++w) {
    s.SetPenWidth(w);
    ASSERT_EQ(s.PenRadius(), (w - 1) >> 1);
    for (int i = 0; i < 32; ++i)
      for (int j = 0; j < 32; ++j) {
        const bool inside =
            i < w && j < w &&
            (w - 2 * j - 1) * (w - 2 * j - 1) + (w - 2 * i - 1) * (w - 2 * i - 1) <= w * w;
        ASSERT_EQ(bool(s.PenMask()[i] >> j & 1), inside)
            << "w=" << w << " row " << i << " col " << j;
      }
  }
  // Width 32: the widest row is full, the first row holds the middle 8.
  EXPECT_EQ(s.PenMask()[15], 0xFFFFFFFFu);
  EXPECT_EQ(s.PenMask()[0], 0x000FF000u);
}

TEST(SetPenWidth, ClampsAbove32RejectsZeroAndIgnoresTheSameWidth) {
  TCorvex s;
  s.SetPenWidth(33);
  EXPECT_EQ(s.PenWidth(), 32);
  EXPECT_EQ(s.PenRadius(), 15);
  s.SetPenWidth(255);
  EXPECT_EQ(s.PenWidth(), 32);
  s.SetPenWidth(4);
  const auto mask = s.PenMask();
  EXPECT_THROW(s.SetPenWidth(0), ERangeError);  // refused before anything changes
  EXPECT_EQ(s.PenWidth(), 4);
  EXPECT_EQ(s.PenMask(), mask);
  EXPECT_THROW(s.SetPenWidth(256), ERangeError);
  s.SetPenWidth(4);
  EXPECT_EQ(s.PenMask(), mask);
}

TEST(StampPen, PlacesThePenAroundItsReferencePoint) {
  auto s = MakeSurface(8, 6);
  s->SetPenWidth(4);  // reaches one pixel further right and down
  s->StampPen(2, 2);
  s->SetPenWidth(1);
  s->StampPen(6, 5);
  EXPECT_EQ(Ink(*s),
            Rows({"........", "..XX....", ".XXXX...", ".XXXX...", "..XX....", "......X."}));
}

TEST(StampPen, IsClippedAtTheSurfaceEdge) {
  auto s = MakeSurface(5, 4);
  s->SetPenWidth(5);
  s->StampPen(0, 0);  // columns 0..2 of rows 0..2, without the cut corner (2, 2)
  EXPECT_EQ(Ink(*s), Rows({"XXX..", "XXX..", "XX...", "....."}));
  auto t = MakeSurface(5, 4);
  t->SetPenWidth(5);
  t->SetClipRect(Rect(1, 1, 4, 3));
  t->StampPen(2, 2);
  EXPECT_EQ(Ink(*t), Rows({".....", ".XXX.", ".XXX.", "....."}));
}

TEST(StampPen, ObeysTheLevelRule) {
  auto s = MakeSurface(3, 1, 0x00777701);  // level 1
  s->SetPenLevel(2);
  s->SetPenWidth(3);
  At(*s, 2, 0) = 0x00777702;  // level 2 takes the pen
  At(*s, 0, 0) = 0x00777703;  // level 3 too
  s->StampPen(1, 0);
  EXPECT_EQ(At(*s, 0, 0), 0x00000002u);
  EXPECT_EQ(At(*s, 1, 0), 0x00777701u);
  EXPECT_EQ(At(*s, 2, 0), 0x00000002u);
}

TEST(Dot, StampsOnceAndSetsTheChangedRectangle) {
  auto s = MakeSurface(10, 10);
  s->Dot(5, 5);
  EXPECT_EQ(s->ChangedRect(), Rect(3, 3, 7, 7));
  EXPECT_EQ(At(*s, 5, 5), kInk);
  s->SetPenWidth(8);
  s->Dot(5, 5);
  EXPECT_EQ(s->ChangedRect(), Rect(0, 0, 10, 10));
  EXPECT_THROW(s->Dot(40000, 5), ERangeError);
  EXPECT_EQ(s->ChangedRect(), Rect(0, 0, 10, 10));
}

TEST(PenLine, StepsAlongTheLongerAxis) {
  auto s = MakeSurface(6, 4);
  s->PenLine(0, 0, 4, 2);  // y = trunc(0.5), trunc(1.0), trunc(1.5), trunc(2.0), trunc(2.5)
  EXPECT_EQ(Ink(*s), Rows({"X.....", ".XX...", "...XX.", "......"}));
  auto d = MakeSurface(5, 5);
  d->PenLine(0, 0, 3, 3);  // ties go to the x-driven branch: the four diagonal points
  d->PenLine(4, 4, 4, 4);
  EXPECT_EQ(Ink(*d), Rows({"X....", ".X...", "..X..", "...X.", "....X"}));
  auto t = MakeSurface(4, 6);
  t->PenLine(3, 5, 1, 0);  // steep, upwards and leftwards
  EXPECT_EQ(Ink(*t), Rows({".X..", ".X..", "..X.", "..X.", "...X", "...X"}));
}

TEST(PenLine, RaisesRangeErrorAtTheFirstStampOutside16BitsAndKeepsWhatWasDrawn) {
  auto s = MakeSurface(4, 1);
  s->SetPenWidth(3);
  // From (0, 0) the pen reaches column 32767 + 1 at x = 32767: the stamps
  // near the start are drawn first.
  EXPECT_THROW(s->PenLine(0, 0, 32767, 0), ERangeError);
  EXPECT_EQ(Ink(*s), Rows({"XXXX"}));
  EXPECT_THROW(s->PenLine(0, 0, 32768, 0), ERangeError);
}

// Every stamp point of a pen line is rounded by trunc(v + 0.5), the first
// one too, so a start at -1 lands on 0 at every width.
TEST(PenLine, RoundsItsFirstPointLikeEveryOther) {
  for (int width : {1, 2}) {
    auto s = MakeSurface(4, 2);
    s->SetPenWidth(width);
    s->PenLine(0, -1, 2, 0);  // y = trunc(-0.5), trunc(0.0), trunc(0.5): row 0 throughout
    EXPECT_EQ(Ink(*s), width == 1 ? Rows({"XXX.", "...."}) : Rows({"XXXX", "XXXX"}))
        << "width " << width;
  }
  auto t = MakeSurface(2, 4);
  t->PenLine(-1, 0, 0, 2);  // steep: x = trunc(-0.5), trunc(0.0), trunc(0.5)
  EXPECT_EQ(Ink(*t), Rows({"X.", "X.", "X.", ".."}));
}
