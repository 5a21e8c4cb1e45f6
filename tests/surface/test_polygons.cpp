#include <gtest/gtest.h>

#include <vector>

#include "SurfaceFixture.h"
#include "toolkit/graphics/Exceptions.h"

namespace {
constexpr uint32_t kBrush = 0x00C0C0C3;  // silver at the default brush level 3

// Sheet '.', pen ink 'X', brush 'o'.
std::string Picture(const TCorvex& s) {
  return AsciiPicture(s, 0, 0, s.Width(), s.Height(), {{kSheet, '.'}, {kInk, 'X'}, {kBrush, 'o'}});
}

// A surface that shows the fill alone: the sheet and the brush are level 2,
// the pen is level 3 and so cannot write there; the outline is drawn but
// leaves no pixel.
constexpr uint32_t kPaper2 = 0x00FFFFFE;
constexpr uint32_t kBrush2 = 0x00C0C0C2;
std::unique_ptr<TCorvex> FillOnlySurface(int width, int height) {
  auto s = MakeSurface(width, height, kPaper2);
  s->SetPenLevel(3);
  s->SetBrushLevel(2);
  s->SetBrushColor(clSilver);
  return s;
}
std::string FillPicture(const TCorvex& s) {
  return AsciiPicture(s, 0, 0, s.Width(), s.Height(), {{kPaper2, '.'}, {kBrush2, 'o'}});
}

std::unique_ptr<TCorvex> BrushedSurface(int width, int height) {
  auto s = MakeSurface(width, height);
  s->SetBrushColor(clSilver);
  return s;
}
}  // namespace

TEST(FillPolygon, FillsTheSquareOnAndInsideItsCornersThenOutlinesIt) {
  const std::vector<TPoint> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  auto f = FillOnlySurface(12, 12);
  f->FillPolygon(square);  // rows 0 to 10, columns 0 to 10
  EXPECT_EQ(FillPicture(*f),
            Rows({"ooooooooooo.", "ooooooooooo.", "ooooooooooo.", "ooooooooooo.", "ooooooooooo.",
                  "ooooooooooo.", "ooooooooooo.", "ooooooooooo.", "ooooooooooo.", "ooooooooooo.",
                  "ooooooooooo.", "............"}));
  auto s = BrushedSurface(12, 12);
  s->FillPolygon(square);
  EXPECT_EQ(Picture(*s), Rows({"XXXXXXXXXXX.", "XoooooooooX.", "XoooooooooX.", "XoooooooooX.",
                               "XoooooooooX.", "XoooooooooX.", "XoooooooooX.", "XoooooooooX.",
                               "XoooooooooX.", "XoooooooooX.", "XXXXXXXXXXX.", "............"}));
  EXPECT_EQ(s->ChangedRect(), Rect(-1, -1, -1, -1));  // FillPolygon reports nothing
}

TEST(FillPolygon, LeavesTheNotchOfTheLShapeEmpty) {
  auto f = FillOnlySurface(12, 12);
  f->FillPolygon(std::vector<TPoint>{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}});
  EXPECT_EQ(FillPicture(*f),
            Rows({"ooooooooooo.", "ooooooooooo.", "ooooooooooo.", "ooooooooooo.", "ooooooooooo.",
                  "ooooo.......", "ooooo.......", "ooooo.......", "ooooo.......", "ooooo.......",
                  "ooooo.......", "............"}));
}

TEST(FillPolygon, OutlinesWithoutFillWhatItCannotCutSafely) {
  struct Case {
    const char* name;
    std::vector<TPoint> points;
  };
  const std::vector<Case> cases = {
      {"pentagram: crossing edges", {{5, 0}, {8, 10}, {0, 3}, {10, 3}, {2, 10}}},
      {"repeated vertex", {{0, 0}, {5, 0}, {5, 5}, {0, 0}, {0, 5}}},
      {"a vertex touching a far edge", {{0, 0}, {8, 0}, {8, 8}, {4, 0}, {0, 8}}},
  };
  for (const Case& c : cases) {
    auto s = BrushedSurface(11, 11);
    s->FillPolygon(c.points);
    auto outline = MakeSurface(11, 11);
    for (size_t i = 0; i < c.points.size(); ++i) {
      const TPoint a = c.points[i], b = c.points[(i + 1) % c.points.size()];
      outline->PenLine(a.X, a.Y, b.X, b.Y);
    }
    EXPECT_EQ(Picture(*s), Ink(*outline)) << c.name;
  }
}

TEST(FillPolygon, FillsATriangleTheSameInEitherOrientation) {
  const std::vector<std::vector<TPoint>> triangles = {
      {{0, 0}, {11, 3}, {4, 9}},
      {{1, 1}, {11, 1}, {6, 9}},  // flat top
      {{6, 0}, {0, 8}, {11, 8}},  // flat bottom
      {{0, 9}, {3, 0}, {11, 5}},
  };
  for (const auto& t : triangles) {
    auto forward = FillOnlySurface(12, 10);
    forward->FillPolygon(t);
    auto backward = FillOnlySurface(12, 10);
    backward->FillPolygon(std::vector<TPoint>{t[2], t[1], t[0]});
    EXPECT_EQ(FillPicture(*forward), FillPicture(*backward)) << t[1].X << "," << t[1].Y;
    EXPECT_NE(FillPicture(*forward).find('o'), std::string::npos);
  }
  auto f = FillOnlySurface(12, 10);
  f->FillPolygon(triangles[0]);
  EXPECT_EQ(FillPicture(*f),
            Rows({"o...........", "ooooo.......", ".ooooooo....", ".ooooooooooo", "..ooooooooo.",
                  "..oooooooo..", "...ooooo....", "...oooo.....", "....oo......", "....o......."}));
}

TEST(FillPolygon, BrushObeysTheLevelRuleAndTheClip) {
  // A level-0 line drawn earlier survives a level-3 fill.
  auto s = BrushedSurface(10, 8);
  s->PenLine(0, 3, 9, 3);
  s->SetPenColor(clBlack);
  s->FillPolygon(std::vector<TPoint>{{1, 1}, {8, 1}, {8, 6}, {1, 6}});
  EXPECT_EQ(Picture(*s), Rows({"..........", ".XXXXXXXX.", ".XooooooX.", "XXXXXXXXXX", ".XooooooX.",
                               ".XooooooX.", ".XXXXXXXX.", ".........."}));
  // Fill and outline are both clipped.
  auto c = BrushedSurface(10, 8);
  c->SetClipRect(Rect(3, 2, 10, 5));
  c->FillPolygon(std::vector<TPoint>{{1, 1}, {8, 1}, {8, 6}, {1, 6}});
  EXPECT_EQ(Picture(*c), Rows({"..........", "..........", "...oooooX.", "...oooooX.", "...oooooX.",
                               "..........", "..........", ".........."}));
}

TEST(FillPolygon, WithTheBrushOffDrawsTheOutlineOnly) {
  auto s = BrushedSurface(12, 12);
  s->BrushEnabled = false;
  s->FillPolygon(std::vector<TPoint>{{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const std::string picture = Picture(*s);
  EXPECT_EQ(picture.find('o'), std::string::npos);
  EXPECT_EQ(picture.substr(0, 13), "XXXXXXXXXXX.\n");
  EXPECT_EQ(picture.substr(13, 13), "X.........X.\n");
}

TEST(FillPolygon, OutlineIsSolidAndUsesThePenWidth) {
  auto s = BrushedSurface(8, 8);
  s->SetPenStyle(1);
  s->SetPenWidth(2);
  s->BrushEnabled = false;
  s->FillPolygon(std::vector<TPoint>{{1, 1}, {5, 1}, {5, 5}, {1, 5}});
  EXPECT_EQ(Picture(*s), Rows({"........", ".XXXXXX.", ".XXXXXX.", ".XX..XX.", ".XX..XX.",
                               ".XXXXXX.", ".XXXXXX.", "........"}));
}

TEST(Polygon, PointCountsOutside3To40DrawNothingButSetTheChangedRect) {
  struct Case {
    size_t count;
    TRect changed;
  };
  // Points (i mod 7, i mod 5): the bounding box is (0, 0)-(6, 4) from 7 points
  // on; grown by the margin 2 and clipped to the surface.
  for (const Case& c : std::vector<Case>{{2, Rect(0, 0, 3, 3)},
                                         {41, Rect(0, 0, 8, 6)},
                                         {129, Rect(0, 0, 8, 6)},
                                         {200, Rect(0, 0, 8, 6)}}) {
    std::vector<TPoint> points;
    for (size_t i = 0; i < c.count; ++i) points.push_back({int32_t(i % 7), int32_t(i % 5)});
    auto s = BrushedSurface(10, 10);
    SCOPED_TRACE(c.count);
    EXPECT_NO_THROW(s->Polygon(points));
    EXPECT_EQ(Picture(*s), Ink(*MakeSurface(10, 10)));
    EXPECT_EQ(s->ChangedRect(), c.changed);
  }
}

TEST(Polygon, ReportsTheBoundingBoxGrownByThePenMargin) {
  auto s = BrushedSurface(20, 20);
  s->SetPenWidth(5);  // margin 5 shr 1 + 2 = 4
  s->Polygon(std::vector<TPoint>{{9, 6}, {15, 12}, {9, 16}, {7, 11}});
  EXPECT_EQ(s->ChangedRect(), Rect(3, 2, 19, 20));
  // Outside the clip the rectangle comes out empty, not normalised.
  s->SetClipRect(Rect(0, 0, 5, 5));
  s->Polygon(std::vector<TPoint>{{10, 10}, {15, 10}, {15, 15}});
  EXPECT_EQ(s->ChangedRect(), Rect(6, 6, 5, 5));
}

TEST(FillPolygon, FillsATriangleSpanningTheWhole16BitRange) {
  // Its edge products exceed 32 bits; the fill is every pixel with x >= y.
  auto f = FillOnlySurface(6, 6);
  f->FillPolygon(std::vector<TPoint>{{-32768, -32768}, {32767, -32768}, {32767, 32767}});
  EXPECT_EQ(FillPicture(*f), Rows({"oooooo", ".ooooo", "..oooo", "...ooo", "....oo", ".....o"}));
}

TEST(FillPolygon, ACornerOutside16BitsRaisesRangeErrorAndKeepsWhatWasDrawn) {
  auto s = BrushedSurface(10, 10);
  s->Dot(0, 9);
  // The first ear (0, 0)-(9, 0)-(9, 9) fills; the second reaches x = -40000
  // and fails at the first span end outside 16 bits, in its row 8.
  EXPECT_THROW(s->Polygon(std::vector<TPoint>{{0, 0}, {9, 0}, {9, 9}, {-40000, 9}}), ERangeError);
  EXPECT_EQ(Picture(*s),
            Rows({"oooooooooo", "oooooooooo", "oooooooooo", "oooooooooo", "oooooooooo",
                  "oooooooooo", "oooooooooo", "oooooooooo", "........oo", "X........o"}));
  EXPECT_EQ(s->ChangedRect(), Rect(0, 7, 2, 10));  // still the Dot's
  // With the brush off the outline fails at its first stamp outside 16 bits.
  s->BrushEnabled = false;
  EXPECT_THROW(s->FillPolygon(std::vector<TPoint>{{0, 0}, {40000, 0}, {0, 5}}), ERangeError);
}

// The outline's first stamp is rounded like every other, at width 1 too:
// its first edge starts at (20, -1), which lands on (20, 0); the third edge
// leaves 16 bits before the closing edge could come back there.
TEST(FillPolygon, TheOutlineRoundsItsFirstPointBeforeAnEdgeFails) {
  for (bool brush : {false, true}) {
    auto s = MakeSurface(64, 40);
    s->BrushEnabled = brush;
    EXPECT_THROW(
        s->FillPolygon(std::vector<TPoint>{
            {20, -1}, {62, 19}, {14, 5}, {-36927, -1666}, {13, 37}, {25, -16}, {-1895033130, 0}}),
        ERangeError);
    EXPECT_EQ(At(*s, 20, 0), kInk) << "brush " << brush;
  }
}
