#include <gtest/gtest.h>

#include "SurfaceFixture.h"
#include "toolkit/graphics/Exceptions.h"

namespace {
constexpr uint32_t kGrey = 0x00808080;  // brush, level 0

std::string Picture(const TCorvex& s, uint32_t pen = kInk) {
  return AsciiPicture(s, 0, 0, s.Width(), s.Height(), {{kSheet, '.'}, {pen, 'X'}, {kGrey, '+'}});
}

std::unique_ptr<TCorvex> GreyBrushSurface(int width, int height) {
  auto s = MakeSurface(width, height);
  s->SetBrushColor(0x808080);
  s->SetBrushLevel(0);
  return s;
}
}  // namespace

// Radius 3 on (1, 1)-(10, 8). The fill's side columns start 3, 1 and 0 rows
// in from the top and the bottom; the top-left corner is stamped at (4, 1),
// (1, 4), (3, 1), (1, 3) and twice at (2, 2).
TEST(RoundedRectangle, RadiusThreeFillsThenOutlines) {
  auto s = MakeSurface(12, 10);
  s->SetBrushColor(0x808080);  // level 3: the pen covers the fill
  const uint32_t brush = s->BrushColor();
  s->Rectangle(1, 1, 10, 8, 3);
  EXPECT_EQ(AsciiPicture(*s, 0, 0, 12, 10, {{kSheet, '.'}, {kInk, 'X'}, {brush, '+'}}),
            Rows({
                "............",
                "...XXXXXX...",
                "..X++++++X..",
                ".X++++++++X.",
                ".X++++++++X.",
                ".X++++++++X.",
                ".X++++++++X.",
                "..X++++++X..",
                "...XXXXXX...",
                "............",
            }));

  // A level-3 pen cannot cover the level-0 fill: the fill shows alone, and
  // the pen only where the fill did not reach.
  auto f = GreyBrushSurface(12, 10);
  f->SetPenLevel(3);
  f->Rectangle(1, 1, 10, 8, 3);
  EXPECT_EQ(Picture(*f, f->PenColor()), Rows({
                                            "............",
                                            "...++++++...",
                                            "..++++++++..",
                                            ".X++++++++X.",
                                            ".++++++++++.",
                                            ".++++++++++.",
                                            ".X++++++++X.",
                                            "..++++++++..",
                                            "...++++++...",
                                            "............",
                                        }));
}

// Radius 6: n = trunc(6 * 0.707 + 0.5) = 4, so each corner gets stamps for
// j = 0..4, from the straight side to the 45-degree point.
TEST(RoundedRectangle, TracesEachCornerAsAQuarterCircle) {
  auto s = GreyBrushSurface(16, 14);
  s->BrushEnabled = false;
  s->Rectangle(0, 0, 15, 13, 6);
  EXPECT_EQ(Picture(*s), Rows({
                             "....XXXXXXXX....",
                             "...X........X...",
                             "..X..........X..",
                             ".X............X.",
                             "X..............X",
                             "X..............X",
                             "X..............X",
                             "X..............X",
                             "X..............X",
                             "X..............X",
                             ".X............X.",
                             "..X..........X..",
                             "...X........X...",
                             "....XXXXXXXX....",
                         }));
}

// Radius 0 gives square corners: the straight bands leave the outer corner
// squares of a wide pen open, and the corner stamps at the four corner
// points close them.
TEST(RoundedRectangle, RadiusZeroHasSquareCorners) {
  auto s = MakeSurface(10, 8);
  s->BrushEnabled = false;
  s->SetPenWidth(3);
  s->Rectangle(1, 1, 8, 6, 0);
  EXPECT_EQ(Ink(*s), Rows({
                         "XXXXXXXXXX",
                         "XXXXXXXXXX",
                         "XXXXXXXXXX",
                         "XXX....XXX",
                         "XXX....XXX",
                         "XXXXXXXXXX",
                         "XXXXXXXXXX",
                         "XXXXXXXXXX",
                     }));
}

// The radius is the smallest of Radius, half the width and half the height.
TEST(RoundedRectangle, ClampsTheRadiusToTheBox) {
  struct Case {
    int x2, y2, radius, effective;
  };
  const Case cases[] = {
      {20, 10, 20, 5},  // 10 from the width, then 5 from the height
      {6, 20, 20, 3},   // from the width alone
      {20, 10, 5, 5},   // R - L = 20 > 10: kept
      {20, 9, 5, 4},    // B - T = 9 <= 10: 9 div 2
      {20, 10, 255, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "box 0,0-" << c.x2 << "," << c.y2 << " radius " << c.radius);
    auto s = GreyBrushSurface(24, 24), t = GreyBrushSurface(24, 24);
    s->Rectangle(1, 1, 1 + c.x2, 1 + c.y2, c.radius);
    t->Rectangle(1, 1, 1 + c.x2, 1 + c.y2, c.effective);
    EXPECT_EQ(Picture(*s), Picture(*t));
    if (c.effective > 0) {  // and it is really rounded by that much
      auto u = GreyBrushSurface(24, 24);
      u->Rectangle(1, 1, 1 + c.x2, 1 + c.y2, c.effective - 1);
      EXPECT_NE(Picture(*s), Picture(*u));
    }
  }
}

TEST(RoundedRectangle, CornersMayComeInAnyOrder) {
  auto a = GreyBrushSurface(24, 14), b = GreyBrushSurface(24, 14), c = GreyBrushSurface(24, 14);
  a->SetPenWidth(2);
  b->SetPenWidth(2);
  c->SetPenWidth(2);
  a->Rectangle(2, 2, 22, 12, 4);
  b->Rectangle(22, 12, 2, 2, 4);
  c->Rectangle(2, 12, 22, 2, 4);
  EXPECT_EQ(Picture(*b), Picture(*a));
  EXPECT_EQ(Picture(*c), Picture(*a));
  // The ordered box grown by PenWidth div 2 + 2 on every side, clipped.
  EXPECT_EQ(a->ChangedRect(), Rect(0, 0, 24, 14));
  EXPECT_EQ(b->ChangedRect(), a->ChangedRect());
  auto d = MakeSurface(40, 30);
  d->SetPenWidth(5);
  d->Rectangle(30, 20, 10, 8, 2);
  EXPECT_EQ(d->ChangedRect(), Rect(6, 4, 34, 24));
}

TEST(RoundedRectangle, IgnoresDashAndFillStyles) {
  auto plain = GreyBrushSurface(24, 16), styled = GreyBrushSurface(24, 16);
  plain->SetPenWidth(2);
  styled->SetPenWidth(2);
  styled->SetPenStyle(4);
  styled->SetFillStyle(5);
  plain->Rectangle(2, 2, 21, 13, 5);
  styled->Rectangle(2, 2, 21, 13, 5);
  EXPECT_EQ(Picture(*styled), Picture(*plain));
}

// A flat box has radius 0 and is a pen-wide line; the brush adds one span per row.
TEST(RoundedRectangle, AFlatBoxIsALineOfThePensWidth) {
  auto s = GreyBrushSurface(9, 5);
  s->SetPenLevel(3);  // the fill shows under a level-3 pen
  s->SetPenWidth(3);
  s->Rectangle(2, 2, 6, 2, 7);
  EXPECT_EQ(Picture(*s, s->PenColor()), Rows({
                                            ".........",
                                            ".XXXXXXX.",
                                            ".X+++++X.",
                                            ".XXXXXXX.",
                                            ".........",
                                        }));
}

// r squared must fit 16 bits: a radius above 181 that survives the clamp is
// refused before any pixel is written.
TEST(RoundedRectangle, RefusesARadiusWhoseSquareDoesNotFit16Bits) {
  auto s = MakeSurface(20, 20);
  EXPECT_THROW(s->Rectangle(0, 0, 400, 400, 182), ERangeError);
  EXPECT_THROW(s->Rectangle(0, 0, 10, 10, 256), ERangeError);
  EXPECT_EQ(Ink(*s), Ink(*MakeSurface(20, 20)));
  EXPECT_NO_THROW(s->Rectangle(0, 0, 400, 400, 181));  // the largest radius that fits
}

// Radius is an 8-bit parameter, converted before anything else: a radius
// outside 0..255 raises ERangeError and leaves ChangedRect as it was, even
// on a box whose margin would overflow.
TEST(RoundedRectangle, ARadiusOutside8BitsChangesNothing) {
  struct Case {
    int32_t x1, y1, x2, y2;
    int radius;
  };
  for (const Case c :
       {Case{1, 1, 5, 5, 256}, Case{1, 1, 5, 5, -1}, Case{0, INT32_MIN, 5, 5, 300}}) {
    auto s = MakeSurface(20, 20);
    s->Dot(3, 3);
    const TRect before = s->ChangedRect();
    EXPECT_THROW(s->Rectangle(c.x1, c.y1, c.x2, c.y2, c.radius), ERangeError) << c.radius;
    EXPECT_EQ(s->ChangedRect(), before) << c.radius;
  }
}
