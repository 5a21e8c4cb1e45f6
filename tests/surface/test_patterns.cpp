/*
 * Checks the 8 x 8 and 24 x 24 pattern cells that a surface builds for each fill style, and then
 * which pixels a flood fill paints with them. The first tests turn a cell's row words into text
 * and compare it with drawn pictures, or compare the words themselves. The last test runs one fill
 * per table entry and compares each pixel of the bitmap with a rule computed from its coordinates.
 * SetFillStyle has to come before a cell is read or a fill starts, since both use the style set
 * last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SurfaceFixture.h"
#include "toolkit/graphics/Exceptions.h"

namespace {

// A pattern cell as rows of 'X' (bit 1) and '.', bit 0 (the leftmost
// column) first.
template <typename Row, size_t N>
std::string Cell(const std::array<Row, N>& rows, int size) {
  // Each row word becomes one text line ending in a newline, the form that Rows gives the expected
  // pictures. The lowest bit is written first, so 0x99 with size 8 reads "X..XX..X".
  std::string out;
  for (Row r : rows) {
    // The width comes from size and not from the row type: a 24-column row is held in a 32-bit
    // word, and its top eight bits would otherwise show up as eight extra columns.
    for (int b = 0; b < size; ++b) out += (r >> b & 1) ? 'X' : '.';
    out += '\n';
  }
  return out;
}

// One style with its expected pictures. Motifs() fills in the small cell and leaves cell24 empty;
// the large picture is taken from kCells24 at the same position in the list.
struct StyleCells {
  int style;
  std::string cell8, cell24;
};

// The motifs that show the differences between the styles and the sizes:
// style 0 the same in both cells, style 7 a checkerboard against small
// diagonal crosses, style 14 small diamonds against linked diamond
// outlines, style 15 solid against a checkerboard.
std::vector<StyleCells> Motifs() {
  // The order of these entries must match kCells24, because the tests pair the two by position.
  return {
      {0,
       Rows({"X......X", ".X....X.", "..XXXX..", "..X..X..", "..X..X..", "..XXXX..", ".X....X.",
             "X......X"}),
       {}},
      {7,
       Rows({"X.X.X.X.", ".X.X.X.X", "X.X.X.X.", ".X.X.X.X", "X.X.X.X.", ".X.X.X.X", "X.X.X.X.",
             ".X.X.X.X"}),
       {}},
      {14,
       Rows({"..X...X.", ".X.X.X.X", "..X...X.", "........", "..X...X.", ".X.X.X.X", "..X...X.",
             "........"}),
       {}},
      {15,
       Rows({"XXXXXXXX", "XXXXXXXX", "XXXXXXXX", "XXXXXXXX", "XXXXXXXX", "XXXXXXXX", "XXXXXXXX",
             "XXXXXXXX"}),
       {}},
  };
}

// Indexed by position in Motifs(), not by style number: entry 1 belongs to style 7 and entry 3 to
// style 15. A motif added there without a picture here would make the loop over the motifs read
// past the end of this array.
const std::string kCells24[] = {
    // clang-format off
    Rows({"XX....................XX",
             ".XX..................XX.",
             "..XX................XX..",
             "...XX..............XX...",
             "....XX............XX....",
             ".....XX..........XX.....",
             ".....XXXXXXXXXXXXXX.....",
             ".....XXXXXXXXXXXXXX.....",
             ".....XX..........XX.....",
             ".....XX..........XX.....",
             ".....XX..........XX.....",
             ".....XX..........XX.....",
             ".....XX..........XX.....",
             ".....XX..........XX.....",
             ".....XX..........XX.....",
             ".....XX..........XX.....",
             ".....XXXXXXXXXXXXXX.....",
             ".....XXXXXXXXXXXXXX.....",
             ".....XX..........XX.....",
             "....XX............XX....",
             "...XX..............XX...",
             "..XX................XX..",
             ".XX..................XX.",
             "XX....................XX"}),
    // clang-format on
    // clang-format off
    Rows({"...X.X...X.X...X.X...X.X",
             "....X.....X.....X.....X.",
             "...X.X...X.X...X.X...X.X",
             "X.X...X.X...X.X...X.X...",
             ".X.....X.....X.....X....",
             "X.X...X.X...X.X...X.X...",
             "...X.X...X.X...X.X...X.X",
             "....X.....X.....X.....X.",
             "...X.X...X.X...X.X...X.X",
             "X.X...X.X...X.X...X.X...",
             ".X.....X.....X.....X....",
             "X.X...X.X...X.X...X.X...",
             "...X.X...X.X...X.X...X.X",
             "....X.....X.....X.....X.",
             "...X.X...X.X...X.X...X.X",
             "X.X...X.X...X.X...X.X...",
             ".X.....X.....X.....X....",
             "X.X...X.X...X.X...X.X...",
             "...X.X...X.X...X.X...X.X",
             "....X.....X.....X.....X.",
             "...X.X...X.X...X.X...X.X",
             "X.X...X.X...X.X...X.X...",
             ".X.....X.....X.....X....",
             "X.X...X.X...X.X...X.X..."}),
    // clang-format on
    // clang-format off
    Rows({".......X...........X....",
             "......XXX.........XXX...",
             ".....XX.XX.......XX.XX..",
             "....XX...XX.....XX...XX.",
             "XXXXX.....XXXXXXX.....XX",
             "....XX...XX.....XX...XX.",
             ".....XX.XX.......XX.XX..",
             "......XXX.........XXX...",
             ".......X...........X....",
             ".......X...........X....",
             ".......X...........X....",
             ".......X...........X....",
             ".......X...........X....",
             "......XXX.........XXX...",
             ".....XX.XX.......XX.XX..",
             "....XX...XX.....XX...XX.",
             "XXXXX.....XXXXXXX.....XX",
             "....XX...XX.....XX...XX.",
             ".....XX.XX.......XX.XX..",
             "......XXX.........XXX...",
             ".......X...........X....",
             ".......X...........X....",
             ".......X...........X....",
             ".......X...........X...."}),
    // clang-format on
    // clang-format off
    Rows({"X.X.X.X.X.X.X.X.X.X.X.X.",
             ".X.X.X.X.X.X.X.X.X.X.X.X",
             "X.X.X.X.X.X.X.X.X.X.X.X.",
             ".X.X.X.X.X.X.X.X.X.X.X.X",
             "X.X.X.X.X.X.X.X.X.X.X.X.",
             ".X.X.X.X.X.X.X.X.X.X.X.X",
             "X.X.X.X.X.X.X.X.X.X.X.X.",
             ".X.X.X.X.X.X.X.X.X.X.X.X",
             "X.X.X.X.X.X.X.X.X.X.X.X.",
             ".X.X.X.X.X.X.X.X.X.X.X.X",
             "X.X.X.X.X.X.X.X.X.X.X.X.",
             ".X.X.X.X.X.X.X.X.X.X.X.X",
             "X.X.X.X.X.X.X.X.X.X.X.X.",
             ".X.X.X.X.X.X.X.X.X.X.X.X",
             "X.X.X.X.X.X.X.X.X.X.X.X.",
             ".X.X.X.X.X.X.X.X.X.X.X.X",
             "X.X.X.X.X.X.X.X.X.X.X.X.",
             ".X.X.X.X.X.X.X.X.X.X.X.X",
             "X.X.X.X.X.X.X.X.X.X.X.X.",
             ".X.X.X.X.X.X.X.X.X.X.X.X",
             "X.X.X.X.X.X.X.X.X.X.X.X.",
             ".X.X.X.X.X.X.X.X.X.X.X.X",
             "X.X.X.X.X.X.X.X.X.X.X.X.",
             ".X.X.X.X.X.X.X.X.X.X.X.X"}),
    // clang-format on
};

}  // namespace

// No SetFillStyle call comes first, so both cells must already be built when the surface is
// constructed and not at the first change of style.
TEST(FillStyle, ANewSurfaceHoldsStyleZeroInBothSizes) {
  TCorvex s;
  EXPECT_EQ(s.FillStyle(), 0);
  EXPECT_EQ(Cell(s.Pattern8(), 8), Motifs()[0].cell8);
  EXPECT_EQ(Cell(s.Pattern24(), 24), kCells24[0]);
}

TEST(FillStyle, BuildsBothCellsOfAStyle) {
  TCorvex s;
  const std::vector<StyleCells> motifs = Motifs();
  // One surface goes through all the styles in turn, so bits left over from the previous style
  // would show up as a mismatch in the next.
  for (size_t i = 0; i < motifs.size(); ++i) {
    s.SetFillStyle(motifs[i].style);
    EXPECT_EQ(s.FillStyle(), motifs[i].style);
    EXPECT_EQ(Cell(s.Pattern8(), 8), motifs[i].cell8) << "style " << motifs[i].style;
    EXPECT_EQ(Cell(s.Pattern24(), 24), kCells24[i]) << "style " << motifs[i].style;
  }
}

TEST(FillStyle, RowsOfTheDiagonalStylesAsWords) {
  TCorvex s;
  s.SetFillStyle(10);  // the dense diagonal cross, from its two seeds
  EXPECT_EQ(s.Pattern8(), (std::array<uint8_t, 8>{0x99, 0x66, 0x66, 0x99, 0x99, 0x66, 0x66, 0x99}));
  // Bits 0 and 1, 10 to 13, and 22 and 23 are set: the cross repeats every 12 columns, so the
  // large cell holds two of them side by side.
  EXPECT_EQ(s.Pattern24()[0], 0xC03C03u);
  EXPECT_EQ(s.Pattern24()[4], 0x0F00F0u);
  EXPECT_EQ(s.Pattern24()[5], 0x060060u);  // the two diagonals cross
  EXPECT_EQ(s.Pattern24()[16], 0x0F00F0u);
  EXPECT_EQ(s.Pattern24()[11], 0x801801u);  // the two-pixel diagonals across the cell edge
  EXPECT_EQ(s.Pattern24()[23], 0x801801u);
  s.SetFillStyle(3);
  // Row 22 still has two pixels at each end, while row 23 keeps just bit 0 and bit 23, where the
  // diagonals run out at the corners of the cell.
  EXPECT_EQ(s.Pattern24()[22], 0xC00003u);
  EXPECT_EQ(s.Pattern24()[23], 0x800001u);
  // A row has 24 columns in bits 0 to 23, so the top byte of its word must stay zero.
  for (uint32_t row : s.Pattern24()) EXPECT_EQ(row >> 24, 0u);
}

TEST(FillStyle, StylesAboveFifteenBuildEmptyCells) {
  TCorvex s;
  for (int style : {16, 100, 255}) {
    // Style 15 fills the cells first, the small one completely. Without this step the second and
    // third rounds would start from cells that are already empty and could not tell clearing from
    // doing nothing.
    s.SetFillStyle(15);
    s.SetFillStyle(style);
    EXPECT_EQ(s.FillStyle(), style);
    EXPECT_EQ(s.Pattern8(), (std::array<uint8_t, 8>{}));
    EXPECT_EQ(s.Pattern24(), (std::array<uint32_t, 24>{}));
  }
  // 255 is the highest style accepted. The refused call must leave the style from the last round
  // of the loop in place.
  EXPECT_THROW(s.SetFillStyle(256), ERangeError);
  EXPECT_EQ(s.FillStyle(), 255);
}

// Which pixels a fill of the open area inside a clip rectangle paints. The
// clip rectangle does not start at a cell boundary: the cells are anchored
// to the bitmap's own grid.
struct PaintCase {
  // The rule text names the case in failure messages. The predicate is a plain function pointer,
  // so the lambdas in the table cannot capture anything.
  int style, fillSize;
  const char* rule;
  bool (*painted)(int x, int y);
};
// GoogleTest finds this overload by argument type and uses it to print the parameter; without it
// the struct would be shown as raw bytes.
void PrintTo(const PaintCase& c, std::ostream* os) { *os << c.rule; }

class PatternPaints : public testing::TestWithParam<PaintCase> {};

TEST_P(PatternPaints, ThePixelsOfItsRule) {
  const PaintCase& c = GetParam();
  auto s = MakeSurface(64, 56);
  // The clip is 56 x 50 pixels, more than two large cells each way. Its corner (5, 3) is a
  // multiple of neither 8 nor 24, so a pattern anchored to the clip would be shifted and fail.
  const TRect clip = Rect(5, 3, 61, 53);
  s->SetClipRect(clip);
  s->SetFillStyle(c.style);
  s->FillSize = uint8_t(c.fillSize);
  s->SetBrushColor(clRed);
  // The seed itself need not be painted: for style 2 with the large cell, 30 + 30 = 60 leaves 12
  // when divided by 24, outside the rule, yet the rest of the area must still be filled.
  s->FloodFill(30, 30);
  for (int y = 0; y < s->Height(); ++y)
    for (int x = 0; x < s->Width(); ++x) {
      // The outermost ring of pixels inside the clip stays unpainted, so the fill covers x from 6
      // to 59 and y from 4 to 51.
      const bool inside =
          x > clip.Left && x < clip.Right - 1 && y > clip.Top && y < clip.Bottom - 1;
      // The predicate is evaluated just for pixels inside the ring, which bounds the coordinates
      // the rules must cope with. The expected red carries 3, the brush level, in its two lowest
      // bits.
      const uint32_t expected = inside && c.painted(x, y) ? 0x00FF0003u : kSheet;
      ASSERT_EQ(At(*s, x, y), expected) << c.rule << " at (" << x << "," << y << ")";
    }
}

// FillSize 1 selects the large cell, while 0 and 2 select the small one. The 48 added to x - y
// keeps the left side of the remainder from going negative: the lowest difference inside the ring
// is 6 - 51 = -45, which becomes 3. A larger surface or clip may need a larger multiple of 24.
INSTANTIATE_TEST_SUITE_P(
    Rules, PatternPaints,
    testing::Values(
        PaintCase{15, 0, "solid", [](int, int) { return true; }},
        PaintCase{15, 1, "checkerboard, x + y even", [](int x, int y) { return (x + y) % 2 == 0; }},
        PaintCase{1, 0, "x mod 8 = y mod 8", [](int x, int y) { return x % 8 == y % 8; }},
        PaintCase{1, 1, "(x - y) mod 24 is 0 or 1",
                  [](int x, int y) { return (x - y + 48) % 24 <= 1; }},
        PaintCase{1, 2, "FillSize 2 like 0: x mod 8 = y mod 8",
                  [](int x, int y) { return x % 8 == y % 8; }},
        PaintCase{2, 1, "(x + y) mod 24 is 22 or 23",
                  [](int x, int y) { return (x + y) % 24 >= 22; }},
        PaintCase{16, 0, "nothing", [](int, int) { return false; }}));
