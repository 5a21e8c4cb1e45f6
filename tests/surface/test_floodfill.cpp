/*
 * Checks TCorvex::FloodFill in two ways. Small pictures drawn in text are filled and compared
 * character by character, and random or very large surfaces are compared with a plain
 * breadth-first fill written here. A pixel word holds its level in the low two bits: level 0 stops
 * the fill, levels 1 to 3 let it through. The outermost pixels of the clip rectangle form a ring
 * that is not painted, so expected pictures keep a free border. FillAndCompare joins the
 * reference, the brush pattern and the real fill for the larger cases.
 */
#include <gtest/gtest.h>

#include <queue>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "SurfaceFixture.h"
#include "toolkit/graphics/Exceptions.h"

namespace {

// The level is the word modulo 4: 0x81 gives 1 and 0x03 gives 3. The top byte is zero in both, so
// a mark left there by a fill would make the pixel differ.
constexpr uint32_t kGrey1 = 0x00808081;  // a level-1 colour: filled over, not a wall
constexpr uint32_t kRed3 = 0x00FF0003;   // SetBrushColor(clRed) at brush level 3

// '.' sheet (level 3), 'X' ink (level 0), 'o' grey (level 1), '#' red brush.
std::string Picture(const TCorvex& s) {
  return AsciiPicture(s, 0, 0, s.Width(), s.Height(),
                      {{kSheet, '.'}, {kInk, 'X'}, {kGrey1, 'o'}, {kRed3, '#'}});
}

// The first row sets the width, so there must be at least one row and no row may be longer than
// the first. Characters other than 'X' and 'o' become sheet, '#' included, so a picture with red
// in it cannot be read back.
std::unique_ptr<TCorvex> FromPicture(std::initializer_list<const char*> rows) {
  auto s = MakeSurface(int(std::string(*rows.begin()).size()), int(rows.size()));
  int y = 0;
  for (const char* row : rows) {
    for (int x = 0; row[x]; ++x)
      At(*s, x, y) = row[x] == 'X' ? kInk : row[x] == 'o' ? kGrey1 : kSheet;
    ++y;
  }
  return s;
}

// A solid red fill, the default for the pictures below.
void SolidRedBrush(TCorvex& s) {
  s.SetFillStyle(15);
  // Size 0 uses the 8 x 8 cell, as in PatternBit. The brush level is not set here, and the fill
  // shows as '#' only at level 3, so a test that lowered the level has to restore it.
  s.FillSize = 0;
  s.SetBrushColor(clRed);
}

}  // namespace

// The outline covers columns 1 to 8 and rows 1 to 5, which leaves 6 x 3 pixels inside. The wall
// keeps its colour, and the sheet around it stays unpainted.
TEST(FloodFill, FillsTheInsideOfALevelZeroOutline) {
  // clang-format off
  auto s = FromPicture({"............",
                        ".XXXXXXXX...",
                        ".X......X...",
                        ".X......X...",
                        ".X......X...",
                        ".XXXXXXXX...",
                        "............",
                        "............"});
  // clang-format on
  SolidRedBrush(*s);
  s->FloodFill(4, 3);
  // clang-format off
  EXPECT_EQ(Picture(*s), Rows({"............",
                               ".XXXXXXXX...",
                               ".X######X...",
                               ".X######X...",
                               ".X######X...",
                               ".XXXXXXXX...",
                               "............",
                               "............"}));
  // clang-format on
}

TEST(FloodFill, RunsThroughALevelOneOutlineAndPaintsIt) {
  // clang-format off
  auto s = FromPicture({"............",
                        ".oooooooo...",
                        ".o......o...",
                        ".o......o...",
                        ".o......o...",
                        ".oooooooo...",
                        "............",
                        "............"});
  // clang-format on
  SolidRedBrush(*s);
  s->FloodFill(4, 3);
  // Everything inside the ring along the edge of the clip rectangle.
  // clang-format off
  EXPECT_EQ(Picture(*s), Rows({"............",
                               ".##########.",
                               ".##########.",
                               ".##########.",
                               ".##########.",
                               ".##########.",
                               ".##########.",
                               "............"}));
  // clang-format on
}

// The fill steps only left, right, up and down. With diagonal steps it would slip between two wall
// pixels that touch at their corners, such as (5,2) and (4,3).
TEST(FloodFill, IsStoppedByAOnePixelDiagonalWall) {
  // clang-format off
  auto s = FromPicture({"............",
                        "......X.....",
                        ".....X......",
                        "....X.......",
                        "...X........",
                        "..X.........",
                        ".X..........",
                        "............"});
  // clang-format on
  SolidRedBrush(*s);
  s->FloodFill(2, 2);
  // clang-format off
  EXPECT_EQ(Picture(*s), Rows({"............",
                               ".#####X.....",
                               ".####X......",
                               ".###X.......",
                               ".##X........",
                               ".#X.........",
                               ".X..........",
                               "............"}));
  // clang-format on
}

TEST(FloodFill, NeverPaintsTheClipRingOrOutsideIt) {
  auto s = MakeSurface(12, 8);
  // Right and Bottom are exclusive, so the ring is columns 2 and 9 and rows 1 and 6. That leaves
  // columns 3 to 8 and rows 2 to 5.
  s->SetClipRect(Rect(2, 1, 10, 7));
  SolidRedBrush(*s);
  s->FloodFill(5, 3);
  // clang-format off
  EXPECT_EQ(Picture(*s), Rows({"............",
                               "............",
                               "...######...",
                               "...######...",
                               "...######...",
                               "...######...",
                               "............",
                               "............"}));
  // clang-format on
}

TEST(FloodFill, AClipRectangleTwoPixelsHighHasNoInside) {
  auto s = MakeSurface(12, 8);
  // The clip holds rows 3 and 4 only, and both belong to the ring. One seed is tried on each.
  s->SetClipRect(Rect(0, 3, 12, 5));
  SolidRedBrush(*s);
  s->FloodFill(5, 3);
  s->FloodFill(5, 4);
  EXPECT_EQ(Picture(*s), Ink(*MakeSurface(12, 8)));
}

// A seed outside the clip rectangle touches nothing; a seed on the ring or
// on a wall paints nothing but still clears the top bytes inside it.
struct SeedCase {
  const char* where;
  int x, y;
  bool clearsTopBytes;
};
// GoogleTest finds this overload through the namespace of SeedCase and uses it to print the
// parameter as its description.
void PrintTo(const SeedCase& c, std::ostream* os) { *os << c.where; }
class FloodFillSeed : public testing::TestWithParam<SeedCase> {};

TEST_P(FloodFillSeed, PaintsNothing) {
  const SeedCase& c = GetParam();
  // clang-format off
  auto s = FromPicture({"............",
                        "............",
                        "...X........",
                        "............",
                        "............",
                        "............",
                        "............",
                        "............"});
  // clang-format on
  s->SetClipRect(Rect(2, 1, 10, 7));
  SolidRedBrush(*s);
  // Stray marks in the top bytes, inside the clip, on its ring and outside.
  At(*s, 5, 4) |= 0xAB000000;
  // Column 2 is the left side of the ring, so this mark shows that clearing covers the ring
  // although painting does not.
  At(*s, 2, 3) |= 0xAB000000;
  At(*s, 0, 0) |= 0xAB000000;
  s->FloodFill(c.x, c.y);
  EXPECT_EQ(At(*s, 5, 4), c.clearsTopBytes ? kSheet : 0xABFFFFFF) << c.where;
  EXPECT_EQ(At(*s, 2, 3), c.clearsTopBytes ? kSheet : 0xABFFFFFF) << c.where;
  EXPECT_EQ(At(*s, 0, 0), 0xABFFFFFFu) << c.where;  // outside the clip: never touched
  // Takes off the marks that stay when the seed lies outside the clip, so one expected picture
  // serves both outcomes.
  At(*s, 5, 4) &= 0x00FFFFFF;
  At(*s, 2, 3) &= 0x00FFFFFF;
  At(*s, 0, 0) &= 0x00FFFFFF;
  // clang-format off
  EXPECT_EQ(Picture(*s), Rows({"............",
                               "............",
                               "...X........",
                               "............",
                               "............",
                               "............",
                               "............",
                               "............"}))
      // clang-format on
      << c.where;
}

// For the clip (2, 1, 10, 7) the last column inside is 9 and the last row is 6. Hence x = 9 lies
// on the ring and clears the top bytes, while x = 10 is already outside and changes nothing.
INSTANTIATE_TEST_SUITE_P(Cases, FloodFillSeed,
                         testing::Values(SeedCase{"at (Left, Top)", 2, 1, true},
                                         SeedCase{"on the right side of the ring", 9, 4, true},
                                         SeedCase{"on the bottom row of the ring", 6, 6, true},
                                         SeedCase{"on a level-0 pixel", 3, 2, true},
                                         SeedCase{"at x = Right", 10, 3, false},
                                         SeedCase{"above Top", 5, 0, false},
                                         SeedCase{"outside the bitmap", -5, 100, false}));

// The signed 16-bit range is -32768 to 32767. 40000 breaks it in x and -32769 in y, whereas a seed
// such as (-5, 100) is off the bitmap but in range and is simply ignored.
TEST(FloodFill, SeedsBeyondSixteenBitsAreRangeErrors) {
  auto s = MakeSurface(12, 8);
  EXPECT_THROW(s->FloodFill(40000, 3), ERangeError);
  EXPECT_THROW(s->FloodFill(3, -32769), ERangeError);
  EXPECT_EQ(Ink(*s), Ink(*MakeSurface(12, 8)));
}

TEST(FloodFill, StrayMarksOnTheRingAreNotPainted) {
  auto s = MakeSurface(12, 8);
  s->SetClipRect(Rect(2, 1, 10, 7));
  SolidRedBrush(*s);
  At(*s, 2, 3) |= 0x20000000;  // looks like a filled mark
  s->FloodFill(5, 3);
  EXPECT_EQ(At(*s, 2, 3), kSheet);
  EXPECT_EQ(At(*s, 3, 3), kRed3);
}

TEST(FloodFill, PaintsOverLevelsWithoutTheLevelRuleAndKeepsTheHatchGaps) {
  // Style 1: only x mod 8 = y mod 8 is painted; the other reached pixels
  // keep their colour and level.
  // clang-format off
  auto s = FromPicture({"..........",
                        ".oooo.....",
                        ".oooo.....",
                        ".oooo.....",
                        "..........",
                        ".........."});
  // clang-format on
  s->SetFillStyle(1);
  s->SetBrushColor(clRed);  // level 3, over level-1 pixels
  // The seed itself is a gap, since 6 and 4 differ modulo 8. It stays unpainted, yet the fill
  // spreads from it to (1,1), (2,2), (3,3) and (4,4).
  s->FloodFill(6, 4);
  // clang-format off
  EXPECT_EQ(Picture(*s), Rows({"..........",
                               ".#ooo.....",
                               ".o#oo.....",
                               ".oo#o.....",
                               "....#.....",
                               ".........."}));
  // clang-format on
}

TEST(FloodFill, ABrushOfLevelZeroMakesWallsForLaterFills) {
  auto s = MakeSurface(20, 8);
  s->SetBrushColor(clBlack);
  s->SetBrushLevel(0);
  s->SetFillStyle(5);  // vertical lines at x mod 8 = 7
  // Columns 7 and 15 are painted in rows 1 to 6. Rows 0 and 7 stay sheet, but they are ring, so a
  // later fill cannot pass around the ends of the lines.
  s->FloodFill(3, 3);
  // clang-format off
  EXPECT_EQ(Picture(*s), Rows({"....................",
                               ".......X.......X....",
                               ".......X.......X....",
                               ".......X.......X....",
                               ".......X.......X....",
                               ".......X.......X....",
                               ".......X.......X....",
                               "...................."}));
  // clang-format on
  SolidRedBrush(*s);
  // Brings back level 3 after the black fill, because '#' stands for red at that level only.
  s->SetBrushLevel(3);
  s->FloodFill(7, 3);   // seeded on a painted pixel: nothing
  s->FloodFill(10, 2);  // between the lines: up to them
  // clang-format off
  EXPECT_EQ(Picture(*s), Rows({"....................",
                               ".......X#######X....",
                               ".......X#######X....",
                               ".......X#######X....",
                               ".......X#######X....",
                               ".......X#######X....",
                               ".......X#######X....",
                               "...................."}));
  // clang-format on
}

TEST(FloodFill, LeavesChangedRectAndIgnoresBrushEnabled) {
  auto s = MakeSurface(12, 8);
  // The point (4,4) widened by 2 gives (2, 2, 6, 6). The fill paints well beyond that, so an
  // update of the rectangle would show.
  s->SetChangedRect(4, 4, 4, 4, 2);
  s->BrushEnabled = false;
  SolidRedBrush(*s);
  s->FloodFill(5, 3);
  EXPECT_EQ(At(*s, 5, 3), kRed3);
  EXPECT_EQ(s->ChangedRect(), Rect(2, 2, 6, 6));
  EXPECT_FALSE(s->BrushEnabled);
}

namespace {

// The reference: a plain breadth-first fill over the free pixels (level 1
// to 3) inside the ring of the clip rectangle.
std::vector<char> ReachedByBreadthFirst(TCorvex& s, int seedX, int seedY) {
  const TRect c = s.ClipRect();
  std::vector<char> reached(size_t(s.Width()) * s.Height(), 0);
  auto free = [&](int x, int y) {
    // The clip test has to come first: it rejects seeds off the bitmap before the pixel and the
    // reached entry are read. This relies on ClipRect() lying within the surface.
    return x > c.Left && x < c.Right - 1 && y > c.Top && y < c.Bottom - 1 &&
           (At(s, x, y) & 3) != 0 && !reached[size_t(y) * s.Width() + x];
  };
  std::queue<std::pair<int, int>> queue;
  auto visit = [&](int x, int y) {
    if (!free(x, y)) return;
    // Marking on entry to the queue, not on leaving it, keeps a pixel from being queued twice by
    // different neighbours.
    reached[size_t(y) * s.Width() + x] = 1;
    queue.push({x, y});
  };
  visit(seedX, seedY);
  while (!queue.empty()) {
    // The pair is copied, so x and y stay valid after pop().
    const auto [x, y] = queue.front();
    queue.pop();
    visit(x + 1, y);
    visit(x - 1, y);
    visit(x, y - 1);
    visit(x, y + 1);
  }
  return reached;
}

// Cells are anchored at the surface origin, not at the clip or the seed, and bit 0 is the leftmost
// column. With an 8 x 8 cell, pixel (9, 10) reads bit 1 of row 2. A FillSize of 2 also takes this
// path.
bool PatternBit(const TCorvex& s, int x, int y) {
  if (s.FillSize == 1) return s.Pattern24()[y % 24] >> (x % 24) & 1;
  return s.Pattern8()[y % 8] >> (x % 8) & 1;
}

// Fills from the seed and compares every pixel with the reference.
void FillAndCompare(TCorvex& s, int seedX, int seedY, const std::string& what) {
  // The expected words are collected before the fill, which overwrites the pixels they come from.
  // Reached pixels in a pattern gap keep their old word, like unreached ones.
  std::vector<uint32_t> expected;
  const std::vector<char> reached = ReachedByBreadthFirst(s, seedX, seedY);
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      expected.push_back(reached[size_t(y) * s.Width() + x] && PatternBit(s, x, y) ? s.BrushColor()
                                                                                   : At(s, x, y));
  s.FloodFill(seedX, seedY);
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      ASSERT_EQ(At(s, x, y), expected[size_t(y) * s.Width() + x])
          << what << " at (" << x << "," << y << ")";
}

}  // namespace

TEST(FloodFill, FillsWhatABreadthFirstFillReachesOnRandomWallMaps) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 g(seed);
    auto s = MakeSurface(1 + int(g() % 60), 1 + int(g() % 45));
    const uint32_t wallPercent = g() % 70;
    for (int y = 0; y < s->Height(); ++y)
      for (int x = 0; x < s->Width(); ++x) {
        // Clears the level bits and the top byte. Walls keep level 0 and the rest get 1 to 3, so
        // with a wallPercent of 0 there are no walls.
        const uint32_t colour = g() & 0x00FFFFFC;
        At(*s, x, y) = g() % 100 < wallPercent ? colour : colour | (1 + g() % 3);
      }
    // Corners are drawn independently, from -5 to 64 across and -5 to 49 down. The rectangle can
    // hang over the edges or have its sides the wrong way round.
    s->SetClipRect(
        Rect(int(g() % 70) - 5, int(g() % 55) - 5, int(g() % 70) - 5, int(g() % 55) - 5));
    s->SetFillStyle(int(g() % 18));
    s->FillSize = uint8_t(g() % 3);
    s->SetBrushColor(TColor(g()));
    s->SetBrushLevel(int(g() % 4));
    // Seeds start at -3 and may lie past the far edges, so fills that must do nothing are covered
    // as well.
    const int x = int(g() % 66) - 3, y = int(g() % 51) - 3;
    FillAndCompare(*s, x, y, "seed " + std::to_string(seed));
    // An ASSERT inside FillAndCompare leaves only that function, so the loop has to stop here.
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(FloodFill, FillsA4000By4000AreaWithoutRecursion) {
  // Millions of pixels in one area, with long corridors between random
  // walls: a recursive or stack-based fill would run out of memory here.
  auto s = MakeSurface(4000, 4000);
  std::mt19937 g(7);
  for (int i = 0; i < 400; ++i) {
    const int x = int(g() % 4000), y = int(g() % 4000), length = int(g() % 300);
    if (i % 2)
      s->HSpan(x, y, x + length, kInk);
    else
      s->VSpan(x, y, y + length, kInk);
  }
  SolidRedBrush(*s);
  FillAndCompare(*s, 2000, 2001, "4000 x 4000");
  int64_t painted = 0;
  for (int y = 0; y < s->Height(); ++y)
    for (int x = 0; x < s->Width(); ++x) painted += At(*s, x, y) == kRed3;
  // At most 3998 x 3998, about 16 million pixels, can be painted. The floor proves that the seed
  // lay in the large open area; on a wall or in a small pocket the comparison would pass with
  // little filled.
  EXPECT_GT(painted, 10'000'000);
}
