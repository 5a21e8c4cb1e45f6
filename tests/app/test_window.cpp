// The main window: its layout, start-up, the empty sheet, the previews, the
// sunken frames, grid snapping, the settings controls and saving.
#include "ExerciserFixture.h"

using namespace exerciser_test;

namespace {

// Positions are relative to the form. The layout test builds the right and bottom edges as left +
// width and top + height, so mainbtn must report Rect(16, 8, 821, 63).
struct Placement {
  const char* name;
  int left, top, width, height;
};

// The order of the rows is part of the check: the layout test walks them with a running index and
// compares row n with the form's component n. A control added to the form among these needs its
// row at the same position, or the rows after it fail.
const Placement kLayout[] = {
    {"mainbtn", 16, 8, 805, 55},        {"PaintBox1", 304, 80, 601, 501},
    {"Label7", 16, 72, 39, 13},         {"linebox", 16, 96, 169, 40},
    {"stretchgroup", 208, 72, 81, 65},  {"Label10", 16, 152, 49, 13},
    {"Label11", 72, 152, 30, 13},       {"brushbox", 16, 176, 40, 40},
    {"fillbox", 72, 176, 40, 40},       {"Label12", 128, 168, 42, 13},
    {"StaticText7", 128, 192, 49, 20},  {"fillstyleUD", 177, 192, 18, 20},
    {"fillpatgroup", 208, 152, 81, 65}, {"arr1check", 16, 232, 81, 17},
    {"arr2check", 16, 256, 73, 17},     {"Label8", 128, 232, 50, 13},
    {"StaticText1", 128, 248, 50, 20},  {"arrowstyleUD", 178, 248, 18, 20},
    {"Label9", 208, 232, 49, 13},       {"statictext2", 208, 248, 33, 20},
    {"radiusUD", 241, 248, 18, 20},     {"Label4", 16, 288, 43, 13},
    {"statictext3", 16, 304, 41, 25},   {"penlevelUD", 57, 304, 18, 25},
    {"Label2", 136, 288, 43, 13},       {"statictext4", 136, 304, 41, 25},
    {"penwidthUD", 177, 304, 18, 25},   {"Label3", 208, 288, 39, 13},
    {"statictext5", 208, 304, 33, 25},  {"penstyleUD", 241, 304, 18, 25},
    {"Label1", 16, 344, 41, 13},        {"kwo7ColorPicker1", 16, 368, 245, 65},
    {"Label6", 16, 440, 48, 13},        {"statictext6", 16, 456, 49, 25},
    {"brushlevelUD", 65, 456, 19, 25},  {"brushcheck", 96, 464, 65, 17},
    {"Label5", 16, 488, 49, 13},        {"kwo7ColorPicker2", 16, 512, 245, 65},
};

// Walks the component list until a name matches. The result is null when no component has the name
// and also when the one found is not a TControl, so callers check it before use.
TControl* Find(TForm1* form, const std::string& name) {
  for (int i = 0; i < form->ComponentCount(); ++i)
    if (form->Components(i)->Name == name) return dynamic_cast<TControl*>(form->Components(i));
  return nullptr;
}

}  // namespace

TEST_F(Exerciser, LaysOutEveryControlAtItsPlaceInCreationOrder) {
  EXPECT_EQ(Form->Caption(), "Corvex-Exerciser V2.0");
  EXPECT_EQ(Form->ClientWidth(), 922);
  EXPECT_EQ(Form->ClientHeight(), 597 + StatusLineHeight);  // the status line below
  EXPECT_TRUE(Form->KeyPreview);
  int index = 0;
  for (const Placement& p : kLayout) {
    SCOPED_TRACE(p.name);
    TControl* c = Find(Form, p.name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Form->Components(index++), c);  // the component list follows the layout
    EXPECT_EQ(c->BoundsRect(), Rect(p.left, p.top, p.left + p.width, p.top + p.height));
  }
}

TEST_F(Exerciser, ControlsStartWithTheirCaptionsRangesAndValues) {
  struct UpDownCase {
    TUpDown* upDown;
    TStaticText* text;
    int min, max, position;
  };
  // brushlevelUD is the one that starts at its maximum, so the settings test has to click it down.
  // penwidthUD starts at 1 because its range has no 0.
  const UpDownCase upDowns[] = {
      {Form->fillstyleUD, Form->StaticText7, 0, 15, 0},
      {Form->arrowstyleUD, Form->StaticText1, 0, 15, 0},
      {Form->radiusUD, Form->statictext2, 0, 20, 0},
      {Form->penlevelUD, Form->statictext3, 0, 3, 0},
      {Form->penwidthUD, Form->statictext4, 1, 32, 1},
      {Form->penstyleUD, Form->statictext5, 0, 19, 0},
      {Form->brushlevelUD, Form->statictext6, 0, 3, 3},
  };
  for (const auto& u : upDowns) {
    SCOPED_TRACE(u.upDown->Name);
    EXPECT_EQ(u.upDown->Min, u.min);
    EXPECT_EQ(u.upDown->Max, u.max);
    EXPECT_EQ(u.upDown->Position(), u.position);
    EXPECT_EQ(u.upDown->Associate(), u.text);
    EXPECT_EQ(u.text->Caption(), std::to_string(u.position));
    EXPECT_TRUE(u.text->Font.Bold);
    EXPECT_EQ(u.text->Font.Height, 13);
  }
  // Captions are compared character by character: the leading blank of " penlevel" counts, and so
  // do the three blanks of "8   pix" further down.
  const std::pair<TLabel*, const char*> labels[] = {
      {Form->Label7, "penstyle"},     {Form->Label10, "brushcolor"}, {Form->Label11, "fillstyle"},
      {Form->Label12, "fillpattern"}, {Form->Label8, "arrow style"}, {Form->Label9, "rect radius"},
      {Form->Label4, " penlevel"},    {Form->Label2, "penwidth"},    {Form->Label3, "penstyle"},
      {Form->Label1, "pencolor"},     {Form->Label6, "brushlevel"},  {Form->Label5, "brushcolor"},
  };
  for (const auto& [label, caption] : labels) EXPECT_EQ(label->Caption, caption);
  EXPECT_EQ(Form->arr1check->Caption(), "begin arrow");
  EXPECT_FALSE(Form->arr1check->Checked());
  EXPECT_EQ(Form->arr2check->Caption(), "end arrow");
  EXPECT_FALSE(Form->arr2check->Checked());
  EXPECT_EQ(Form->brushcheck->Caption(), "brush");
  EXPECT_TRUE(Form->brushcheck->Checked());
  EXPECT_TRUE(Form->brushcheck->Font.Bold);
  EXPECT_EQ(Form->stretchgroup->Caption(), "stretch mode");
  EXPECT_EQ(Form->stretchgroup->Items, (std::vector<std::string>{"full source", "full dest"}));
  EXPECT_EQ(Form->stretchgroup->ItemIndex(), 0);
  EXPECT_EQ(Form->fillpatgroup->Caption(), "fillsize");
  EXPECT_EQ(Form->fillpatgroup->Items, (std::vector<std::string>{"8   pix", "24 pix"}));
  EXPECT_EQ(Form->fillpatgroup->ItemIndex(), 0);
  for (Tkwo7ColorPicker* p : {Form->kwo7ColorPicker1, Form->kwo7ColorPicker2}) {
    EXPECT_EQ(p->direction(), Tcolorboxdir::cbHor);
    EXPECT_EQ(p->colordepth(), TcolorDepth::cb64);
    EXPECT_EQ(p->Csquare(), 15);
    EXPECT_EQ(p->border(), 2);
    EXPECT_EQ(p->borderlight(), 0xFFFFFF);
    EXPECT_EQ(p->borderdark(), 0);
  }
  // These values explain the size in kLayout: ten buttons of 75, nine gaps of 5 and a border of 5
  // on both sides give 750 + 45 + 10 = 805, and the height is 45 + 10 = 55.
  TKwoArrayBtn& bar = *Form->mainbtn;
  EXPECT_EQ(bar.Columns(), 10);
  EXPECT_EQ(bar.Rows(), 1);
  EXPECT_EQ(bar.BtnWidth(), 75);
  EXPECT_EQ(bar.BtnHeight(), 45);
  EXPECT_EQ(bar.BtnSpacing(), 5);
  EXPECT_EQ(bar.Border(), 5);
  EXPECT_EQ(bar.BtnEdge(), 1);
  EXPECT_EQ(bar.BtnShape(), TBtnShape::bs3D);
  // "bitmap|*.bmp" first, then every picture the loader reads.
  EXPECT_EQ(Form->OpenDialog1->Filter, "bitmap|*.bmp|all pictures|*.bmp;*.png;*.jpg;*.jpeg;*.gif");
  EXPECT_EQ(Form->OpenDialog1->DefaultExt, "bmp");
  EXPECT_EQ(Form->SaveDialog1->Filter, "Bitmap|*.bmp|PNG|*.png");
  EXPECT_EQ(Form->SaveDialog1->DefaultExt, "bmp");
}

// Compares in a chain: Work with the expected pattern, Display with Work, Screen with Display. The
// first comparison that fails tells at which surface the picture went wrong.
TEST_F(Exerciser, StartsWithThePaleYellowSheetAndItsGreyGridOnEverySurface) {
  EXPECT_EQ(C().CurrentTool, NoTool);
  // One pixel more than 600 x 500 each way, which makes room for the last grid lines at x = 600
  // and y = 500.
  EXPECT_EQ(C().FullRect, Rect(0, 0, 601, 501));
  EXPECT_EQ(C().ClipArea, C().FullRect);
  EXPECT_FALSE(C().ClipActive);
  // Asserted, because the loops below read pixels up to (600, 500) and need a surface of this
  // size.
  ASSERT_EQ(Work().Width(), 601);
  ASSERT_EQ(Work().Height(), 501);
  int wrong = 0;
  for (int y = 0; y < 501; ++y)
    for (int x = 0; x < 601; ++x)
      wrong += Pixel(Work(), x, y) != ((x % 20 == 0 || y % 20 == 0) ? kGrid : kSheet);
  EXPECT_EQ(wrong, 0) << "grid lines at x = 0, 20, ..., 600 and y = 0, 20, ..., 500";
  EXPECT_EQ(CountDifferences(Display(), Work()), 0);
  EXPECT_EQ(CountDifferences(Screen(), Display()), 0);
  for (int b = 0; b < 10; ++b) EXPECT_EQ(Form->mainbtn->GetBtnStatus(b), TBtnStatus::stFlat);
}

TEST_F(Exerciser, StartsWithABlackLineOfWidthOneAndAWhiteFillPreview) {
  TCorvex& line = *Form->LinePreview;
  ASSERT_EQ(line.Width(), 169);
  ASSERT_EQ(line.Height(), 40);
  // The black line from (20, 20) to (149, 20) on white, nothing else.
  EXPECT_EQ(CountColour(line, kBlack, Rect(20, 20, 150, 21)), 130);
  // The same count over the whole bitmap as over row 20 alone proves there is no black outside
  // that row. The white count then leaves no room for a third colour: 6760 - 130 = 6630.
  EXPECT_EQ(CountColour(line, kBlack), 130);
  EXPECT_EQ(CountColour(line, 0xFFFFFF), 169 * 40 - 130);
  EXPECT_EQ(CountColour(*Form->FillPreview, 0xFFFFFF), 40 * 40);
  EXPECT_EQ(CountDifferences(Form->linebox->ScreenImage(), line), 0);
  EXPECT_EQ(CountDifferences(Form->fillbox->ScreenImage(), *Form->FillPreview), 0);
  EXPECT_EQ(CountColour(Form->brushbox->ScreenImage(), 0xFFFFFF), 40 * 40);
}

TEST_F(Exerciser, SinksEachPaintBoxIntoTheFormWithTwoRings) {
  // Held by reference, so the reads after the repaint at the end of the test go through it too and
  // count on it showing the form's current picture.
  const TBitmap& face = Form->BackgroundImage();
  const uint32_t grey = 0xA0A0A0;
  for (TPaintBox* box : {Form->PaintBox1, Form->linebox, Form->brushbox, Form->fillbox}) {
    SCOPED_TRACE(box->Name);
    // The outer ring starts two pixels outside the box. PaintBox1 at (304, 80) with 601 x 501
    // gives l = 302, t = 78, r = 906 and b = 582. The box itself ends at x = 904, so 905 and 906
    // are its two ring columns on the right.
    const int l = box->Left() - 2, t = box->Top() - 2;
    const int r = box->Left() + box->Width() + 1, b = box->Top() + box->Height() + 1;
    // The middle of each side is sampled, away from the corners where black and grey meet.
    const int mx = (l + r) / 2, my = (t + b) / 2;
    // i = 0 is the outer ring and i = 1 the inner one, so i is added at the top and left and
    // subtracted at the bottom and right.
    for (int i = 0; i <= 1; ++i) {
      EXPECT_EQ(Pixel(face, mx, t + i), kBlack);  // top
      EXPECT_EQ(Pixel(face, l + i, my), kBlack);  // left
      EXPECT_EQ(Pixel(face, mx, b - i), grey);    // bottom
      EXPECT_EQ(Pixel(face, r - i, my), grey);    // right
    }
    EXPECT_EQ(Pixel(face, r + 1, my), TColorToPixelWord(clBtnFace));  // nothing outside the rings
    EXPECT_EQ(Pixel(face, l - 1, my), TColorToPixelWord(clBtnFace));
  }
  // A repaint of the form draws the frames again.
  Form->Canvas().Brush.Color = clBtnFace;
  // Wipes out the frames first. Without this the old pixels would satisfy the checks below even if
  // the repaint drew nothing.
  Form->Canvas().FillRect(Rect(0, 0, 922, 597));
  Form->Invalidate();
  Settle();
  // Both points lie on the outer ring of PaintBox1: y = 78 is its top row and x = 906 its right
  // column.
  EXPECT_EQ(Pixel(face, 500, 78), kBlack);
  EXPECT_EQ(Pixel(face, 906, 300), grey);
}

TEST_F(Exerciser, WritesEachToolCaptionCentredOnItsButton) {
  const TBitmap& bar = Form->mainbtn->ScreenImage();
  const uint32_t face = TColorToPixelWord(0xC0C0C0);
  for (int b = 0; b < 10; ++b) {
    SCOPED_TRACE(Captions[b]);
    const TRect r = Form->mainbtn->GetBtnRect(b);
    // Text pixels are not the face colour; they lie around the centre.
    const int inner = (r.Right - r.Left - 2) * (r.Bottom - r.Top - 2);
    // The rectangle leaves out the one-pixel bevel, so a 75 x 45 button has 73 x 43 = 3139 inner
    // pixels. Any pixel of text makes the count smaller.
    const int plainFace =
        CountColour(bar, face, Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1));
    EXPECT_LT(plainFace, inner);
    // Rows Top + 1 to Top + 11, 73 x 11 = 803 pixels, must be bare face colour. A caption set at
    // the top of the button would be caught here.
    EXPECT_EQ(CountColour(bar, face, Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Top + 12)),
              (r.Right - r.Left - 2) * 11);
  }
}

// --- Grid snapping ------------------------------------------------------------

TEST_F(Exerciser, SnapsPressesAndMovesToTheGridUnlessShiftIsHeld) {
  PressTool(ToolDot);
  Down(14, 15);
  EXPECT_EQ(C().MouseX, 10);
  EXPECT_EQ(C().MouseY, 20);
  Up(14, 15);
  Down(14, 15, Qt::ShiftModifier);
  EXPECT_EQ(C().MouseX, 14);
  EXPECT_EQ(C().MouseY, 15);
  // Shift counts for the event that carries it, not for the whole drag: the press above kept 14,
  // 15, while this move without Shift is rounded.
  Move(37, 44);
  EXPECT_EQ(C().MouseX, 40);
  EXPECT_EQ(C().MouseY, 40);
  // A release keeps the point of the last press or move.
  Up(123, 321);
  // Snapped, the release point would be 120, 320, so 40, 40 shows that it was not taken over. The
  // MouseAction check shows that the release was handled all the same.
  EXPECT_EQ(C().MouseX, 40);
  EXPECT_EQ(C().MouseY, 40);
  EXPECT_EQ(C().MouseAction, MouseRelease);
}

TEST(SnapToGrid, RoundsHalvesUpAndTruncatesNegativesTowardZero) {
  // The pairs agree with (n + 5) / 10 * 10 in integer arithmetic, where the division drops the
  // fraction: 15 gives 20 / 10 = 2 and so 20, -14 gives -9 / 10 = 0, and -15 gives -10 / 10 = -1
  // and so -10. Negative values therefore do not mirror positive ones.
  const std::pair<int, int> cases[] = {{4, 0},   {5, 10},    {14, 10},   {15, 20},  {600, 600},
                                       {-14, 0}, {-15, -10}, {-24, -10}, {-25, -20}};
  for (auto [in, out] : cases) EXPECT_EQ(SnapToGrid(in), out) << in;
}

// --- Settings controls --------------------------------------------------------

TEST_F(Exerciser, EachSettingsControlUpdatesItsSettingAndThePreviewsThatShowIt) {
  TToolController& c = C();
  // act works the control as a user would, and stored tells whether the controller took the value
  // over. A true flag demands that the preview changes, a false one that it stays the same pixel
  // for pixel.
  struct Step {
    const char* what;
    std::function<void()> act;
    std::function<bool()> stored;
    bool lineChanges, fillChanges;
  };
  // The steps share one form and build on each other, so a moved step needs new expected values.
  // CurArrowFlags shows it: end arrow sets 0x80, begin arrow adds 0x40 to make 0xC0, and four
  // clicks on the arrow style put 4 in the low bits for 0xC4. In the same way two clicks take the
  // pen width from 1 to 3.
  const Step steps[] = {
      {"pen colour", [&] { PickColour(Form->kwo7ColorPicker1, 5); },
       [&] { return c.CurPenColor == 0x007070; }, true, false},
      {"brush colour", [&] { PickColour(Form->kwo7ColorPicker2, 17); },
       [&] { return c.CurBrushColor == 0x700070; }, false, true},
      {"pen width", [&] { ClickUp(Form->penwidthUD, 2); }, [&] { return c.CurPenWidth == 3; }, true,
       false},
      {"pen style", [&] { ClickUp(Form->penstyleUD, 4); }, [&] { return c.CurPenStyle == 4; }, true,
       false},
      {"pen level", [&] { ClickUp(Form->penlevelUD); }, [&] { return c.CurPenLevel == 1; }, false,
       false},
      {"end arrow", [&] { ClickBox(Form->arr2check); }, [&] { return c.CurArrowFlags == 0x80; },
       true, false},
      {"begin arrow", [&] { ClickBox(Form->arr1check); }, [&] { return c.CurArrowFlags == 0xC0; },
       true, false},
      {"arrow style", [&] { ClickUp(Form->arrowstyleUD, 4); },
       [&] { return c.CurArrowFlags == 0xC4; }, true, false},
      {"brush off", [&] { ClickBox(Form->brushcheck); }, [&] { return !c.CurBrushOn; }, true,
       false},
      {"brush level", [&] { ClickDown(Form->brushlevelUD); }, [&] { return c.CurBrushLevel == 2; },
       false, false},
      {"radius", [&] { ClickUp(Form->radiusUD, 3); }, [&] { return c.CurRectRadius == 3; }, false,
       false},
      {"fill style", [&] { ClickUp(Form->fillstyleUD, 2); }, [&] { return c.CurFillStyle == 2; },
       false, true},
      {"fill size", [&] { ClickItem(Form->fillpatgroup, 1); }, [&] { return c.CurFillSize == 1; },
       false, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // The snapshots have to be taken before the action, so that each step is measured against the
    // state the step before it left.
    const auto line = Snapshot(*Form->LinePreview);
    const auto fill = Snapshot(*Form->FillPreview);
    s.act();
    EXPECT_TRUE(s.stored());
    // The comparison yields a bool that is matched with the flag, so an unwanted change fails just
    // as a missing one does.
    EXPECT_EQ(CountDifferences(*line, *Form->LinePreview) > 0, s.lineChanges);
    EXPECT_EQ(CountDifferences(*fill, *Form->FillPreview) > 0, s.fillChanges);
    // Checked even where no change is expected, so a box left showing an old preview is caught at
    // the step that caused it.
    EXPECT_EQ(CountDifferences(Form->linebox->ScreenImage(), *Form->LinePreview), 0);
    EXPECT_EQ(CountDifferences(Form->fillbox->ScreenImage(), *Form->FillPreview), 0);
  }
  // The up-downs show their positions; the swatch shows the brush colour.
  EXPECT_EQ(Form->statictext4->Caption(), "3");
  EXPECT_EQ(Form->StaticText1->Caption(), "4");
  EXPECT_EQ(Form->statictext6->Caption(), "2");
  EXPECT_EQ(CountColour(Form->brushbox->ScreenImage(), TColorToPixelWord(0x700070)), 40 * 40);
  // The fill preview keeps a white ring one pixel wide.
  EXPECT_EQ(CountColour(*Form->FillPreview, 0xFFFFFF, Rect(0, 0, 40, 1)), 40);
  // Spin buttons stop at their limits.
  ClickUp(Form->radiusUD, 30);
  // Thirty clicks from 3 would lead to 33. The position stops at the maximum of 20, and the
  // setting and the text must agree on it.
  EXPECT_EQ(c.CurRectRadius, 20);
  EXPECT_EQ(Form->statictext2->Caption(), "20");
}

TEST_F(Exerciser, TheStretchModeIsReadWhenThePictureToolRuns) {
  // Item 1 comes first because item 0 is the starting choice, and clicking that would prove
  // nothing.
  ClickItem(Form->stretchgroup, 1);
  EXPECT_EQ(Form->StretchModeItem(), 1);
  ClickItem(Form->stretchgroup, 0);
  EXPECT_EQ(Form->StretchModeItem(), 0);
}

// --- Saving with Ctrl+P ---------------------------------------------------------

TEST_F(Exerciser, CtrlPSavesTheWorkSurfaceWithoutOverlaysThroughTheSaveDialog) {
  // A drawing with a clip frame and a band on the display only.
  PressTool(ToolDot);
  Down(100, 100);
  Up(100, 100);
  PressTool(ToolClipRect);
  Drag(50, 50, 200, 150);
  PressTool(ToolLine);
  // Not released in this test, so the band is on the display when the key arrives, together with
  // the clip frame of the drag before.
  Down(60, 60);
  Move(180, 140);  // the band stays on the display while the key is pressed
  TempFolder folder;
  const std::string path = folder.File("drawing.bmp");
  // The answer has to be arranged before the key click, because the click is what opens the
  // dialog.
  AcceptNextDialogWith(path);
  QTest::keyClick(Form->Widget(), Qt::Key_P, Qt::ControlModifier);
  Settle();
  ASSERT_TRUE(std::filesystem::exists(path));
  const std::vector<char> file = ReadFile(path);
  // The two headers of a bitmap take 14 + 40 = 54 bytes and the pixels 601 x 501 x 4 = 1204404,
  // together 1204458. A row of 2404 bytes is a multiple of 4 already, so there is no padding to
  // add.
  ASSERT_EQ(file.size(), 54u + 601u * 501u * 4u);
  // Bottom-up rows of 32-bit pixels: the store as it is.
  int wrong = 0;
  for (int y = 0; y < 501; ++y) {
    // The last row of the drawing comes first in the file: y = 500 is at offset 54, and y = 0 at
    // 54 + 500 x 2404 = 1202054.
    const char* row = file.data() + 54 + size_t(500 - y) * 601 * 4;
    wrong += std::memcmp(row, Work().ScanLine(y), 601 * 4) != 0;
  }
  EXPECT_EQ(wrong, 0);
  // Gives the row comparison its meaning: fuchsia is on the display at this moment but not on the
  // work surface, so a file equal to the work surface holds none of it.
  EXPECT_EQ(CountColour(Work(), kFuchsia), 0);
  EXPECT_GT(CountColour(Display(), kFuchsia), 0);
  EXPECT_TRUE(Reports.empty());
}

TEST_F(Exerciser, EachDialogSaysWhatItDoesAndListsItsFiles) {
  struct Case {
    const char* what;
    std::function<void()> open;
    const char* title;
    QStringList filters;  // the first one shown first
  };
  // Returns an action for the table instead of pressing the key at once. The inner lambda copies
  // k, since the parameter is gone by the time the action runs.
  const auto key = [this](Qt::Key k) {
    return [this, k] { QTest::keyClick(Form->Widget(), k, Qt::ControlModifier); };
  };
  // The filters appear here in Qt's notation: "bitmap|*.bmp" from the form becomes "bitmap
  // (*.bmp)", and the semicolons between patterns become blanks.
  const Case cases[] = {
      {"Ctrl+P", key(Qt::Key_P), "Save drawing", {"Bitmap (*.bmp)", "PNG (*.png)"}},
      {"Ctrl+S", key(Qt::Key_S), "Save session script", {"Session script (*.cvx)"}},
      {"picture",
       [this] { PressTool(ToolPicture); },
       "Open picture",
       {"bitmap (*.bmp)", "all pictures (*.bmp *.png *.jpg *.jpeg *.gif)"}},
  };
  for (const Case& c : cases) {
    QString title, shown;
    QStringList filters;
    // Copies what is needed into the locals while the dialog exists and then rejects it, so that
    // no file is chosen and the next case can open its own.
    OnNextDialog([&](QFileDialog* d) {
      title = d->windowTitle();
      filters = d->nameFilters();
      shown = d->selectedNameFilter();
      d->reject();
    });
    c.open();
    Settle();
    EXPECT_FALSE(StillWaitingForDialog()) << c.what << " opened no dialog";
    EXPECT_EQ(title.toStdString(), c.title) << c.what;
    EXPECT_EQ(filters, c.filters) << c.what;
    EXPECT_EQ(shown, c.filters.first()) << c.what;
  }
  EXPECT_TRUE(Reports.empty());
}

TEST_F(Exerciser, CtrlPWithoutAnExtensionSavesInTheFormatOfTheChosenFilter) {
  struct Case {
    const char* filter;
    const char* typed;
    const char* file;
    std::string magic;
  };
  // The first bytes show the real format whatever the file is called. The hex escape ends before
  // the P, which is no hex digit, so that string has four characters.
  const Case cases[] = {
      {"Bitmap (*.bmp)", "drawing", "drawing.bmp", "BM"},
      {"PNG (*.png)", "drawing", "drawing.png", "\x89PNG"},
      {"PNG (*.png)", "typed.bmp", "typed.bmp", "BM"},  // a typed extension decides
  };
  PressTool(ToolDot);
  Down(100, 100);
  Up(100, 100);
  for (const Case& c : cases) {
    // A new folder for each case lets the count of one entry below prove that no second file, such
    // as a plain "drawing", was written beside the expected one.
    TempFolder folder;
    const QString typed = QString::fromStdString(folder.File(c.typed));
    OnNextDialog([&](QFileDialog* d) {
      d->selectNameFilter(QString::fromLatin1(c.filter));
      // Finds the name field by the object name it has in Qt's own file dialog. A dialog supplied
      // by the platform has no such child.
      d->findChild<QLineEdit*>("fileNameEdit")->setText(typed);
      // accept is protected in QFileDialog but public in QDialog, hence the cast. The call is
      // virtual, so QFileDialog's version still runs.
      static_cast<QDialog*>(d)->accept();
    });
    QTest::keyClick(Form->Widget(), Qt::Key_P, Qt::ControlModifier);
    Settle();
    const std::vector<char> file = ReadFile(folder.File(c.file));
    // Asserted, because the next line reads this many bytes from the start of the file.
    ASSERT_GE(file.size(), c.magic.size()) << c.filter << " " << c.typed;
    EXPECT_EQ(std::string(file.begin(), file.begin() + std::ptrdiff_t(c.magic.size())), c.magic);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path),
                            std::filesystem::directory_iterator()),
              1);
  }
  EXPECT_TRUE(Reports.empty());
}

TEST_F(Exerciser, CtrlShiftPAndPAloneOpenNoDialog) {
  for (Qt::KeyboardModifiers mods :
       {Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier),
        Qt::KeyboardModifiers(Qt::NoModifier),
        Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)}) {
    // The watcher is set before the key press and must still be waiting afterwards, which shows
    // that no dialog came up.
    CancelNextDialog();
    QTest::keyClick(Form->Widget(), Qt::Key_P, mods);
    Settle();
    EXPECT_TRUE(StillWaitingForDialog()) << "a dialog opened for modifiers " << int(mods);
  }
  // The same watcher sees the dialog of Ctrl+P.
  CancelNextDialog();
  // Without this press the test would pass even if the watcher could see no dialog at all.
  QTest::keyClick(Form->Widget(), Qt::Key_P, Qt::ControlModifier);
  Settle();
  EXPECT_FALSE(StillWaitingForDialog());
}

TEST_F(Exerciser, ACancelledSaveWritesNothing) {
  TempFolder folder;
  CancelNextDialog();
  QTest::keyClick(Form->Widget(), Qt::Key_P, Qt::ControlModifier);
  Settle();
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path));
  // A cancel is not a failure, so it must not be reported as one.
  EXPECT_TRUE(Reports.empty());
}

TEST_F(Exerciser, AFailedSaveIsReportedWithTheFileNameAndLosesNothing) {
  TempFolder folder;
  // The subfolder is not created, so the file cannot be opened for writing and the save is bound
  // to fail.
  const std::string path = folder.File("missing-folder/drawing.bmp");
  PressTool(ToolDot);
  Down(100, 100);
  Up(100, 100);
  const auto before = Snapshot(Work());
  AcceptNextDialogWith(path);
  QTest::keyClick(Form->Widget(), Qt::Key_P, Qt::ControlModifier);
  Settle();
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_NE(Reports[0].find(path), std::string::npos) << Reports[0];
  EXPECT_EQ(CountDifferences(*before, Work()), 0);
  // The program goes on: the next dot is drawn.
  Down(200, 200);
  // Compared with the snapshot at the same point, so it does not matter that (200, 200) lies on a
  // grid line and not on the plain sheet.
  EXPECT_NE(Pixel(Work(), 200, 200), Pixel(*before, 200, 200));
}

// --- Repaints -------------------------------------------------------------------

TEST_F(Exerciser, ARepaintShowsTheDisplaySurfaceWithItsBand) {
  PressTool(ToolLine);
  Down(100, 100);
  Move(300, 200);
  Form->PaintBox1->Canvas().Brush.Color = clBlack;
  // Paints over the box's own canvas and leaves Display alone, so the repaint has a source to
  // restore the picture from.
  Form->PaintBox1->Canvas().FillRect(Rect(0, 0, 601, 501));  // as if covered
  Form->PaintBox1->Invalidate();
  Settle();
  EXPECT_EQ(CountDifferences(Screen(), Display()), 0);
  // Guards the comparison above: since Display and Work differ, a repaint taken from Work could
  // not have matched.
  EXPECT_GT(CountDifferences(Display(), Work()), 0);  // the band
}
