// Tkwo7ColorPicker: the generated palettes in both layouts, the size, the
// frame and grid, the clamps, and selection by real Qt mouse-ups on the
// offscreen platform.
#include <cstdio>

#include "ComponentsFixture.h"
#include "components/kwo7components.h"

namespace {

using Strings = std::vector<std::string>;

// Prints a colour as 0x and at least six hex digits in TColor order, blue first and red last, so
// pure red reads 0x0000FF.
std::string Hex(int32_t color) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(color));
  return text;
}

// Builds pickers on the inherited form and records each selection in Log as text. A test can then
// compare a whole series of clicks with a list of strings, where a click that selects nothing
// leaves no entry.
class ColorPickerTest : public ComponentsTest {
 protected:
  // A picker on the form at (5, 20) whose selections write into Log.
  Tkwo7ColorPicker* AddPicker(const std::function<void(Tkwo7ColorPicker*)>& configure = {}) {
    auto* p = new Tkwo7ColorPicker(Form->get());
    // Settings go in before the handler is attached and the picker is placed, and Log is emptied
    // last, so a test starts with the picker in its configured shape and with no entries left from
    // an earlier one.
    if (configure) configure(p);
    // The handler runs during later mouse calls, after AddPicker has returned, so it holds the
    // pointer p by value.
    p->OnSelect = [this, p](TObject* sender, int32_t color) {
      EXPECT_EQ(sender, p);
      Log.push_back("select " + Hex(color));
    };
    Form->Place(p, 5, 20);
    Log.clear();
    return p;
  }
  // The exerciser's pickers: 64 colours in cells of 15 in a frame of 2.
  Tkwo7ColorPicker* AddWindowPicker(Tcolorboxdir direction = Tcolorboxdir::cbHor) {
    return AddPicker([direction](Tkwo7ColorPicker* p) {
      p->Setdirection(direction);
      // The depth has to come before the cell pitch: a new picker has 512 colours, which limits
      // the pitch to 10, so SetCsquare(15) ahead of this line would leave 10 and every pixel
      // position in the tests would be off.
      p->Setcolordepth(TcolorDepth::cb64);
      p->SetCsquare(15);
      p->Setborder(2);
      p->Setborderlight(0xFFFFFF);
      p->Setborderdark(0);
    });
  }
};

// A picker of 8 colours in cells of 5, with a grey frame.
std::string SmallPicture(Tkwo7ColorPicker* p) {
  // Turns the screen image into one letter per pixel. The letters cover the eight cb8 colours plus
  // L and D for the light and dark frame, two greys that are not in that palette, so frame and
  // cells can't be mistaken for each other.
  return AsciiPicture(p->ScreenImage(), 0, 0, p->Width(), p->Height(),
                      {{Word(0x000000), '#'},
                       {Word(0x0000FF), 'r'},
                       {Word(0x00FF00), 'g'},
                       {Word(0x00FFFF), 'y'},
                       {Word(0xFF0000), 'b'},
                       {Word(0xFF00FF), 'm'},
                       {Word(0xFFFF00), 'a'},
                       {Word(0xFFFFFF), 'w'},
                       {Word(0xA0A0A0), 'L'},
                       {Word(0x404040), 'D'}});
}

// ---------------------------------------------------------------- size

TEST_F(ColorPickerTest, NewPickerShows512ColoursIn649x89) {
  auto* p = AddPicker();
  // Eight levels per channel make 8 x 8 = 64 columns and 8 rows: 64 x 10 + 2 x 4 + 1 = 649 wide
  // and 8 x 10 + 2 x 4 + 1 = 89 high.
  EXPECT_EQ(p->Width(), 649);
  EXPECT_EQ(p->Height(), 89);
  EXPECT_EQ(p->colordepth(), TcolorDepth::cb512);
  EXPECT_EQ(p->direction(), Tcolorboxdir::cbHor);
  EXPECT_EQ(p->Csquare(), 10);
  EXPECT_EQ(p->border(), 4);
  EXPECT_EQ(p->borderlight(), 0xFFFFFF);
  EXPECT_EQ(p->borderdark(), 0);
  EXPECT_EQ(p->LevelCount(), 8);
  EXPECT_EQ(p->LastIndex(), 511);
}

// With n levels the long side is n x n x pitch + 2 x border + 1 and the short side n x pitch + 2 x
// border + 1. For cb64, pitch 15 and border 2 that is 240 + 4 + 1 = 245 by 60 + 4 + 1 = 65; cbVert
// exchanges the two.
TEST_F(ColorPickerTest, SizeHoldsTheCellsFrameAndClosingGridLine) {
  struct Case {
    TcolorDepth depth;
    Tcolorboxdir direction;
    int csquare, border, width, height;
  };
  const Case cases[] = {
      {TcolorDepth::cb64, Tcolorboxdir::cbHor, 15, 2, 245, 65},
      {TcolorDepth::cb64, Tcolorboxdir::cbVert, 15, 2, 65, 245},
      {TcolorDepth::cb8, Tcolorboxdir::cbHor, 40, 10, 181, 101},
      {TcolorDepth::cb512, Tcolorboxdir::cbHor, 10, 4, 649, 89},
      {TcolorDepth::cb8, Tcolorboxdir::cbVert, 5, 0, 11, 21},
  };
  auto* p = AddPicker();
  for (const Case& k : cases) {
    // One picker goes through all cases, so the new depth must be set before the pitch. The third
    // case shows why: under the cb64 left by the second, a pitch of 40 would be cut to 20.
    p->Setcolordepth(k.depth);
    p->Setdirection(k.direction);
    p->SetCsquare(k.csquare);
    p->Setborder(k.border);
    EXPECT_EQ(p->Width(), k.width) << k.csquare << " " << k.border;
    EXPECT_EQ(p->Height(), k.height) << k.csquare << " " << k.border;
  }
}

// ---------------------------------------------------------------- clamps

TEST_F(ColorPickerTest, CellPitchFollowsTheDepthAndBorderStopsAt10) {
  auto* p = AddPicker();
  // The upper limit of the pitch depends on the depth (10 for cb512, 20 for cb64, at least 40 for
  // cb8), while the lower limit seen here is 5. A depth change may lower the current pitch but
  // does not raise it again.
  p->SetCsquare(30);
  EXPECT_EQ(p->Csquare(), 10);  // cb512 allows 10
  p->Setcolordepth(TcolorDepth::cb8);
  EXPECT_EQ(p->Csquare(), 10);  // kept
  p->SetCsquare(3);
  EXPECT_EQ(p->Csquare(), 5);
  p->SetCsquare(40);
  EXPECT_EQ(p->Csquare(), 40);
  p->Setcolordepth(TcolorDepth::cb64);
  EXPECT_EQ(p->Csquare(), 20);  // lowered for 64 colours
  EXPECT_EQ(p->Width(), 16 * 20 + 2 * 4 + 1);
  p->Setborder(12);
  EXPECT_EQ(p->border(), 10);
  p->Setborder(0);
  EXPECT_EQ(p->border(), 0);
  // Not a byte: raises and changes nothing.
  EXPECT_THROW(p->SetCsquare(256), ERangeError);
  // Values that fit a byte but lie outside the limits are clamped, as 12 became 10 above; values
  // outside 0 to 255 raise instead, and the getters below must still return the earlier 20 and 0.
  EXPECT_THROW(p->SetCsquare(-1), ERangeError);
  EXPECT_THROW(p->Setborder(300), ERangeError);
  EXPECT_EQ(p->Csquare(), 20);
  EXPECT_EQ(p->border(), 0);
  EXPECT_THROW(p->Setcolordepth(static_cast<TcolorDepth>(3)), ERangeError);
  EXPECT_EQ(p->colordepth(), TcolorDepth::cb64);
}

// ---------------------------------------------------------------- palettes

TEST_F(ColorPickerTest, PaletteColoursSitWhereTheirNumbersSayInBothLayouts) {
  // A colour's number is red + green x n + blue x n x n, each a level from 0 to n - 1. With n = 4,
  // number 38 is 2 + 1 x 4 + 2 x 16, so red and blue are at level 2 (D0) and green at level 1
  // (70): 0xD070D0.
  struct Case {
    TcolorDepth depth;
    int csquare, index;
    int32_t color;
  };
  const Case cases[] = {
      {TcolorDepth::cb64, 15, 0, 0x000000},    {TcolorDepth::cb64, 15, 5, 0x007070},
      {TcolorDepth::cb64, 15, 16, 0x700000},   {TcolorDepth::cb64, 15, 63, 0xFFFFFF},
      {TcolorDepth::cb64, 15, 18, 0x7000D0},   {TcolorDepth::cb64, 15, 38, 0xD070D0},
      {TcolorDepth::cb512, 10, 73, 0x505050},  {TcolorDepth::cb512, 10, 511, 0xFFFFFF},
      {TcolorDepth::cb512, 10, 322, 0xD80080}, {TcolorDepth::cb8, 20, 6, 0xFFFF00},
      {TcolorDepth::cb8, 20, 1, 0x0000FF},
  };
  for (const Tcolorboxdir direction : {Tcolorboxdir::cbHor, Tcolorboxdir::cbVert}) {
    for (const Case& k : cases) {
      // 512 colours standing upright do not fit the screen.
      if (direction == Tcolorboxdir::cbVert && k.depth == TcolorDepth::cb512) continue;
      SCOPED_TRACE("colour " + std::to_string(k.index) +
                   (direction == Tcolorboxdir::cbVert ? " upright" : ""));
      auto* p = AddPicker([&](Tkwo7ColorPicker* p) {
        p->Setdirection(direction);
        p->Setcolordepth(k.depth);
        p->SetCsquare(k.csquare);
        p->Setborder(2);
      });
      // The long side holds n x n cells, and the click goes to the middle of a cell, clear of the
      // grid lines. Number 38 in cb64 gives column 6, row 2, so x = 2 + 90 + 7 = 99 and y = 2 + 30
      // + 7 = 39; upright, the two change places.
      const int long_side = p->LevelCount() * p->LevelCount();
      int col = k.index % long_side, row = k.index / long_side;
      if (direction == Tcolorboxdir::cbVert) std::swap(col, row);
      // The leading 2 is the border set in the lambda above; the two must be changed together.
      const int x = 2 + col * k.csquare + k.csquare / 2, y = 2 + row * k.csquare + k.csquare / 2;
      EXPECT_EQ(guitest::ScreenPixel(p, x, y), static_cast<TColor>(k.color));
      guitest::MouseClick(p, x, y);
      EXPECT_EQ(Log, Strings{"select " + Hex(k.color)});
      // The next case places its picker at the same spot on the form, so this one is removed
      // first.
      delete p;
    }
  }
}

// ---------------------------------------------------------------- painting

TEST_F(ColorPickerTest, FrameCellsAndGridOfASmallPicker) {
  auto* p = AddPicker([](Tkwo7ColorPicker* p) {
    p->Setcolordepth(TcolorDepth::cb8);
    p->SetCsquare(5);
    p->Setborder(2);
    p->Setborderlight(0xA0A0A0);
    p->Setborderdark(0x404040);
  });
  // 4 x 5 + 2 x 2 + 1 = 25 and 2 x 5 + 2 x 2 + 1 = 15. In the picture the light side owns the top
  // right corner pixel and the dark side the bottom left one, with the frame stepping diagonally
  // between them.
  ASSERT_EQ(p->Width(), 25);
  ASSERT_EQ(p->Height(), 15);
  // Raised frame, cells of 4 x 4 colour behind the grid lines, and the
  // closing line on the extra pixel (colour 0 is black like the grid).
  EXPECT_EQ(SmallPicture(p), Rows({
                                 "LLLLLLLLLLLLLLLLLLLLLLLLL",
                                 "LLLLLLLLLLLLLLLLLLLLLLLLD",
                                 "LL#####################DD",
                                 "LL######rrrr#gggg#yyyy#DD",
                                 "LL######rrrr#gggg#yyyy#DD",
                                 "LL######rrrr#gggg#yyyy#DD",
                                 "LL######rrrr#gggg#yyyy#DD",
                                 "LL#####################DD",
                                 "LL#bbbb#mmmm#aaaa#wwww#DD",
                                 "LL#bbbb#mmmm#aaaa#wwww#DD",
                                 "LL#bbbb#mmmm#aaaa#wwww#DD",
                                 "LL#bbbb#mmmm#aaaa#wwww#DD",
                                 "LL#####################DD",
                                 "LDDDDDDDDDDDDDDDDDDDDDDDD",
                                 "DDDDDDDDDDDDDDDDDDDDDDDDD",
                             }));
}

TEST_F(ColorPickerTest, NoBorderMeansNoFrameAndTheGridStartsAtPixel0) {
  auto* p = AddPicker([](Tkwo7ColorPicker* p) {
    p->Setcolordepth(TcolorDepth::cb8);
    p->SetCsquare(5);
    p->Setborder(0);
    p->Setborderlight(0xA0A0A0);
    p->Setborderdark(0x404040);
  });
  // The frame colours are set but neither L nor D may show up. The size is 4 x 5 + 1 = 21 by 2 x 5
  // + 1 = 11.
  EXPECT_EQ(SmallPicture(p), Rows({
                                 "#####################",
                                 "######rrrr#gggg#yyyy#",
                                 "######rrrr#gggg#yyyy#",
                                 "######rrrr#gggg#yyyy#",
                                 "######rrrr#gggg#yyyy#",
                                 "#####################",
                                 "#bbbb#mmmm#aaaa#wwww#",
                                 "#bbbb#mmmm#aaaa#wwww#",
                                 "#bbbb#mmmm#aaaa#wwww#",
                                 "#bbbb#mmmm#aaaa#wwww#",
                                 "#####################",
                             }));
  // Upright: columns and rows exchanged.
  p->Setdirection(Tcolorboxdir::cbVert);
  // The turn swaps width and height, so pending events are handled before the picture is taken.
  guitest::ProcessEvents();
  // clang-format off
  EXPECT_EQ(SmallPicture(p), Rows({
                                 "###########",
                                 "######bbbb#",
                                 "######bbbb#",
                                 "######bbbb#",
                                 "######bbbb#",
                                 "###########",
                                 "#rrrr#mmmm#",
                                 "#rrrr#mmmm#",
                                 "#rrrr#mmmm#",
                                 "#rrrr#mmmm#",
                                 "###########",
                                 "#gggg#aaaa#",
                                 "#gggg#aaaa#",
                                 "#gggg#aaaa#",
                                 "#gggg#aaaa#",
                                 "###########",
                                 "#yyyy#wwww#",
                                 "#yyyy#wwww#",
                                 "#yyyy#wwww#",
                                 "#yyyy#wwww#",
                                 "###########",
                             }));
  // clang-format on
  // Without a frame the first pixels inside the outer grid lines select.
  guitest::MouseClick(p, 1, 1);
  // At 11 x 21 with no border, x must lie in 1 to 9 and y in 1 to 19, so x = 0 here and x = 10
  // below select nothing. The click at (9, 19) hits column 19 / 5 = 3 and row 9 / 5 = 1, number 3
  // + 1 x 4 = 7, white.
  guitest::MouseClick(p, 0, 3);
  guitest::MouseClick(p, 9, 19);
  guitest::MouseClick(p, 10, 19);
  EXPECT_EQ(Log, (Strings{"select 0x000000", "select 0xFFFFFF"}));
}

TEST_F(ColorPickerTest, BorderColoursRepaintFrameCellsAndGridAtOnce) {
  auto* p = AddWindowPicker();
  // Scribble over the whole control behind the picker's back.
  TCanvas& canvas = p->Canvas();
  // This colour is used by neither the frame, the grid nor the cb64 cells, so any pixel that still
  // has it was not repainted.
  canvas.Brush.Color = 0x123456;
  canvas.FillRect(Rect(0, 0, p->Width(), p->Height()));
  const auto scribbled = [p] {
    int n = 0;
    for (int y = 0; y < p->Height(); ++y)
      for (int x = 0; x < p->Width(); ++x) n += guitest::ScreenPixel(p, x, y) == 0x123456;
    return n;
  };
  // Shows that the scribble really reached the screen; otherwise the zero count below would prove
  // nothing.
  ASSERT_EQ(scribbled(), p->Width() * p->Height());
  p->Setborderlight(0x0000FF);  // no event processing before the checks
  EXPECT_EQ(scribbled(), 0);
  EXPECT_EQ(guitest::ScreenPixel(p, 0, 0), 0x0000FFu);
  EXPECT_EQ(guitest::ScreenPixel(p, 1, 30), 0x0000FFu);
  EXPECT_EQ(guitest::ScreenPixel(p, 244, 64), 0x000000u);
  EXPECT_EQ(guitest::ScreenPixel(p, 2, 30), 0x000000u);   // grid
  EXPECT_EQ(guitest::ScreenPixel(p, 85, 10), 0x007070u);  // colour 5
  // The dark side was black like the grid until now. Green tells them apart: the right edge
  // changes while the closing line at 2 + 16 x 15 = 242 stays black.
  p->Setborderdark(0x00FF00);
  EXPECT_EQ(guitest::ScreenPixel(p, 244, 64), 0x00FF00u);
  EXPECT_EQ(guitest::ScreenPixel(p, 243, 30), 0x00FF00u);
  EXPECT_EQ(guitest::ScreenPixel(p, 242, 30), 0x000000u);  // closing grid line
}

// ---------------------------------------------------------------- selection

TEST_F(ColorPickerTest, MouseUpInsideTheOuterGridLinesSelectsTheCell) {
  // A click counts when border < x < Width - border - 1, and likewise for y with Height; the cell
  // is then (x - border) / pitch, rounded down. So x = 16 gives 14 / 15 = 0 and x = 17 gives 15 /
  // 15 = 1.
  struct Case {
    int x, y;
    const char* selected;  // nullptr: nothing
  };
  // 245 x 65, cells of 15 from (2, 2); the outer grid lines are at 2, 242
  // and 2, 62.
  const Case cases[] = {
      {18, 2, nullptr},                            // Y is not above border
      {18, 3, "0x000070"},                         // colour 1
      {18, 18, "0x700070"},                        // colour 1 + 1 x 16
      {242, 30, nullptr},                          // X is not below Width - border - 1
      {241, 30, "0x70FFFF"},                       // colour 31
      {2, 30, nullptr},      {3, 30, "0x700000"},  // colour 16
      {16, 3, "0x000000"},                         // last colour pixel of cell 0
      {17, 3, "0x000070"},                     // an inner grid line selects the cell to its right
      {18, 61, "0xFF0070"},                    // colour 1 + 3 x 16
      {18, 62, nullptr},     {1, 1, nullptr},  // the frame
  };
  auto* p = AddWindowPicker();
  for (const Case& k : cases) {
    // The picker is shared by all cases, so each one starts with an empty log.
    Log.clear();
    guitest::MouseClick(p, k.x, k.y);
    EXPECT_EQ(Log, k.selected ? Strings{std::string("select ") + k.selected} : Strings{})
        << "at " << k.x << ", " << k.y;
  }
}

TEST_F(ColorPickerTest, OnlyTheMouseUpSelectsWhicheverButtonItIs) {
  auto* p = AddWindowPicker();
  guitest::MouseMove(p, 18, 18);
  guitest::MousePress(p, 18, 18, Qt::RightButton);
  // Neither moving the mouse nor pressing a button may report a colour; the entry appears with the
  // release.
  EXPECT_EQ(Log, Strings{});
  guitest::MouseRelease(p, 18, 18, Qt::RightButton);
  EXPECT_EQ(Log, Strings{"select 0x700070"});
  // The picker remembers nothing: the same click reports again.
  guitest::MouseClick(p, 18, 18, Qt::MiddleButton);
  EXPECT_EQ(Log, (Strings{"select 0x700070", "select 0x700070"}));
}

TEST_F(ColorPickerTest, UprightPickerTakesTheCellColumnFromY) {
  auto* p = AddWindowPicker(Tcolorboxdir::cbVert);
  ASSERT_EQ(p->Width(), 65);
  ASSERT_EQ(p->Height(), 245);
  guitest::MouseClick(p, 18, 33);  // cx = 2 from Y, cy = 1 from X: colour 18
  // y = 242 is Height - 2 - 1 and, in the next click, x = 62 is Width - 2 - 1. Both lie on the
  // closing grid line, so only the first click is logged.
  guitest::MouseClick(p, 30, 242);
  guitest::MouseClick(p, 62, 30);
  EXPECT_EQ(Log, Strings{"select 0x7000D0"});
}

TEST_F(ColorPickerTest, ResizedPickerSelectsOnlyInsideItsFrameAndItsCells) {
  auto* p = AddWindowPicker();
  p->SetWidth(400);
  guitest::ProcessEvents();
  // At width 400 the frame admits x up to 396, but x = 300 falls in column 298 / 15 = 19 and x =
  // 396 in column 26, past the 16 columns of the palette. Only x = 241, column 15, has a colour.
  guitest::MouseClick(p, 300, 30);
  guitest::MouseClick(p, 396, 30);
  guitest::MouseClick(p, 241, 30);
  EXPECT_EQ(Log, Strings{"select 0x70FFFF"});
  // The grid follows the control's width.
  EXPECT_EQ(guitest::ScreenPixel(p, 392, 30), 0x000000u);
  // Narrowed, the last column of pixels inside the frame selects nothing.
  Log.clear();
  p->SetWidth(100);
  guitest::ProcessEvents();
  // At width 100 the limit is 100 - 2 - 1 = 97, so x = 97 is refused, while x = 96 gives column 94
  // / 15 = 6 in row 1.
  guitest::MouseClick(p, 97, 30);
  guitest::MouseClick(p, 96, 30);  // colour 6 + 16
  EXPECT_EQ(Log, Strings{"select 0x7070D0"});
}

}  // namespace
