// The tools through the real window: rubber bands, the clip rectangle, the
// arc, flood fill, the polygon and the picture.
#include "ExerciserFixture.h"

using namespace exerciser_test;

// --- Line, ellipse, rectangle -------------------------------------------------

TEST_F(Exerciser, ALineDragShowsTheBandAndDrawsTheLineAtTheLastMovesPoint) {
  // Every expected surface below starts from a copy of this snapshot, taken before the press, so
  // the second one holds no trace of the first band.
  const auto sheet = Snapshot(Work());
  PressTool(ToolLine);
  Down(100, 100);
  Move(152, 128);  // snapped to (150, 130)
  auto band1 = CopyOf(*sheet);
  band1->Line(100, 100, 150, 130);
  // While the button is down the band is on the display surface and the screen only.
  EXPECT_EQ(CountDifferences(*band1, Display()), 0);
  EXPECT_EQ(CountDifferences(*band1, Screen()), 0);
  EXPECT_EQ(CountDifferences(*sheet, Work()), 0) << "the work surface waits for the release";
  Move(197, 153);  // the last move: (200, 150)
  auto band2 = CopyOf(*sheet);
  band2->Line(100, 100, 200, 150);
  EXPECT_EQ(CountDifferences(*band2, Display()), 0) << "the first band is wiped";
  EXPECT_EQ(CountDifferences(*band2, Screen()), 0);
  Up(263, 177);  // the release's own point plays no part
  EXPECT_EQ(C().ToolState, 0);
  // The release at (263, 177) would snap to (260, 180), so equality with the second band proves
  // that the end point comes from the last move.
  EXPECT_EQ(CountDifferences(*band2, Work()), 0);
  EXPECT_EQ(CountDifferences(Work(), Display()), 0);
  EXPECT_EQ(CountDifferences(Work(), Screen()), 0);
  // The line tool stays selected after its drag, unlike the clip tool, so a further drag draws
  // another line.
  EXPECT_EQ(C().CurrentTool, ToolLine);
}

// These tools take their second point from a move. Without one there is no shape to draw, not even
// a single dot, and the tool still returns to state 0. One snapshot serves all three rounds
// because none of them changes the drawing.
TEST_F(Exerciser, APressAndReleaseWithoutAMoveDrawsNothing) {
  const auto sheet = Snapshot(Work());
  for (int tool : {ToolLine, ToolEllipse, ToolRectangle}) {
    SCOPED_TRACE(tool);
    PressTool(tool);
    Down(200, 200);
    Up(200, 200);
    EXPECT_EQ(C().ToolState, 0);
    EXPECT_EQ(CountDifferences(*sheet, Work()), 0);
    EXPECT_EQ(CountDifferences(*sheet, Screen()), 0);
  }
}

TEST_F(Exerciser, EllipseAndRoundedRectangleBandsShowTheShapeTheReleaseDraws) {
  ClickUp(Form->radiusUD, 20);
  // The expected rectangle is drawn with the literal radius 20, so the control has to be at that
  // value first.
  ASSERT_EQ(C().CurRectRadius, 20);
  PickColour(Form->kwo7ColorPicker2, 17);  // a visible brush: 0x700070
  struct Case {
    uint8_t tool;
    int x1, y1, x2, y2;
    std::function<void(TCorvex&)> draw;
  };
  // The two boxes do not overlap: the rectangle ends at (300, 200) and the ellipse begins at (320,
  // 220), so neither shape hides a mistake in the other.
  const Case cases[] = {
      {ToolRectangle, 100, 100, 300, 200, [](TCorvex& s) { s.Rectangle(100, 100, 300, 200, 20); }},
      {ToolEllipse, 320, 220, 560, 480, [](TCorvex& s) { s.Ellipse(320, 220, 560, 480); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.tool));
    // Copied anew in each round, since by the second one the work surface already holds the
    // rectangle.
    auto shape = CopyOf(Work());
    shape->SetBrushColor(0x700070);
    k.draw(*shape);
    PressTool(k.tool);
    Down(k.x1, k.y1);
    // A smaller band comes first, for the rectangle one to (260, 170). If it were not wiped, its
    // remains would show up in the comparisons after the second move.
    Move(k.x2 - 40, k.y2 - 30);
    Move(k.x2, k.y2);
    EXPECT_EQ(CountDifferences(*shape, Display()), 0);
    EXPECT_EQ(CountDifferences(*shape, Screen()), 0);
    Up(k.x2, k.y2);
    EXPECT_EQ(CountDifferences(*shape, Work()), 0);
    EXPECT_EQ(CountDifferences(*shape, Screen()), 0);
  }
}

TEST_F(Exerciser, ALineAcrossAnActiveClipShowsWholeWhileDraggedAndClippedAfterTheRelease) {
  PressTool(ToolClipRect);
  Drag(100, 50, 300, 200);
  ASSERT_TRUE(C().ClipActive);
  const auto before = Snapshot(Work());
  PressTool(ToolLine);
  Down(50, 110, Qt::ShiftModifier);
  Move(250, 110, Qt::ShiftModifier);
  // The clip begins at x = 100, so x = 70 lies outside it and x = 150 inside. Both are black
  // during the drag because the band ignores the clip.
  EXPECT_EQ(Pixel(Display(), 70, 110), kBlack);
  EXPECT_EQ(Pixel(Screen(), 70, 110), kBlack);
  EXPECT_EQ(Pixel(Screen(), 150, 110), kBlack);
  Up(250, 110);
  auto expected = CopyOf(*before);
  // With the clip set on the copy, the line from x = 50 to 250 leaves pixels only from x = 100 on,
  // which is what the release must draw.
  expected->SetClipRect(Rect(100, 50, 300, 200));
  expected->Line(50, 110, 250, 110);
  EXPECT_EQ(CountDifferences(*expected, Work()), 0);
  EXPECT_EQ(Pixel(Work(), 70, 110), kSheet);
  EXPECT_EQ(Pixel(Screen(), 70, 110), kSheet) << "the band outside the clip is gone";
  EXPECT_EQ(Pixel(Screen(), 150, 110), kBlack);
  // The line crosses the clip's left edge at this pixel. The screen shows the frame over it, while
  // the work surface keeps the line's own pixel, as the full comparison above requires.
  EXPECT_EQ(Pixel(Screen(), 100, 110), kFuchsia) << "the frame is drawn again";
}

// --- The clip rectangle --------------------------------------------------------

TEST_F(Exerciser, AClipDraggedUpAndLeftIsOrderedAndTheToolDeselectsItself) {
  // The press is at the bottom right corner and the drag goes up and left, so the raw points have
  // to be swapped to give Left < Right and Top < Bottom.
  PressTool(ToolClipRect);
  Down(300, 200);
  Move(200, 120);
  Move(100, 50);
  EXPECT_EQ(Pixel(Screen(), 150, 50), kFuchsia);
  // Right and bottom are exclusive: with Bottom = 200 the last row of the frame is 199, and with
  // Right = 300 its last column is 299.
  EXPECT_EQ(Pixel(Screen(), 150, 199), kFuchsia);
  // The first band spanned (200, 120) to (300, 200), so this pixel was on its top edge. It is on
  // no edge of the second band.
  EXPECT_NE(Pixel(Screen(), 250, 120), kFuchsia) << "the first band is wiped";
  Up(100, 50);
  EXPECT_EQ(C().ClipArea, Rect(100, 50, 300, 200));
  EXPECT_TRUE(C().ClipActive);
  EXPECT_EQ(C().CurrentTool, NoTool);
  EXPECT_EQ(Form->mainbtn->GetBtnStatus(ToolClipRect), TBtnStatus::stFlat);
  EXPECT_EQ(Pixel(Screen(), 100, 100), kFuchsia);
  EXPECT_EQ(Pixel(Screen(), 299, 100), kFuchsia);
  // The frame belongs to the screen alone. A single fuchsia pixel here would end up in the drawing
  // itself.
  EXPECT_EQ(CountColour(Work(), kFuchsia), 0);
  // Later mouse events go nowhere.
  Drag(10, 10, 50, 50);
  // Were the clip tool still selected, that drag would have set the clip to (10, 10, 50, 50).
  EXPECT_EQ(C().ClipArea, Rect(100, 50, 300, 200));
  // A click with the clip tool removes the clip.
  PressTool(ToolClipRect);
  Down(40, 40);
  Up(40, 40);
  // A press without a move does not leave an empty clip, which would block all drawing: the area
  // goes back to the full rectangle.
  EXPECT_FALSE(C().ClipActive);
  EXPECT_EQ(C().ClipArea, C().FullRect);
  EXPECT_EQ(C().CurrentTool, NoTool);
  EXPECT_EQ(CountColour(Screen(), kFuchsia), 0);
}

// --- The arc -------------------------------------------------------------------

TEST_F(Exerciser, TheArcToolGoesThroughBoxGuideStartAndEnd) {
  const auto sheet = Snapshot(Work());
  PressTool(ToolArc);
  Down(100, 100);
  Move(200, 150);
  Move(300, 200);
  Up(300, 200);
  // The box is finished but nothing is drawn yet. In state 3 the tool waits, button up, for the
  // press that sets the arc's start.
  EXPECT_EQ(C().ToolState, 3);
  // The guide starts at the middle of the box: (100 + 300) / 2 = 200 and (100 + 200) / 2 = 150.
  EXPECT_EQ(C().GuideX, 200);
  EXPECT_EQ(C().GuideY, 150);
  // The first move with the button up shows nothing on the screen.
  const auto screen = Snapshot(Screen());
  Move(400, 150);
  // The guide is already on the display surface after this move, but the screen gets it only with
  // the next one, so the two surfaces are checked separately.
  EXPECT_EQ(CountDifferences(*screen, Screen()), 0);
  EXPECT_GT(CountColour(Display(), kSilver), 0);
  // From the second move on the guide is shown.
  Move(400, 160);
  EXPECT_GT(CountColour(Screen(), kSilver), 100);
  // The guide runs from (200, 150) to (400, 160), so halfway, at x = 300, it passes y = 155.
  EXPECT_EQ(Pixel(Screen(), 300, 155), kSilver);  // on the line from the centre
  // The press fixes the start; the end equals it: the whole ellipse shows.
  Down(400, 160);
  EXPECT_EQ(C().ToolState, 5);
  auto outline = CopyOf(*sheet);
  // Without a brush only the outline differs from the sheet, so the loop below tests outline
  // pixels and nothing inside the ellipse.
  outline->BrushEnabled = false;
  outline->Ellipse(100, 100, 300, 200);
  // Only pixels that the outline changes are looked at, so guide pixels elsewhere on the screen do
  // not count. The loops reach ten pixels past the box on each side.
  int missing = 0;
  for (int y = 90; y < 211; ++y)
    for (int x = 90; x < 311; ++x)
      if (Pixel(*outline, x, y) != Pixel(*sheet, x, y)) missing += Pixel(Screen(), x, y) != kBlack;
  EXPECT_EQ(missing, 0);
  Move(200, 100);
  Up(200, 100);
  EXPECT_EQ(C().ToolState, 0);
  auto expected = CopyOf(*sheet);
  // The arguments are the box, then the start from the second press, then the end from the last
  // move. The start (400, 160) lies outside the box.
  expected->Arc(100, 100, 300, 200, 400, 160, 200, 100);
  EXPECT_EQ(CountDifferences(*expected, Work()), 0);
  EXPECT_EQ(CountDifferences(Work(), Screen()), 0) << "guide and bands are wiped";
  EXPECT_EQ(CountDifferences(Work(), Display()), 0);
}

TEST_F(Exerciser, TheArcsCentreRoundsTowardZeroLeftOfTheArea) {
  PressTool(ToolArc);
  // Shift turns the grid off, so x = -15 reaches the tool unchanged.
  Down(0, 0, Qt::ShiftModifier);
  Move(-15, 0, Qt::ShiftModifier);
  Up(-15, 0);
  // (0 - 15) / 2 is -7.5. Integer division cuts it to -7, where a right shift or a floor would
  // give -8.
  EXPECT_EQ(C().GuideX, -7);
  EXPECT_EQ(C().GuideY, 0);
}

// --- Flood fill ----------------------------------------------------------------

TEST_F(Exerciser, FloodFillUsesTheControlsAndItsButtonPopsUpAfterEachFill) {
  ClickUp(Form->fillstyleUD, 3);
  ClickItem(Form->fillpatgroup, 1);
  PickColour(Form->kwo7ColorPicker2, 5);  // 0x007070
  PressTool(ToolFloodFill);
  // The copy gets the same style, size and colour through direct calls, so the test also shows
  // that the three controls reach the fill.
  auto expected = CopyOf(Work());
  expected->SetFillStyle(3);
  expected->FillSize = 1;
  expected->SetBrushColor(0x007070);
  Down(30, 30);
  Up(30, 30);
  expected->FloodFill(30, 30);
  EXPECT_EQ(CountDifferences(*expected, Work()), 0);
  EXPECT_EQ(CountDifferences(Work(), Screen()), 0);
  // The button's look and the selected tool are separate: the button pops up, yet the tool remains
  // current and the next press needs no new selection.
  EXPECT_EQ(Form->mainbtn->GetBtnStatus(ToolFloodFill), TBtnStatus::stFlat);
  EXPECT_EQ(C().CurrentTool, ToolFloodFill);
  // The next press fills again, now with style 5.
  ClickUp(Form->fillstyleUD, 2);
  Down(400, 300);
  // The expected surface keeps its brush colour and fill size from the first fill. Only the style
  // changes, from 3 to 3 + 2 = 5. No release has come yet, so the press alone does the filling.
  expected->SetFillStyle(5);
  expected->FloodFill(400, 300);
  EXPECT_EQ(CountDifferences(*expected, Work()), 0);
  EXPECT_EQ(CountDifferences(Work(), Screen()), 0);
}

TEST_F(Exerciser, FloodFillUnderAClipStopsAtItsEdgesAndRefreshesTheWholeClip) {
  ClickUp(Form->fillstyleUD, 1);
  PickColour(Form->kwo7ColorPicker2, 5);
  PressTool(ToolClipRect);
  Drag(100, 100, 300, 200);
  const auto before = Snapshot(Work());
  PressTool(ToolFloodFill);
  Down(150, 150);
  // These four strips, above, below, left and right, together cover everything outside the clip.
  EXPECT_EQ(CountDifferences(*before, Work(), Rect(0, 0, 601, 100)), 0);
  EXPECT_EQ(CountDifferences(*before, Work(), Rect(0, 200, 601, 501)), 0);
  EXPECT_EQ(CountDifferences(*before, Work(), Rect(0, 0, 100, 501)), 0);
  EXPECT_EQ(CountDifferences(*before, Work(), Rect(300, 0, 601, 501)), 0);
  // Without this check a fill that did nothing would pass the four above.
  EXPECT_GT(CountDifferences(*before, Work()), 0);
  // The area is one pixel smaller on each side because the clip's frame, on rows 100 and 199 and
  // columns 100 and 299, is on the screen but not on the work surface.
  EXPECT_EQ(CountDifferences(Work(), Screen(), Rect(101, 101, 299, 199)), 0);
}

// --- The polygon ---------------------------------------------------------------

TEST_F(Exerciser, ThePolygonButtonDrawsTheSixteenPointsAndHoverMarksAPoint) {
  const auto sheet = Snapshot(Work());
  PressTool(ToolPolygon);
  auto expected = CopyOf(*sheet);
  expected->Polygon(InitialPolyPoints);
  EXPECT_EQ(CountDifferences(*expected, Work()), 0);
  EXPECT_EQ(CountDifferences(*expected, Screen()), 0);
  Move(100, 150);
  EXPECT_TRUE(C().PolyHover);
  EXPECT_EQ(C().PolyIndex, 2);
  // The marker reaches five pixels each way from the point: 100 - 5 = 95 to 105 across, and 145 to
  // 155 down.
  EXPECT_EQ(C().PolyMarker, Rect(95, 145, 105, 155));
  const int marker = CountColour(Display(), kFuchsia);
  EXPECT_GT(marker, 20);
  // Equal counts for the whole surface and for the marker's rectangle prove that no marker pixel
  // lies outside it.
  EXPECT_EQ(CountColour(Display(), kFuchsia, Rect(95, 145, 105, 155)), marker);
  EXPECT_EQ(Pixel(Display(), 96, 150), kFuchsia);
  EXPECT_EQ(Pixel(Display(), 100, 146), kFuchsia);
  EXPECT_EQ(CountDifferences(Display(), Screen()), 0);
  Move(110, 150);
  EXPECT_FALSE(C().PolyHover);
  EXPECT_EQ(CountColour(Display(), kFuchsia), 0);
  EXPECT_EQ(CountColour(Screen(), kFuchsia), 0);
  EXPECT_EQ(CountDifferences(Work(), Screen()), 0);
}

TEST_F(Exerciser, PolygonPointsOffTheGridNeedShiftAndADraggedPointLandsOnTheGrid) {
  const auto sheet = Snapshot(Work());
  PressTool(ToolPolygon);
  Move(200, 175);  // point 3 at (200, 175): snapped to (200, 180), 5 away
  EXPECT_FALSE(C().PolyHover);
  Move(200, 175, Qt::ShiftModifier);
  EXPECT_TRUE(C().PolyHover);
  EXPECT_EQ(C().PolyIndex, 3);
  Move(300, 300);
  Move(100, 150);
  // The move before the press is what picks point 2. The drag then moves the point that was
  // marked.
  Down(100, 150);
  Move(123, 137);
  Up(123, 137);
  // Snapped to the nearest ten: 123 becomes 120 and 137 becomes 140.
  EXPECT_EQ(C().PolyPoints[2], Point(120, 140));
  // The drag rebuilt the drawing from the empty sheet and the polygon alone.
  auto points = InitialPolyPoints;
  points[2] = Point(120, 140);
  auto expected = CopyOf(*sheet);
  expected->Polygon(points);
  EXPECT_EQ(CountDifferences(*expected, Work()), 0);
  EXPECT_EQ(CountDifferences(*expected, Screen()), 0);
}

TEST_F(Exerciser, TheLowerIndexWinsWhenTwoPointsAreWithinReach) {
  PressTool(ToolPolygon);
  Move(100, 150);
  Down(100, 150);
  Move(100, 200);  // point 2 onto point 1
  Up(100, 200);
  Move(300, 300);
  Move(100, 200);
  // Points 1 and 2 now share one position. Point 1 is found although point 2 was the one moved
  // last, so a covered point can be dragged away only in index order.
  EXPECT_EQ(C().PolyIndex, 1);
}

TEST_F(Exerciser, ThePolygonMarkerIsRemovedAlsoOutsideAnActiveClip) {
  PressTool(ToolClipRect);
  Drag(200, 200, 400, 400);
  PressTool(ToolPolygon);
  // The point lies outside the clip (200, 200, 400, 400). Wiping the marker through the clip would
  // leave it standing there.
  Move(100, 150);
  ASSERT_GT(CountColour(Screen(), kFuchsia, Rect(95, 145, 105, 155)), 0);
  Move(110, 150);
  EXPECT_EQ(CountColour(Display(), kFuchsia, Rect(95, 145, 105, 155)), 0);
  EXPECT_EQ(CountColour(Screen(), kFuchsia, Rect(95, 145, 105, 155)), 0);
}

// --- The picture ---------------------------------------------------------------

class PictureTool : public Exerciser {
 protected:
  // The dialog's answer is set up before the button press, because the press is what opens the
  // dialog.
  void LoadThroughDialog(const std::string& path) {
    AcceptNextDialogWith(path);
    PressTool(ToolPicture);
  }
  // Builds the expected drawing from the empty sheet, so it also fails when an earlier,
  // differently stretched copy is still visible. It needs a loaded picture, and the source
  // rectangle fits only the 60 by 40 one from SetUp.
  void ExpectPictureIn(const TRect& dest, int stretchMode = 0) {
    auto expected = CopyOf(*Sheet);
    expected->StretchMode = uint8_t(stretchMode);
    expected->PutPicture(dest, *C().Picture, Rect(0, 0, 60, 40));
    EXPECT_EQ(CountDifferences(*expected, Work()), 0);
  }
  void SetUp() override {
    Exerciser::SetUp();
    // Taken after the base class has set up the window and before anything is drawn.
    Sheet = Snapshot(Work());
    Path = Folder.File("picture.bmp");
    WriteTestPicture(Path, 60, 40);
  }
  TempFolder Folder;
  std::string Path;
  std::unique_ptr<TBitmap> Sheet;
};

TEST_F(PictureTool, LoadsThroughTheOpenDialogIntoTheWholeArea) {
  LoadThroughDialog(Path);
  ASSERT_NE(C().Picture, nullptr);
  ASSERT_EQ(C().Picture->Width(), 60);
  ASSERT_EQ(C().Picture->Height(), 40);
  // The three bytes are 0x28, 0x23 and 0x33. They all differ, so swapped colour channels would
  // fail.
  EXPECT_EQ(Pixel(*C().Picture, 10, 7), uint32_t((40 << 16) | (35 << 8) | 51));
  ExpectPictureIn(C().FullRect);
  EXPECT_EQ(CountDifferences(Work(), Screen()), 0);
  EXPECT_TRUE(Reports.empty());
}

TEST_F(PictureTool, FullDestFillsTheAreaWhenSelected) {
  // The stretch setting is chosen before the load, since the picture is drawn as part of loading.
  ClickItem(Form->stretchgroup, 1);
  LoadThroughDialog(Path);
  ExpectPictureIn(C().FullRect, 1);
}

TEST_F(PictureTool, TheAreasCornersAreItsHandles) {
  LoadThroughDialog(Path);
  // The marker is centred on the pointer, moved inside the sheet where it
  // would reach past an edge.
  struct Handle {
    QPoint p;
    int code;
    TRect marker;
  };
  // Centred on (600, 500) the marker would span 595 to 605 and 495 to 505. It is moved back by
  // four to end at the sheet's edges, 601 and 501. At 0 it moves from -5 to 5 onto 0 to 10.
  const Handle handles[] = {{{0, 0}, 1, Rect(0, 0, 10, 10)},
                            {{600, 0}, 2, Rect(591, 0, 601, 10)},
                            {{0, 500}, 3, Rect(0, 491, 10, 501)},
                            {{600, 500}, 4, Rect(591, 491, 601, 501)},
                            {{300, 250}, 0, {}},
                            {{300, 0}, 0, {}}};
  for (const auto& [p, code, marker] : handles) {
    // For example (603, 498) snaps to (600, 500), and (3, -2) to (0, 0).
    Move(p.x() + 3, p.y() - 2);  // snapped onto the corner
    EXPECT_EQ(C().HandleCode, code) << p.x() << "," << p.y();
    if (code != 0) {
      EXPECT_EQ(C().HandleMarker, marker);
      EXPECT_GT(CountColour(Screen(), kFuchsia, marker), 0);
    }
    // Leaving for the middle wipes the marker, so the next corner starts with no fuchsia on the
    // screen.
    Move(300, 250);
    EXPECT_EQ(CountColour(Screen(), kFuchsia), 0);
  }
}

TEST_F(PictureTool, ACornerDragRestretchesThePictureAndStopsTenPixelsShort) {
  LoadThroughDialog(Path);
  Move(0, 0);
  Down(0, 0);
  Move(100, 100);
  // The top left handle moves only the left and top edges. The picture's rectangle is kept in the
  // clip area, even though no clip is active.
  EXPECT_EQ(C().ClipArea, Rect(100, 100, 601, 501));
  // Unlike a line's band, the restretched picture goes to the work surface at every move, before
  // the release.
  ExpectPictureIn(C().ClipArea);
  EXPECT_EQ(CountDifferences(Work(), Screen(), Rect(0, 0, 601, 501)), 0);
  Move(590, 490);
  // 601 - 590 and 501 - 490 are both 11, just over the limit of 10, so this move still counts.
  EXPECT_EQ(C().ClipArea, Rect(590, 490, 601, 501));
  Move(600, 500);  // no longer more than 10 pixels: the edges stay
  // Here the size would be 601 - 600 = 1, so the move is ignored and the last accepted edges
  // remain.
  EXPECT_EQ(C().ClipArea, Rect(590, 490, 601, 501));
  ExpectPictureIn(C().ClipArea);
  Up(600, 500);
  EXPECT_FALSE(C().ClipActive);
  EXPECT_EQ(C().ToolState, 0);
  EXPECT_EQ(CountColour(Screen(), kFuchsia), 0);
}

TEST_F(PictureTool, ATinyClipGivesCodeFiveWhichMovesNoEdgeButRedraws) {
  PressTool(ToolClipRect);
  // With the grid on, 208 would snap to 210, so Shift is needed for a box of 8 by 8.
  Down(200, 200, Qt::ShiftModifier);
  Move(208, 208, Qt::ShiftModifier);
  Up(208, 208);
  ASSERT_EQ(C().ClipArea, Rect(200, 200, 208, 208));
  LoadThroughDialog(Path);
  ExpectPictureIn(Rect(200, 200, 208, 208));
  Move(204, 204, Qt::ShiftModifier);
  // The pointer is about four pixels from all the corners at once, so no single one can be meant.
  // Code 5 stands for that case.
  EXPECT_EQ(C().HandleCode, 5);
  Down(204, 204, Qt::ShiftModifier);
  Move(250, 250);
  // The drag still redraws the picture, but a code that names no corner leaves all four edges
  // alone.
  EXPECT_EQ(C().ClipArea, Rect(200, 200, 208, 208));
  ExpectPictureIn(Rect(200, 200, 208, 208));
}

TEST_F(PictureTool, ACancelledDialogLeavesNoPictureAndTheToolIgnoresTheMouse) {
  LoadThroughDialog(Path);
  PressTool(ToolDot);
  CancelNextDialog();
  PressTool(ToolPicture);
  // Cancelling drops the picture loaded before. A failed load, by contrast, keeps it.
  EXPECT_EQ(C().Picture, nullptr);
  const auto work = Snapshot(Work());
  const auto screen = Snapshot(Screen());
  Move(0, 0);
  Down(0, 0);
  Move(100, 100);
  Up(100, 100);
  EXPECT_EQ(CountDifferences(*work, Work()), 0);
  EXPECT_EQ(CountDifferences(*screen, Screen()), 0);
  // The same drag from (0, 0) would move the picture's corner if there were one. With no picture
  // the area stays full.
  EXPECT_EQ(C().ClipArea, C().FullRect);
}

TEST_F(PictureTool, AFileThatCannotBeLoadedIsReportedAndTheEarlierPictureStays) {
  LoadThroughDialog(Path);
  // A copy of the pixels, not the pointer, so that a load which overwrote the old picture in place
  // would be noticed.
  const auto picture = Snapshot(*C().Picture);
  const std::string broken = Folder.File("broken.bmp");
  // The text begins with the bitmap signature "BM" but has no valid header after it.
  std::ofstream(broken, std::ios::binary) << "BM this is not a bitmap";
  const auto work = Snapshot(Work());
  const auto screen = Snapshot(Screen());
  PressTool(ToolDot);
  LoadThroughDialog(broken);
  // Exactly one report is required before its text is read, since indexing an empty list would be
  // undefined.
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_NE(Reports[0].find(broken), std::string::npos) << Reports[0];
  EXPECT_EQ(CountDifferences(*work, Work()), 0);
  EXPECT_EQ(CountDifferences(*screen, Screen()), 0);
  ASSERT_NE(C().Picture, nullptr);
  EXPECT_EQ(C().Picture->Width(), 60);
  EXPECT_EQ(CountDifferences(*picture, *C().Picture), 0);
  // The program goes on: a corner drag copies the kept picture.
  Move(0, 0);
  Down(0, 0);
  Move(100, 100);
  ExpectPictureIn(Rect(100, 100, 601, 501));
}

TEST_F(PictureTool, AFirstLoadThatFailsLeavesAPictureThatIsSafeToDrag) {
  const std::string broken = Folder.File("broken.bmp");
  std::ofstream(broken, std::ios::binary) << "not an image at all";
  const auto work = Snapshot(Work());
  LoadThroughDialog(broken);
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_NE(Reports[0].find(broken), std::string::npos) << Reports[0];
  EXPECT_EQ(CountDifferences(*work, Work()), 0);
  // Whatever the picture holds, its reads stay inside its store.
  ASSERT_NE(C().Picture, nullptr);
  Move(0, 0);
  Down(0, 0);
  Move(100, 100);
  Up(100, 100);
  // The drag works as with a loaded picture. The drawn pixels are not compared, as the test
  // expects no particular content.
  EXPECT_EQ(C().ClipArea, Rect(100, 100, 601, 501));
  // Still the one report from the load: the drag raised no further error.
  EXPECT_EQ(Reports.size(), 1u);
}
