#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "SurfaceFixture.h"
#include "toolkit/graphics/Exceptions.h"

namespace {
constexpr uint32_t kGrey = 0x00808080;  // brush, level 0

using Pixel = std::pair<int, int>;

std::set<Pixel> InkPixels(TCorvex& s) {
  std::set<Pixel> ink;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      if (At(s, x, y) == kInk) ink.insert({x, y});
  return ink;
}

// Number of 8-connected pieces of a pixel set.
int Pieces(const std::set<Pixel>& pixels) {
  std::set<Pixel> seen;
  int pieces = 0;
  for (const Pixel& p : pixels) {
    if (!seen.insert(p).second) continue;
    ++pieces;
    std::vector<Pixel> todo{p};
    while (!todo.empty()) {
      const auto [x, y] = todo.back();
      todo.pop_back();
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const Pixel n{x + dx, y + dy};
          if (pixels.count(n) && seen.insert(n).second) todo.push_back(n);
        }
    }
  }
  return pieces;
}

// Bounding box of a pixel set as (Left, Top, Right, Bottom), all inclusive.
TRect Bounds(const std::set<Pixel>& pixels) {
  TRect r{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
  for (const auto& [x, y] : pixels) {
    r.Left = std::min(r.Left, x);
    r.Top = std::min(r.Top, y);
    r.Right = std::max(r.Right, x);
    r.Bottom = std::max(r.Bottom, y);
  }
  return r;
}

bool SamePixels(TCorvex& a, TCorvex& b) {
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (At(a, x, y) != At(b, x, y)) return false;
  return true;
}

std::string Window(const TCorvex& s, int left, int top, int width, int height) {
  return AsciiPicture(s, left, top, width, height, {{kSheet, '.'}, {kInk, 'X'}, {kGrey, '+'}});
}
}  // namespace

// The box (10, 10)-(30, 20): centre (20, 15), radii 10 and 5, X0 9, Y0 2,
// so 4 * (9 + 2) = 44 places. The picture shows x 9..30 and y 9..20.
TEST(EllipseOutline, VisitsEveryPlaceOnceInAWholeTurn) {
  auto s = MakeSurface(40, 32);
  s->BrushEnabled = false;
  s->Ellipse(10, 10, 30, 20);
  EXPECT_EQ(InkPixels(*s).size(), 44u);
  EXPECT_EQ(Window(*s, 9, 9, 22, 12), Rows({
                                          "......................",
                                          "........XXXXXXX.......",
                                          ".....XXX.......XXX....",
                                          "...XX.............XX..",
                                          "..X.................X.",
                                          ".X...................X",
                                          ".X...................X",
                                          ".X...................X",
                                          "..X.................X.",
                                          "...XX.............XX..",
                                          ".....XXX.......XXX....",
                                          "........XXXXXXX.......",
                                      }));
}

// With the pattern $FF00 at width 1 the pen is down for steps 0-7, 16-23 and
// 32-39: the walk starts at (14, 11), toward the first corner (10, 10), goes
// left and down, and after 44 steps is back on the top.
TEST(EllipseOutline, StartsTowardTheFirstCornerAndRunsCounterClockwise) {
  auto s = MakeSurface(40, 32);
  s->BrushEnabled = false;
  s->SetPenStyle(11);
  s->Ellipse(10, 10, 30, 20);
  EXPECT_EQ(Window(*s, 9, 9, 22, 12), Rows({
                                          "......................",
                                          "..........XXXXX.......",
                                          ".....X.........XXX....",
                                          "...XX.................",
                                          "..X...................",
                                          ".X....................",
                                          ".X....................",
                                          ".X....................",
                                          "..X...................",
                                          "..................X...",
                                          "...............XXX....",
                                          "...........XXXX.......",
                                      }));
  // The first three stamps are the rest of the top region.
  auto arc = MakeSurface(40, 32);
  arc->Arc(10, 10, 30, 20, 10, 10, 10, 14);
  EXPECT_EQ(InkPixels(*arc), (std::set<Pixel>{{14, 11}, {13, 12}, {12, 12}}));
}

// The brush at level 0 and the pen at level 3 show the fill alone, with the
// outline only where the fill did not reach. q = 5/3 as a float lies just
// below 5/3, so the middle row reaches only 4 pixels out, not 5.
TEST(EllipseFill, FillsRowByRowBeforeTheOutline) {
  auto s = MakeSurface(13, 9);
  s->SetBrushColor(0x808080);
  s->SetBrushLevel(0);
  s->SetPenLevel(3);
  s->SetPenColor(0x000000);
  s->Ellipse(1, 1, 11, 7);
  const uint32_t pen = s->PenColor();
  EXPECT_EQ(AsciiPicture(*s, 0, 0, 13, 9, {{kSheet, '.'}, {pen, 'X'}, {kGrey, '+'}}),
            Rows({
                ".............",
                ".....X+X.....",
                "...+++++++X..",
                "..+++++++++..",
                ".X+++++++++X.",
                "..+++++++++..",
                "..X+++++++...",
                ".....X+X.....",
                ".............",
            }));

  // (10, 10)-(30, 20): the fill covers rows 10 to 20, single pixels at the ends.
  auto big = MakeSurface(40, 32);
  big->SetBrushColor(0x808080);
  big->SetBrushLevel(0);
  big->SetPenLevel(3);
  big->Ellipse(10, 10, 30, 20);
  std::set<Pixel> fill, ends;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 40; ++x)
      if (At(*big, x, y) == kGrey) fill.insert({x, y});
  EXPECT_EQ(Bounds(fill), Rect(10, 10, 30, 20));
  for (const auto& [x, y] : fill)
    if (y == 10 || y == 20) ends.insert({x, y});
  EXPECT_EQ(ends, (std::set<Pixel>{{20, 10}, {20, 20}}));
}

TEST(EllipseBox, AnOddBoxLosesItsLastColumnAndRow) {
  auto odd = MakeSurface(8, 8), even = MakeSurface(8, 8), swapped = MakeSurface(8, 8);
  odd->BrushEnabled = even->BrushEnabled = swapped->BrushEnabled = false;
  odd->Ellipse(0, 0, 5, 5);
  even->Ellipse(0, 0, 4, 4);
  swapped->Ellipse(5, 5, 0, 0);
  EXPECT_EQ(Ink(*odd), Rows({
                           "..X.....",
                           ".X.X....",
                           "X...X...",
                           ".X.X....",
                           "..X.....",
                           "........",
                           "........",
                           "........",
                       }));
  EXPECT_TRUE(SamePixels(*odd, *even));
  EXPECT_TRUE(SamePixels(*odd, *swapped));
}

// A filled ellipse that cannot be drawn returns before it records anything;
// an outline-only one records its box first.
TEST(EllipseBox, DegenerateBoxesDrawNothing) {
  struct Case {
    int x1, y1, x2, y2;
    TRect changedWithoutBrush;
  };
  const Case cases[] = {
      {10, 10, 11, 30, {8, 8, 13, 32}},                                    // one pixel wide
      {10, 10, 30, 11, {8, 8, 32, 13}},                                    // one pixel high
      {10, 10, 10, 10, {8, 8, 12, 12}}, {0, 0, 2002, 20, {0, 0, 40, 22}},  // rx 1001
      {0, 0, 20, 2003, {0, 0, 22, 40}},                                    // ry 1001
  };
  for (const Case& c : cases) {
    for (bool brush : {true, false}) {
      SCOPED_TRACE(testing::Message() << "box " << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2
                                      << " brush " << brush);
      auto s = MakeSurface(40, 40);
      s->BrushEnabled = brush;
      s->SetChangedRect(1, 1, 1, 1, 0);
      s->Ellipse(c.x1, c.y1, c.x2, c.y2);
      EXPECT_TRUE(InkPixels(*s).empty());
      EXPECT_EQ(s->ChangedRect(), brush ? Rect(1, 1, 1, 1) : c.changedWithoutBrush);
      auto a = MakeSurface(40, 40);
      a->Arc(c.x1, c.y1, c.x2, c.y2, 0, 0, 0, 0);
      EXPECT_TRUE(InkPixels(*a).empty());
      EXPECT_EQ(a->ChangedRect(), c.changedWithoutBrush);
    }
  }
}

TEST(EllipseBox, RadiusThousandIsDrawnAndBeyondIsNot) {
  auto s = MakeSurface(20, 120);
  s->SetBrushColor(0x808080);
  s->SetBrushLevel(0);
  s->Ellipse(0, 0, 2001, 100);  // rx 1000: the leftmost point is (0, 50)
  EXPECT_EQ(At(*s, 0, 50), kInk);
  EXPECT_EQ(At(*s, 10, 50), kGrey);

  auto t = MakeSurface(20, 120);
  t->SetBrushColor(0x808080);
  t->SetChangedRect(1, 1, 1, 1, 0);
  t->Ellipse(0, 0, 2002, 100);
  EXPECT_TRUE(InkPixels(*t).empty());
  EXPECT_EQ(At(*t, 10, 50), kSheet);
  EXPECT_EQ(t->ChangedRect(), Rect(1, 1, 1, 1));
}

// Each arc stamps the places from its start up to, not including, its end.
// At width 1 every stamp is a pixel of its own, so ink counts stamps.
TEST(Arc, StampsFromTheStartUpToTheEnd) {
  struct Case {
    const char* what;
    int x1, y1, x2, y2, x3, y3, x4, y4;
    size_t stamps;
    Pixel first, last, endPlace;
    TRect bounds;  // inclusive
  };
  const Case cases[] = {
      // From the top point leftward and down to the left point, not stamped.
      {"upper-left quarter",
       0,
       0,
       200,
       100,
       100,
       0,
       0,
       50,
       111,
       {100, 0},
       {0, 49},
       {0, 50},
       {0, 0, 100, 49}},
      // The end projects to the x offset trunc(-10 + 0.5) = -9 = -X0, the first
      // place of the left region after normalisation: the arc stops at (2, 2).
      {"small quarter", 0, 0, 20, 10, 10, 0, 0, 5, 9, {10, 0}, {2, 2}, {1, 3}, {2, 0, 10, 2}},
      // A start on the centre means the rightmost point; the walk goes up first.
      {"from the centre",
       0,
       0,
       200,
       100,
       100,
       50,
       0,
       50,
       222,
       {200, 50},
       {0, 49},
       {0, 50},
       {0, 0, 200, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = MakeSurface(210, 110);
    s->Arc(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4);
    const std::set<Pixel> ink = InkPixels(*s);
    EXPECT_EQ(ink.size(), c.stamps);
    EXPECT_TRUE(ink.count(c.first));
    EXPECT_TRUE(ink.count(c.last));
    EXPECT_FALSE(ink.count(c.endPlace));
    EXPECT_EQ(Bounds(ink), c.bounds);
  }
}

// The products x * ry and y * rx are rounded to floats before the start is
// projected. Here 18209 * 997 needs more than 24 bits, and the start lands on
// the x offset 517; exact products would give 516.
TEST(Arc, ProjectsTheStartWithProductsRoundedToFloats) {
  auto s = MakeSurface(1200, 200);
  const int cx = 600, cy = 1000;  // rx 985, ry 997
  s->Arc(cx - 985, cy - 997, cx + 985, cy + 997, cx + 18209, cy - 29929, cx, cy - 1);
  const std::set<Pixel> ink = InkPixels(*s);
  EXPECT_EQ(ink.size(), 517u);
  EXPECT_EQ(Bounds(ink).Right, cx + 517);
  EXPECT_EQ(Bounds(ink).Left, cx + 1);
}

TEST(Arc, StartAndEndTheSameWayDrawTheWholeEllipse) {
  auto arc = MakeSurface(40, 32), ellipse = MakeSurface(40, 32);
  arc->Arc(10, 10, 30, 20, 0, 15, -5, 15);
  ellipse->BrushEnabled = false;
  ellipse->Ellipse(10, 10, 30, 20);
  EXPECT_EQ(InkPixels(*arc).size(), 44u);
  EXPECT_TRUE(SamePixels(*arc, *ellipse));
}

// On the box (0, 0)-(2, 10) rx = 1 and ry = 5 give X0 = 0: the top and bottom
// regions are empty, and the rightmost-point direction (X0, 0) would be no
// direction at all. The centre then stands for (1, 0), the same point.
TEST(Arc, ThroughTheCentreOfANarrowBox) {
  auto from = MakeSurface(3, 11), to = MakeSurface(3, 11), both = MakeSurface(3, 11);
  from->Arc(0, 0, 2, 10, 1, 5, 1, 0);
  EXPECT_EQ(Ink(*from),
            Rows({"...", ".X.", "..X", "..X", "..X", "..X", "...", "...", "...", "...", "..."}));
  to->Arc(0, 0, 2, 10, 1, 0, 1, 5);
  EXPECT_EQ(Ink(*to),
            Rows({".X.", ".X.", "X..", "X..", "X..", "X..", "X.X", "X.X", "X.X", ".X.", ".X."}));
  both->Arc(0, 0, 2, 10, 1, 5, 1, 5);
  EXPECT_EQ(Ink(*both),
            Rows({".X.", ".X.", "X.X", "X.X", "X.X", "X.X", "X.X", "X.X", "X.X", ".X.", ".X."}));
}

// (96, 203)-(365, 267): rx 134, ry 32, X0 130, Y0 7. Where the walk changes
// region it can jump two pixels: from the offset (-129, -8), the last place
// of the top region, to (-131, -7), the first of the left region. A one-pixel
// pen leaves a gap there and at the other three changes, so the outline
// falls into four pieces.
TEST(EllipseOutline, LeavesAOnePixelGapAtEachRegionChange) {
  auto s = MakeSurface(370, 270);
  s->BrushEnabled = false;
  s->Ellipse(96, 203, 365, 267);
  EXPECT_EQ(At(*s, 230 - 129, 235 - 8), kInk);
  EXPECT_EQ(At(*s, 230 - 131, 235 - 7), kInk);
  EXPECT_EQ(At(*s, 230 - 130, 235 - 8), kSheet);
  EXPECT_EQ(At(*s, 230 - 130, 235 - 7), kSheet);
  EXPECT_EQ(Pieces(InkPixels(*s)), 4);
}

// The arc (0, 0)-(200, 100) from (100, 0) to (78, 0) is 20 steps long. Size 0,
// shape 3 at width 1: Length 16, HalfWidth 3, margin 2 + 4.
TEST(ArcHeads, AnEndHeadPullsTheWalkBackAlongTheCurve) {
  auto s = MakeSurface(220, 120);
  s->SetBrushColor(0x808080);
  s->ArrowFlags = 0x8C;  // 20 > 1.2 * 16
  s->Arc(0, 0, 200, 100, 100, 0, 78, 0);
  EXPECT_EQ(s->ChangedRect(), Rect(0, 0, 206, 106));

  // The end place moves back 17 steps: three stamps are left, and the head's
  // base lies across the curve at the moved end.
  auto expected = MakeSurface(220, 120);
  expected->SetBrushColor(0x808080);
  for (int x : {100, 99, 98}) expected->StampPen(x, 0);
  const TPoint head[] = {{80, 2}, {97, 3}, {97, -2}};
  expected->FillPolygon(head);
  EXPECT_TRUE(SamePixels(*s, *expected));
}

// Drawn as the same arc without heads up to the moved end, plus the head.
TEST(ArcHeads, TheEndHeadMovesTheEndBackAlongTheWalk) {
  struct Case {
    const char* what;
    uint8_t flags;
    int x4, y4;          // the arc's end
    int bodyX4, bodyY4;  // a direction that ends the walk at the moved end
    std::vector<TPoint> head;
  };
  const Case cases[] = {
      // Start and end equal: the arc is a whole turn of 444 steps, and the end
      // moves back 17 steps to the x offset 17.
      {"a whole turn", 0x8C, 100, 0, 117, 0, {{100, 1}, {117, -1}, {117, 4}}},
      // Length 28: the end moves back 29 steps from the x offset 64, out of the
      // top region and into the right one at y = -18.
      {"across a region change", 0x8F, 200, -10, 200, 30, {{164, 13}, {198, 28}, {188, 36}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = MakeSurface(210, 110), expected = MakeSurface(210, 110);
    s->ArrowFlags = c.flags;
    s->Arc(0, 0, 200, 100, 100, 0, c.x4, c.y4);
    expected->Arc(0, 0, 200, 100, 100, 0, c.bodyX4, c.bodyY4);
    expected->FillPolygon(c.head);
    EXPECT_TRUE(SamePixels(*s, *expected));
  }
}

TEST(ArcHeads, ABeginHeadThatDoesNotFitIsDroppedButWidensTheMargin) {
  auto s = MakeSurface(220, 120), plain = MakeSurface(220, 120);
  s->ArrowFlags = 0x4C;  // 20 is not above 2.2 * 16
  s->Arc(0, 0, 200, 100, 100, 0, 78, 0);
  plain->Arc(0, 0, 200, 100, 100, 0, 78, 0);
  EXPECT_EQ(InkPixels(*s).size(), 20u);
  EXPECT_TRUE(SamePixels(*s, *plain));
  EXPECT_EQ(s->ChangedRect(), Rect(0, 0, 206, 106));
  EXPECT_EQ(plain->ChangedRect(), Rect(0, 0, 202, 102));
}

// When the heads' pull makes the moved ends meet or cross, the body is the
// single step at the moved start (not a walk round the whole ellipse), and
// the heads are still drawn.
TEST(ArcHeads, HeadsThatUseUpTheArcLeaveASingleStep) {
  struct Case {
    const char* what;
    uint8_t flags;
    int x4;
    Pixel body;
    std::vector<std::vector<TPoint>> heads;
  };
  const Case cases[] = {
      // 5 steps; the end head (Length 4) moves the end back 5 steps onto the start.
      {"ends meet", 0x84, 94, {100, 0}, {{{95, 1}, {100, 3}, {100, -2}}}},
      // 9 steps; each head moves its end 5 steps, so the ends cross. The start
      // tip is (100, 1): the offset -50 + 0.5 truncates toward the centre.
      {"ends cross",
       0xC4,
       90,
       {95, 0},
       {{{100, 1}, {95, 3}, {95, -2}}, {{91, 1}, {96, 3}, {96, -2}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = MakeSurface(210, 110);
    s->ArrowFlags = c.flags;
    s->Arc(0, 0, 200, 100, 100, 0, c.x4, 0);
    auto expected = MakeSurface(210, 110);
    expected->StampPen(c.body.first, c.body.second);
    for (const auto& h : c.heads) expected->FillPolygon(h);
    EXPECT_TRUE(SamePixels(*s, *expected));
  }
}

// The dash pattern starts afresh at every call's start: $F0F0 at width 1 is
// down for steps 0-3 of each call.
TEST(Arc, RestartsTheDashPatternOnEveryCall) {
  auto s = MakeSurface(210, 110);
  s->SetPenStyle(4);
  s->Arc(0, 0, 200, 100, 100, 0, 94, 0);  // 5 steps: x = 100..96
  s->Arc(0, 0, 200, 100, 94, 0, 86, 0);   // from x = 95 on
  EXPECT_EQ(
      InkPixels(*s),
      (std::set<Pixel>{{100, 0}, {99, 0}, {98, 0}, {97, 0}, {95, 0}, {94, 0}, {93, 0}, {92, 0}}));
}

TEST(EllipseArc, RejectsCoordinatesOutside16Bits) {
  auto s = MakeSurface(20, 20);
  s->SetChangedRect(1, 1, 1, 1, 0);
  EXPECT_THROW(s->Ellipse(0, 0, 40000, 10), ERangeError);
  EXPECT_THROW(s->Arc(0, 0, 10, 10, -40000, 0, 0, 0), ERangeError);
  // The end lies in range but 62767 from the centre.
  EXPECT_THROW(s->Arc(-30000, 0, -29990, 10, 32767, 0, 0, 0), ERangeError);
  EXPECT_TRUE(InkPixels(*s).empty());
}
