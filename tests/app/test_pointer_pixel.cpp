// The pixel under the pointer: the status line under the bench and the magnifier
// window, driven by real pointer and key events.
#include <set>

#include "ExerciserFixture.h"

using namespace exerciser_test;

namespace {

void CtrlM(QWidget* w) {
  QTest::keyClick(w, Qt::Key_M, Qt::ControlModifier);
  QCoreApplication::processEvents();
}

// The screen pixel inside the magnifier's cell (i, j), away from its edges.
uint32_t Cell(const TMagnifier& m, int i, int j) {
  return Pixel(m.View->ScreenImage(), i * TMagnifier::Zoom + 4, j * TMagnifier::Zoom + 4);
}

}  // namespace

TEST_F(Exerciser, TheStatusLineLiesBelowTheBenchWhichKeepsItsSize) {
  EXPECT_EQ(Form->ClientWidth(), 922);
  EXPECT_EQ(Form->ClientHeight(), 597 + StatusLineHeight);
  EXPECT_GE(Form->StatusLine->Top(), 597);
  EXPECT_LE(Form->StatusLine->Top() + Form->StatusLine->Height(), Form->ClientHeight());
  EXPECT_EQ(Form->StatusLine->Caption, "");  // the pointer has not been over the sheet
}

TEST_F(Exerciser, TheStatusLineShowsTheStoredWordAndLevelOfThePixelUnderThePointer) {
  struct Case {
    int x, y;
    uint32_t word;
    const char* text;
  };
  const Case cases[] = {
      {123, 45, 0xFF8002, "x 123  y 45  #FF8002  level 2"},  // unsnapped, level bits shown
      {0, 0, 0x00FFFFE3, "x 0  y 0  #FFFFE3  level 3"},
      {600, 500, 0x000000, "x 600  y 500  #000000  level 0"},  // the last pixel of the sheet
      {7, 9, 0x0000FD, "x 7  y 9  #0000FD  level 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Work().ScanLine(c.y)[c.x] = c.word;
    PointerMove(c.x, c.y);
    EXPECT_EQ(Form->StatusLine->Caption, c.text);
  }
  // Off the sheet: a move past its edge, then the pointer leaving the box.
  Move(601, 10);
  EXPECT_EQ(Form->StatusLine->Caption, "");
  PointerMove(10, 10);
  EXPECT_NE(Form->StatusLine->Caption, "");
  PointerMove(-40, 10);  // over the settings panel
  EXPECT_EQ(Form->StatusLine->Caption, "");
}

TEST_F(Exerciser, TheStatusLineFollowsADrawingThatChangesUnderAStillPointer) {
  PressTool(ToolDot);
  PointerMove(123, 45, Qt::ShiftModifier);
  EXPECT_EQ(Form->StatusLine->Caption, "x 123  y 45  #FFFFE3  level 3");
  PointerDown(123, 45, Qt::ShiftModifier);  // a one-pixel black dot at the pointer
  PointerUp(123, 45, Qt::ShiftModifier);
  EXPECT_EQ(Form->StatusLine->Caption, "x 123  y 45  #000000  level 0");
  QTest::keyClick(Form->Widget(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Form->StatusLine->Caption, "x 123  y 45  #FFFFE3  level 3");
}

TEST_F(Exerciser, CtrlMOpensAndClosesTheMagnifierFromEitherWindow) {
  TMagnifier& m = *Form->Magnifier;
  EXPECT_FALSE(m.Widget()->isVisible());
  CtrlM(Form->Widget());
  EXPECT_TRUE(m.Widget()->isVisible());
  EXPECT_EQ(m.Caption(), "Corvex magnifier");
  CtrlM(Form->Widget());
  EXPECT_FALSE(m.Widget()->isVisible());
  CtrlM(Form->Widget());
  CtrlM(m.Widget());  // the magnifier's own Ctrl+M closes it too
  EXPECT_FALSE(m.Widget()->isVisible());
}

TEST_F(Exerciser, TheMagnifierShowsThe32PixelsAroundThePointerAsGriddedSquares) {
  TMagnifier& m = *Form->Magnifier;
  CtrlM(Form->Widget());
  // The view's corners and centre, around the pointer at (200, 100).
  Work().ScanLine(100)[200] = 0x123456;
  Work().ScanLine(84)[184] = 0x0000CC;   // cell (0, 0)
  Work().ScanLine(115)[215] = 0x00BB00;  // cell (31, 31)
  Work().ScanLine(84)[215] = 0xAA0000;   // cell (31, 0)
  PointerMove(200, 100, Qt::ShiftModifier);
  Settle();
  EXPECT_EQ(Cell(m, 16, 16), 0x123456u);
  EXPECT_EQ(Cell(m, 0, 0), 0x0000CCu);
  EXPECT_EQ(Cell(m, 31, 31), 0x00BB00u);
  EXPECT_EQ(Cell(m, 31, 0), 0xAA0000u);
  EXPECT_EQ(Cell(m, 5, 20), kSheet);
  // Each pixel a 7 x 7 square of one colour inside the grid.
  const TBitmap& view = m.View->ScreenImage();
  EXPECT_EQ(view.Width(), 257);
  EXPECT_EQ(CountColour(view, 0x0000CC, Rect(0, 0, 9, 9)), 49);
  EXPECT_EQ(Pixel(view, 8, 4), TMagnifier::GridColour);
  EXPECT_EQ(Pixel(view, 256, 256), TMagnifier::GridColour);
  // The pointer's pixel outlined on its grid ring, a dark ring around that.
  EXPECT_EQ(Pixel(view, 128, 132), TMagnifier::MarkInner);
  EXPECT_EQ(Pixel(view, 136, 132), TMagnifier::MarkInner);
  EXPECT_EQ(Pixel(view, 127, 132), TMagnifier::MarkOuter);
  EXPECT_EQ(CountColour(view, 0x123456, Rect(128, 128, 137, 137)), 49);

  // Near the sheet's corner the cells outside it are hatched, not a colour.
  PointerMove(2, 3, Qt::ShiftModifier);
  Settle();
  std::set<uint32_t> outside;
  for (int v = 1; v < 8; ++v)
    for (int u = 1; u < 8; ++u) outside.insert(Pixel(view, u, v));
  EXPECT_EQ(outside, (std::set<uint32_t>{0xC0C0C0, 0xFFFFFF}));
  EXPECT_EQ(Cell(m, 14, 13), Pixel(Work(), 0, 0));
}

TEST_F(Exerciser, TheMagnifierFollowsTheDrawingAndShowsLevelsOnRequest) {
  TMagnifier& m = *Form->Magnifier;
  CtrlM(Form->Widget());
  PressTool(ToolDot);
  PointerMove(303, 205, Qt::ShiftModifier);  // off the grid lines
  Settle();
  EXPECT_EQ(Cell(m, 16, 16), kSheet);
  PointerDown(303, 205, Qt::ShiftModifier);
  PointerUp(303, 205, Qt::ShiftModifier);
  Settle();
  EXPECT_EQ(Cell(m, 16, 16), kBlack);  // the dot just drawn

  // Levels: one colour per level, whatever the pixel's own colour.
  Work().ScanLine(205)[304] = 0xFF8001;
  Work().ScanLine(205)[305] = 0x00FF02;
  m.Refresh();  // the drawing changed behind the window's back
  ClickBox(m.LevelsCheck);
  EXPECT_TRUE(m.ShowsLevels());
  EXPECT_EQ(Cell(m, 16, 16), TMagnifier::LevelColours[0]);
  EXPECT_EQ(Cell(m, 17, 16), TMagnifier::LevelColours[1]);
  EXPECT_EQ(Cell(m, 18, 16), TMagnifier::LevelColours[2]);
  EXPECT_EQ(Cell(m, 19, 16), TMagnifier::LevelColours[3]);  // the sheet
  EXPECT_EQ(
      std::set<uint32_t>(TMagnifier::LevelColours.begin(), TMagnifier::LevelColours.end()).size(),
      4u);
  // The legend shows the four colours.
  const TBitmap& legend = m.Legend->ScreenImage();
  for (uint32_t colour : TMagnifier::LevelColours)
    EXPECT_GT(CountColour(legend, colour), 0) << std::hex << colour;
}
