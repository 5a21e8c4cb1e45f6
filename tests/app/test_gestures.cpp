// Gestures as a user makes them, through the window system: quick second
// presses, errors in the middle of a drag, switching tools half-way, and
// what the screen shows afterwards against what a save would write.
#include <QtWidgets/QMessageBox>

#include "ExerciserFixture.h"

using namespace exerciser_test;

namespace {

// Writes a width x height picture of one colour as a 32-bit bitmap file.
void WritePlainPicture(const std::string& path, int width, int height) {
  TBitmap b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.ScanLine(y)[x] = 0x204060;
  b.SaveToFile(path);
}

}  // namespace

class Gestures : public Exerciser {
 protected:
  void SetUp() override {
    Exerciser::SetUp();
    Sheet = Snapshot(Work());
    Picture = Folder.File("picture.bmp");
    WriteTestPicture(Picture, 60, 40);
    Thin = Folder.File("thin.bmp");
    WritePlainPicture(Thin, 1000, 1);
  }
  void Load(const std::string& path) {
    AcceptNextDialogWith(path);
    PressTool(ToolPicture);
  }
  // Screen and work surface agree outside the clip frame's lines.
  int ScreenAgainstWork() {
    auto expected = CopyOf(Work());
    if (C().ClipActive) {
      TCanvas& c = expected->Canvas();
      c.Pen.Color = clFuchsia;
      c.Pen.Width = 1;
      c.Brush.Style = TBrushStyle::bsClear;
      c.Rectangle(C().ClipArea);
    }
    return CountDifferences(*expected, Screen());
  }

  TempFolder Folder;
  std::string Picture, Thin;
  std::unique_ptr<TBitmap> Sheet;
};

// --- A quick second press ------------------------------------------------------

TEST_F(Gestures, TwoQuickShiftClicksAFewPixelsApartDrawTwoDots) {
  PressTool(ToolDot);
  for (int gap : {1, 3, 5}) {
    SCOPED_TRACE(gap);
    PointerMove(100, 100 + 20 * gap, Qt::ShiftModifier);
    PointerDown(100, 100 + 20 * gap, Qt::ShiftModifier);
    PointerUp(100, 100 + 20 * gap, Qt::ShiftModifier);
    PointerMove(100 + gap, 100 + 20 * gap, Qt::ShiftModifier);
    PointerDown(100 + gap, 100 + 20 * gap,
                Qt::ShiftModifier);  // the second press of a double click
    PointerUp(100 + gap, 100 + 20 * gap, Qt::ShiftModifier);
  }
  auto expected = CopyOf(*Sheet);
  for (int gap : {1, 3, 5}) {
    expected->Dot(100, 100 + 20 * gap);
    expected->Dot(100 + gap, 100 + 20 * gap);
  }
  EXPECT_EQ(CountDifferences(*expected, Work()), 0);
  EXPECT_EQ(CountDifferences(*expected, Screen()), 0);
}

TEST_F(Gestures, APolygonPointClickedAndAtOncePressedAgainDrags) {
  PressTool(ToolPolygon);
  PointerMove(100, 150);
  PointerDown(100, 150);
  PointerUp(100, 150);
  PointerDown(100, 150);  // at once: Qt makes it a double click
  PointerMove(130, 160);
  PointerUp(130, 160);
  EXPECT_EQ(C().PolyPoints[2], Point(130, 160));
  EXPECT_EQ(C().ToolState, PointerTracking);
}

// --- An error in the middle of a gesture ------------------------------------

// The picture 1000 x 1 scales to 0 pixels high in "full source". The report
// is a real message box here; the user lets go of the button while it is
// up, so the box takes the release.
TEST_F(Gestures, AnErrorBoxDuringACornerDragEndsTheDragAndLaterMovesDoNotResize) {
  Application->OnException = nullptr;
  std::vector<std::string> texts, titles;
  const auto answerBox = [&](bool releaseWhileUp) {
    guitest::AnswerNextModal<QMessageBox>([&, releaseWhileUp](QMessageBox& box) {
      texts.push_back(box.text().toStdString());
      titles.push_back(box.windowTitle().toStdString());
      if (releaseWhileUp) PointerUp(100, 100);
      box.accept();
    });
  };
  answerBox(false);
  Load(Thin);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Cannot fit the picture 1000 x 1 into 601 x 501: it would be 0 pixels high.");
  EXPECT_EQ(titles[0], "Corvex-Exerciser V2.0");
  // The step records the error as the box showed it, and replays with it.
  const std::string line = C().Session.Lines().back();
  EXPECT_NE(line.find(" raises=\"" + texts[0] + "\""), std::string::npos) << line;
  TCorvex replayed;
  replayed.SetWidth(601);
  replayed.SetHeight(501);
  script::DrawEmptySheet(replayed);
  script::TReplayOptions options;
  options.LoadPicture = [](TBitmap& b, const std::string& f) { b.LoadFromFile(f); };
  EXPECT_NO_THROW(script::Replay(script::ReadScript(C().Session.ScriptText()), replayed, options));
  ASSERT_NE(C().Picture, nullptr);

  PointerMove(0, 0);
  ASSERT_EQ(C().HandleCode, 1);
  PointerDown(0, 0);
  answerBox(true);
  PointerMove(100, 100);  // re-stretching fails: the box opens mid-drag
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(C().ToolState, PointerTracking) << "the error ended the drag";
  EXPECT_EQ(ScreenAgainstWork(), 0);
  EXPECT_EQ(CountDifferences(Work(), Display()), 0);
  const TRect clip = C().ClipArea;
  for (int i = 0; i < 5; ++i) PointerMove(200 + 20 * i, 200 + 10 * i);  // no button held
  EXPECT_EQ(texts.size(), 2u) << "no further box";
  EXPECT_EQ(C().ClipArea, clip);
  EXPECT_EQ(C().ToolState, PointerTracking);

  // After "clear" and a good picture, moving with no button held resizes nothing.
  PressTool(ToolClear);
  Load(Picture);
  EXPECT_EQ(texts.size(), 2u);
  PointerMove(0, 0);
  PointerMove(150, 120);
  PointerMove(300, 250);
  EXPECT_EQ(C().ClipArea, C().FullRect);
  EXPECT_EQ(ScreenAgainstWork(), 0);
}

TEST_F(Gestures, AnErrorAtAnyStepLeavesTheToolIdleAndTheScreenAsTheDrawing) {
  // A captured pointer far outside the area: the drawing calls or the grid
  // snap raise at a move or at the release.
  struct Case {
    const char* what;
    uint8_t tool;
    std::function<void()> gesture;
  };
  const Case cases[] = {
      {"line band beyond 16 bits", ToolLine,
       [this] {
         Down(100, 100);
         Move(200, 200);
         Move(40000, 100);
       }},
      {"rectangle band", ToolRectangle,
       [this] {
         Down(100, 100);
         Move(-40000, 100);
       }},
      {"snap overflows", ToolEllipse,
       [this] {
         Down(100, 100);
         Move(150, 150);
         Move(INT32_MAX - 2, 10);
       }},
      {"arc end", ToolArc,
       [this] {
         Down(100, 100);
         Move(300, 200);
         Up(300, 200);
         Move(400, 150);
         Move(400, 160);
         Down(400, 160);
         Move(INT32_MAX - 1, 160);
       }},
      {"polygon point", ToolPolygon,
       [this] {
         Move(100, 150);
         Down(100, 150);
         Move(120, 150);
         Move(40000, 150);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    PressTool(ToolClear);
    PressTool(k.tool);
    Reports.clear();
    k.gesture();
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_EQ(C().ToolState, 0);
    EXPECT_EQ(CountDifferences(Work(), Display()), 0) << "no overlay is left";
    EXPECT_EQ(ScreenAgainstWork(), 0);
    // The release was taken by the box; the next moves drag nothing.
    const auto work = Snapshot(Work());
    Move(250, 250);
    Move(260, 270);
    EXPECT_EQ(C().ToolState, 0);
    EXPECT_EQ(CountDifferences(*work, Work()), 0);
    EXPECT_EQ(ScreenAgainstWork(), 0);
    Up(260, 270);
  }
}

// --- What the screen shows against what a save writes ------------------------

// A point or corner drag clears the work surface: the whole screen follows,
// also outside the clip and the picture rectangle.
TEST_F(Gestures, DragsThatRebuildTheDrawingRefreshEveryAreaTheyChanged) {
  const TRect outside = Rect(400, 300, 590, 490);
  struct Case {
    const char* what;
    std::function<void()> drag;
  };
  const Case cases[] = {
      {"polygon point",
       [this] {
         PressTool(ToolPolygon);
         Move(100, 150);
         Down(100, 150);
         Move(120, 160);
         Up(120, 160);
       }},
      {"picture corner",
       [this] {
         Load(Picture);
         Move(100, 100);  // the clip's top-left corner
         Down(100, 100);
         Move(130, 120);
         Up(130, 120);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    PressTool(ToolClear);
    PressTool(ToolEllipse);
    Drag(420, 320, 580, 480);
    ASSERT_GT(CountColour(Screen(), kBlack, outside), 100);
    PressTool(ToolClipRect);
    Drag(100, 100, 300, 250);
    k.drag();
    EXPECT_EQ(CountColour(Work(), kBlack, outside), 0) << "the drag rebuilt the drawing";
    EXPECT_EQ(CountColour(Screen(), kBlack, outside), 0)
        << "so the ellipse is gone from the screen too";
    EXPECT_EQ(ScreenAgainstWork(), 0);
  }
}

TEST_F(Gestures, ANewlyLoadedPictureHasItsHandlesAtTheCornersItWasCopiedInto) {
  Load(Picture);
  Move(0, 0);
  Down(0, 0);
  Move(400, 300);
  Up(400, 300);
  ASSERT_EQ(C().ClipArea, Rect(400, 300, 601, 501));
  PressTool(ToolDot);  // the picture button is down: another tool first
  Load(Picture);
  EXPECT_EQ(C().ClipArea, C().FullRect);
  Move(400, 300);
  EXPECT_EQ(C().HandleCode, 0) << "no handle mid-picture";
  Move(600, 500);
  EXPECT_EQ(C().HandleCode, 4);
  Move(0, 0);
  EXPECT_EQ(C().HandleCode, 1);
  Down(0, 0);
  Move(50, 40);
  EXPECT_EQ(C().ClipArea, Rect(50, 40, 601, 501));
}

// --- Switching tools half-way --------------------------------------------------

TEST_F(Gestures, SwitchingToolsRemovesTheOverlaysOfTheToolLeftAndResetsItsGesture) {
  // An arc whose guide is on the screen.
  PressTool(ToolArc);
  Down(100, 100);
  Move(300, 200);
  Up(300, 200);
  Move(400, 150);
  Move(400, 160);
  ASSERT_GT(CountColour(Screen(), kSilver), 500);
  PressTool(ToolLine);
  EXPECT_EQ(CountColour(Screen(), kSilver), 0);
  EXPECT_EQ(CountDifferences(Work(), Screen()), 0);
  EXPECT_EQ(CountDifferences(Work(), Display()), 0);
  // An unfinished arc no longer blinds the picture tool to its handles.
  PressTool(ToolArc);
  Down(100, 100);
  Move(300, 200);
  Up(300, 200);
  Move(400, 150);
  ASSERT_EQ(C().ToolState, ArcChoosingStart);
  Load(Picture);
  EXPECT_EQ(C().ToolState, PointerTracking);
  Move(0, 0);
  EXPECT_EQ(C().HandleCode, 1);
  Down(0, 0);
  Move(100, 100);
  EXPECT_EQ(C().ClipArea, Rect(100, 100, 601, 501));
  Up(100, 100);
  // The picture's handle marker goes with the picture tool.
  Move(300, 300);
  Move(100, 100);
  ASSERT_GT(CountColour(Screen(), kFuchsia), 0);
  PressTool(ToolDot);
  EXPECT_EQ(CountColour(Screen(), kFuchsia), 0);
  // And the polygon's point marker with the polygon tool.
  PressTool(ToolPolygon);
  Move(100, 150);
  ASSERT_GT(CountColour(Screen(), kFuchsia), 0);
  PressTool(ToolFloodFill);
  EXPECT_EQ(CountColour(Screen(), kFuchsia), 0);
}

// --- Pictures that cannot be fitted ----------------------------------------------

TEST_F(Gestures, APictureThatCannotBeFittedIsReportedAsWhatHappened) {
  struct Case {
    int width, height;
    bool clip;  // into the 8 x 8 clip (200, 200, 208, 208)
    const char* message;
  };
  const Case cases[] = {
      {1000, 1, false, "Cannot fit the picture 1000 x 1 into 601 x 501: it would be 0 pixels high"},
      {1, 1000, false, "Cannot fit the picture 1 x 1000 into 601 x 501: it would be 0 pixels wide"},
      {300, 20, true, "Cannot fit the picture 300 x 20 into 8 x 8: it would be 0 pixels high"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    PressTool(ToolClear);
    if (k.clip) {
      PressTool(ToolClipRect);
      Down(200, 200, Qt::ShiftModifier);
      Move(208, 208, Qt::ShiftModifier);
      Up(208, 208);
    }
    const std::string path = Folder.File("odd.bmp");
    WritePlainPicture(path, k.width, k.height);
    const auto work = Snapshot(Work());
    Reports.clear();
    ReportedRangeErrors = 0;
    Load(path);
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_EQ(Reports[0], k.message);
    EXPECT_EQ(ReportedRangeErrors, 1) << "still a range error";
    EXPECT_EQ(CountDifferences(*work, Work()), 0);
    EXPECT_EQ(ScreenAgainstWork(), 0);
  }
}

// --- Beyond the bitmap: other pictures, PNG saving, the cursor -------------------

TEST_F(Gestures, TheOpenDialogOffersBitmapsFirstThenAllPicturesAndLoadsAPng) {
  QImage png(30, 20, QImage::Format_RGB32);
  png.fill(QColor(0x20, 0x80, 0xC0));
  const std::string path = Folder.File("picture.png");
  ASSERT_TRUE(png.save(QString::fromStdString(path), "PNG"));
  QStringList filters;
  OnNextDialog([&](QFileDialog* d) {
    filters = d->nameFilters();
    d->selectNameFilter(filters.value(1));
    d->selectFile(QString::fromStdString(path));
    if (auto* edit = d->findChild<QLineEdit*>("fileNameEdit"))
      edit->setText(QString::fromStdString(path));
    static_cast<QDialog*>(d)->accept();
  });
  PressTool(ToolPicture);
  EXPECT_EQ(filters,
            (QStringList{"bitmap (*.bmp)", "all pictures (*.bmp *.png *.jpg *.jpeg *.gif)"}));
  ASSERT_NE(C().Picture, nullptr);
  EXPECT_EQ(C().Picture->Width(), 30);
  EXPECT_EQ(Pixel(*C().Picture, 5, 5), 0x2080C0u);
  EXPECT_TRUE(Reports.empty());
}

TEST_F(Gestures, CtrlPWritesAPngForANameEndingInPngAndTheBitmapOtherwise) {
  PressTool(ToolEllipse);
  PickColour(Form->kwo7ColorPicker2, 17);
  Drag(100, 100, 300, 250);
  struct Case {
    const char* name;
    const char* magic;
  };
  for (const Case& k : {Case{"drawing.png", "\x89PNG"}, Case{"DRAWING.PNG", "\x89PNG"},
                        Case{"drawing.bmp", "BM"}, Case{"drawing.png.bmp", "BM"}}) {
    SCOPED_TRACE(k.name);
    const std::string path = Folder.File(k.name);
    AcceptNextDialogWith(path);
    QTest::keyClick(Form->Widget(), Qt::Key_P, Qt::ControlModifier);
    Settle();
    const std::vector<char> file = ReadFile(path);
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(std::string(file.data(), std::strlen(k.magic)), k.magic);
    // Whatever the format, the colours are the drawing's.
    const QImage read(QString::fromStdString(path));
    ASSERT_EQ(read.size(), QSize(601, 501));
    int wrong = 0;
    for (int y = 0; y < 501; ++y)
      for (int x = 0; x < 601; ++x) wrong += (read.pixel(x, y) & 0xFFFFFFu) != Pixel(Work(), x, y);
    EXPECT_EQ(wrong, 0);
  }
  EXPECT_TRUE(Reports.empty());
}

TEST_F(Gestures, TheDrawingAreaShowsACrossCursor) {
  EXPECT_EQ(Form->PaintBox1->Widget()->cursor().shape(), Qt::CrossCursor);
  EXPECT_EQ(Form->PaintBox1->Cursor(), TCursor::crCross);
}

// --- The tool bar ------------------------------------------------------------------

TEST_F(Gestures, AToolBarClickRightAfterAFullRepaintSelectsTheToolUnderThePointer) {
  const TRect r = Form->mainbtn->GetBtnRect(ToolLine);
  const QPoint centre((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  QWidget* bar = Form->mainbtn->Widget();
  SendMouse(bar, QEvent::MouseMove, centre, Qt::NoButton, Qt::NoModifier);
  Form->mainbtn->Repaint();  // forgets the hot button; the pointer stays
  SendMouse(bar, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::NoModifier);
  SendMouse(bar, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(C().CurrentTool, ToolLine);
  EXPECT_EQ(Form->mainbtn->GetBtnStatus(ToolLine), TBtnStatus::stDown);
}

TEST_F(Gestures, PressingPictureWhileItIsDownOpensTheDialogForAnotherPicture) {
  Load(Picture);
  ASSERT_EQ(C().Picture->Width(), 60);
  const auto first = Snapshot(Work());
  const std::string small = Folder.File("small.bmp");
  WritePlainPicture(small, 20, 10);
  ASSERT_EQ(Form->mainbtn->GetBtnStatus(ToolPicture), TBtnStatus::stDown);
  Load(small);  // the same button, still down
  EXPECT_FALSE(StillWaitingForDialog());
  ASSERT_NE(C().Picture, nullptr);
  EXPECT_EQ(C().Picture->Width(), 20);
  EXPECT_GT(CountDifferences(Work(), *first), 100000) << "the new picture fills the sheet";
  EXPECT_EQ(C().Session.UndoSteps(), 2u);
  EXPECT_EQ(Form->mainbtn->GetBtnStatus(ToolPicture), TBtnStatus::stDown);
  // The other tools keep the bar's rule: a second press does nothing.
  PressTool(ToolPolygon);
  const size_t steps = C().Session.UndoSteps();
  Move(100, 150);
  Down(100, 150);
  Move(130, 180);
  Up(130, 180);
  const auto dragged = Snapshot(Work());
  PressTool(ToolPolygon);
  EXPECT_EQ(CountDifferences(Work(), *dragged), 0) << "not drawn again";
  EXPECT_EQ(C().Session.UndoSteps(), steps + 1);
  EXPECT_TRUE(Reports.empty()) << Reports.front();
}

// --- The picture's handles -----------------------------------------------------------

TEST_F(Gestures, AHandleAtACornerOfTheSheetShowsItsWholeMarkerAndADiagonalCursor) {
  Load(Picture);
  struct Corner {
    int x, y, code;
    Qt::CursorShape cursor;
  };
  const Corner corners[] = {{0, 0, 1, Qt::SizeFDiagCursor},
                            {600, 0, 2, Qt::SizeBDiagCursor},
                            {0, 500, 3, Qt::SizeBDiagCursor},
                            {600, 500, 4, Qt::SizeFDiagCursor}};
  QWidget* area = Form->PaintBox1->Widget();
  for (const Corner& k : corners) {
    SCOPED_TRACE(std::to_string(k.x) + "," + std::to_string(k.y));
    Move(300, 250);
    EXPECT_EQ(area->cursor().shape(), Qt::CrossCursor);
    Move(k.x, k.y);
    ASSERT_EQ(C().HandleCode, k.code);
    EXPECT_EQ(area->cursor().shape(), k.cursor);
    // The 10 x 10 outline lies inside the sheet, all 36 of its pixels shown.
    const TRect m = C().HandleMarker;
    EXPECT_EQ(m.Right - m.Left, 10);
    EXPECT_EQ(m.Bottom - m.Top, 10);
    EXPECT_GE(m.Left, 0);
    EXPECT_GE(m.Top, 0);
    EXPECT_LE(m.Right, 601);
    EXPECT_LE(m.Bottom, 501);
    EXPECT_EQ(CountColour(Screen(), kFuchsia, m), 36);
  }
  // The cursor stays diagonal while the corner is dragged, and goes back
  // to the cross once the pointer leaves the handles.
  Down(600, 500);
  Move(400, 300);
  EXPECT_EQ(area->cursor().shape(), Qt::SizeFDiagCursor);
  Up(400, 300);
  Move(200, 200);
  EXPECT_EQ(area->cursor().shape(), Qt::CrossCursor);
  EXPECT_EQ(ScreenAgainstWork(), 0) << "no marker left";
  // Away from the sheet's edges the marker is centred on the pointer.
  Move(400, 300);
  EXPECT_EQ(C().HandleMarker, Rect(395, 295, 405, 305));
  // Another tool takes the cursor back too.
  PressTool(ToolLine);
  EXPECT_EQ(area->cursor().shape(), Qt::CrossCursor);
}
