// Undo, redo and the session script of the exerciser: undo after every
// kind of change gives back the exact earlier work surface, a gesture in
// progress is no step, the history stays within its bound, the script
// follows undo and redo into the record file and the saved script, and a
// seeded session of real events replays headless word for word.
#include <random>

#include "ExerciserFixture.h"
#include "script/Script.h"

namespace exerciser_test {
namespace {

// The three helpers send real key events to the form's widget, so undo and redo are tested through
// the form's own key handling and not by a call into the session.
void Undo(TForm1* f) { QTest::keyClick(f->Widget(), Qt::Key_Z, Qt::ControlModifier); }
void RedoShiftZ(TForm1* f) {
  QTest::keyClick(f->Widget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
}
void RedoY(TForm1* f) { QTest::keyClick(f->Widget(), Qt::Key_Y, Qt::ControlModifier); }

// The script of the session, replayed headless on a new empty sheet.
std::unique_ptr<TCorvex> ReplayedHeadless(const std::string& text) {
  auto s = std::make_unique<TCorvex>();
  // The size has to equal that of the form's work surface, since the result is compared with
  // Work() pixel by pixel.
  s->SetWidth(601);
  s->SetHeight(501);
  script::DrawEmptySheet(*s);
  script::TReplayOptions o;
  o.LoadPicture = [](TBitmap& b, const std::string& f) { b.LoadFromFile(f); };
  script::Replay(script::ReadScript(text), *s, o);
  return s;
}

// Each test starts with one step in the history, the line from SetUp, and with a picture of 40 by
// 30 pixels in the folder. The step counts in the tests build on that. C().Session is the session
// object under test, not this class.
class Session : public Exerciser {
 protected:
  // A line is drawn first, so that every undo has something to keep.
  void SetUp() override {
    Exerciser::SetUp();
    WriteTestPicture(folder.File("pic.bmp"), 40, 30);
    PressTool(ToolLine);
    Drag(10, 480, 590, 30);
  }
  // The answer to the dialog is set before the press, because the press itself opens the dialog.
  void LoadPicture() {
    AcceptNextDialogWith(folder.File("pic.bmp"));
    PressTool(ToolPicture);
  }
  TempFolder folder;
};

TEST_F(Session, UndoGivesBackTheExactEarlierSurfaceAfterEveryKindOfChangeAndRedoTheChange) {
  // Only act is measured. Whatever prepare draws or adds to the history falls before the first
  // snapshot and the first step count, as with the polygon button that the point drag needs
  // pressed beforehand.
  struct Change {
    const char* name;
    std::function<void()> prepare, act;
  };
  const auto none = [] {};
  const Change changes[] = {
      {"dot",
       [this] {
         PressTool(ToolDot);
         ClickUp(Form->penwidthUD, 6);
       },
       [this] {
         Down(200, 200);
         Up(200, 200);
       }},
      {"line", none, [this] { Drag(20, 20, 300, 200); }},
      {"ellipse",
       [this] {
         PressTool(ToolEllipse);
         PickColour(Form->kwo7ColorPicker2, 9);
       },
       [this] { Drag(100, 100, 400, 300); }},
      {"rectangle",
       [this] {
         PressTool(ToolRectangle);
         ClickUp(Form->radiusUD, 20);
       },
       [this] { Drag(50, 60, 350, 260); }},
      {"arc",
       [this] {
         PressTool(ToolArc);
         ClickBox(Form->arr2check);
       },
       [this] {
         // The first drag sets the box. The two moves with the button up turn the guide, the press
         // at (400, 200) fixes the start, and the last move gives the end. Two presses and two
         // releases still have to make one step.
         Drag(100, 100, 400, 300);
         Move(400, 150);
         Move(400, 200);
         Down(400, 200);
         Move(200, 100);
         Up(200, 100);
       }},
      {"flood fill",
       [this] {
         PressTool(ToolFloodFill);
         ClickUp(Form->fillstyleUD, 7);
       },
       [this] {
         Down(300, 300);
         Up(300, 300);
       }},
      {"clear", none, [this] { PressTool(ToolClear); }},
      {"polygon button", none, [this] { PressTool(ToolPolygon); }},
      {"polygon point drag", [this] { PressTool(ToolPolygon); },
       [this] {
         Move(100, 150);
         Down(100, 150);
         Move(130, 180);
         Move(160, 120);
         Up(160, 120);
         // The pointer leaves the dragged point, so that no hover marker is left on the screen
         // when it is compared with the work surface, which holds no markers.
         Move(590, 490);
       }},
      {"picture", none, [this] { LoadPicture(); }},
      {"picture corner drag", [this] { LoadPicture(); },
       [this] {
         Move(0, 0);
         Down(0, 0);
         Move(100, 80);
         Move(200, 150);
         Up(200, 150);
         Move(400, 300);
       }},
  };
  // The cases share one surface and one history. Each ends with its change redone, so the next one
  // starts on top of it and the headless replay has to rebuild the whole session so far, not just
  // the last change.
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    change.prepare();
    Settle();
    const auto before = Snapshot(Work());
    const size_t steps = C().Session.UndoSteps(), lines = C().Session.Lines().size();
    change.act();
    Settle();
    const auto after = Snapshot(Work());
    // A change that altered no pixel would let the comparison after undo pass without proving a
    // thing, so the case stops here.
    ASSERT_GT(CountDifferences(*before, *after), 0);
    // However many mouse events the change took, it has to be one step. The script only has to
    // grow, since one step may bring several lines.
    EXPECT_EQ(C().Session.UndoSteps(), steps + 1);
    EXPECT_GT(C().Session.Lines().size(), lines);

    Undo(Form);
    Settle();
    EXPECT_EQ(CountDifferences(Work(), *before), 0);
    EXPECT_EQ(CountDifferences(Screen(), Work()), 0) << "the screen shows what undo left";
    EXPECT_EQ(C().Session.Lines().size(), lines);
    RedoShiftZ(Form);
    Settle();
    EXPECT_EQ(CountDifferences(Work(), *after), 0);
    // The change is undone a second time to give the other redo key something to redo.
    Undo(Form);
    RedoY(Form);
    Settle();
    EXPECT_EQ(CountDifferences(Work(), *after), 0);
    EXPECT_EQ(CountDifferences(*ReplayedHeadless(C().Session.ScriptText()), Work()), 0);
  }
  EXPECT_TRUE(Reports.empty()) << Reports.front();
}

TEST_F(Session, CtrlZDuringADragDoesNothingAndTheClipToolIsNoStep) {
  // The surface as SetUp left it is what the last undo of this test has to bring back.
  const auto withLine = Snapshot(Work());
  // A clip rectangle changes no pixel of the drawing.
  PressTool(ToolClipRect);
  Drag(50, 50, 400, 300);
  // The one step is the line from SetUp, so the clip drag has added none.
  EXPECT_EQ(C().Session.UndoSteps(), 1u);
  // A polygon point drag wipes the drawing at its first move.
  PressTool(ToolPolygon);
  const auto withPolygon = Snapshot(Work());
  Move(100, 150);
  Down(100, 150);
  Move(140, 170);
  const auto dragged = Snapshot(Work());
  // The button is still down, so this undo must leave the half-finished drag alone. After the
  // release the same key takes back the whole drag, and one more press takes back the polygon
  // button: the drag and the button are separate steps.
  Undo(Form);
  Settle();
  EXPECT_EQ(CountDifferences(Work(), *dragged), 0);
  Up(140, 170);
  Undo(Form);
  EXPECT_EQ(CountDifferences(Work(), *withPolygon), 0);
  Undo(Form);
  EXPECT_EQ(CountDifferences(Work(), *withLine), 0);
  // Ctrl+P saves what undo left.
  AcceptNextDialogWith(folder.File("saved.bmp"));
  QTest::keyClick(Form->Widget(), Qt::Key_P, Qt::ControlModifier);
  TBitmap saved;
  saved.LoadFromFile(folder.File("saved.bmp"));
  EXPECT_EQ(CountDifferences(saved, Work()), 0);
}

TEST_F(Session, TheRecordFileFollowsEveryStepUndoAndRedo) {
  const std::string record = folder.File("session.cvx");
  C().Session.StartRecording(record);
  // The file is read anew at each call, so the checks see what has reached the disk while the
  // recording is still open.
  const auto file = [&] {
    const auto b = ReadFile(record);
    return std::string(b.begin(), b.end());
  };
  EXPECT_EQ(file(), C().Session.ScriptText());
  // Recording began after the line was drawn, yet the file holds it: the start writes the script
  // so far and not only what follows.
  EXPECT_EQ(file(), "corvex-script 1\nline 10 480 590 30\n");
  PressTool(ToolEllipse);
  Down(100, 100);
  Move(300, 200);
  EXPECT_EQ(file(), "corvex-script 1\nline 10 480 590 30\n") << "nothing before the release";
  Up(300, 200);
  EXPECT_EQ(file(), "corvex-script 1\nline 10 480 590 30\nellipse 100 100 300 200\n");
  Undo(Form);
  // Undo takes the line out of the file again, so appending alone could not keep the record right.
  EXPECT_EQ(file(), "corvex-script 1\nline 10 480 590 30\n");
  RedoY(Form);
  EXPECT_EQ(file(), C().Session.ScriptText());
  EXPECT_EQ(CountDifferences(*ReplayedHeadless(file()), Work()), 0);

  // Ctrl+S saves the same script through the dialog.
  AcceptNextDialogWith(folder.File("saved.cvx"));
  QTest::keyClick(Form->Widget(), Qt::Key_S, Qt::ControlModifier);
  const auto saved = ReadFile(folder.File("saved.cvx"));
  EXPECT_EQ(std::string(saved.begin(), saved.end()), file());
  // A folder is no record file.
  EXPECT_THROW(C().Session.StartRecording(folder.Path.string()), EFileError);
}

TEST_F(Session, AReplayedScriptIsDrawnAsTheSessionsFirstStepsAndABadOneDrawsNothing) {
  const std::string good = folder.File("good.cvx");
  // The unnamed stream is destroyed at the end of the statement, which closes the file before the
  // replay reads it. The picture line carries the hash of the file it names.
  std::ofstream(good) << "corvex-script 1\nellipse 50 50 250 200 brush=#00FF00\n"
                      << "picture 300 50 500 200 file=\"pic.bmp\" sha256="
                      << script::FileSha256(folder.File("pic.bmp"))
                      << "\nfloodfill 100 100 brush=#FF0000 fillstyle=3\n";
  PressTool(ToolClear);
  Undo(Form);
  Undo(Form);  // back to the empty sheet, with two steps to redo
  Form->ReplayFile(good);
  Settle();
  // Three script lines make three steps, so they can be undone one by one. The two undone steps
  // are no longer there to redo, just as after a change made by hand.
  EXPECT_EQ(C().Session.UndoSteps(), 3u);
  EXPECT_EQ(C().Session.RedoSteps(), 0u);
  EXPECT_EQ(CountDifferences(*ReplayedHeadless(C().Session.ScriptText()), Work()), 0);
  EXPECT_EQ(CountDifferences(Screen(), Work()), 0);
  EXPECT_EQ(C().Session.Lines().size(), 3u);

  const auto drawn = Snapshot(Work());
  const std::string bad = folder.File("bad.cvx");
  // The first line is valid and the second has an unknown word. If lines were drawn as they were
  // read, the valid one would be on the surface before the error showed.
  std::ofstream(bad) << "corvex-script 1\nline 1 1 100 100\nelipse 1 1 9 9\n";
  EXPECT_THROW(Form->ReplayFile(bad), script::EScriptError);
  // Opening the stream again empties the file first. This time the words are known, but one
  // coordinate is 90000.
  std::ofstream(bad) << "corvex-script 1\nline 1 1 100 100\nline 0 0 90000 0\n";
  EXPECT_THROW(Form->ReplayFile(bad), script::EScriptError);
  EXPECT_EQ(CountDifferences(Work(), *drawn), 0);
  EXPECT_EQ(C().Session.UndoSteps(), 3u);
}

// Each replayed call is a step that undo takes back exactly, whatever the
// call: shapes, fills, pictures, clips and calls that raised part-way.
TEST_F(Session, EveryReplayedCallIsAStepThatUndoTakesBackExactly) {
  std::mt19937 g(17);
  const auto u = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  const auto p = [&] { return std::to_string(u(-40, 640)) + " " + std::to_string(u(-40, 540)); };
  std::vector<std::string> lines;
  for (int i = 0; i < 60; ++i) {
    const std::string clip = u(0, 2) ? ""
                                     : " clip=" + std::to_string(u(0, 300)) + "," +
                                           std::to_string(u(0, 250)) + ",450,400";
    const std::string pen = " penwidth=" + std::to_string(u(1, 32)) + " pen=#" +
                            std::to_string(u(100000, 999999)) + clip;
    switch (u(0, 8)) {
      case 0: lines.push_back("dot " + p() + pen); break;
      case 1:
        lines.push_back("line " + p() + " " + p() + pen + " arrows=" + std::to_string(u(0, 255)));
        break;
      case 2: lines.push_back("ellipse " + p() + " " + p() + pen + " brushlevel=1"); break;
      case 3: lines.push_back("arc " + p() + " " + p() + " " + p() + " " + p() + pen); break;
      case 4:
        lines.push_back("rectangle " + p() + " " + p() + pen +
                        " radius=" + std::to_string(u(0, 40)));
        break;
      case 5:
        lines.push_back("floodfill " + p() +
                        " brush=#00FF00 fillstyle=" + std::to_string(u(0, 15)) + clip);
        break;
      case 6:
        lines.push_back("polygon " + std::to_string(u(0, 600)) + ",9 300," +
                        std::to_string(u(0, 500)) + " 9,400" + pen);
        break;
      case 7:
        lines.push_back("picture " + p() + " " + std::to_string(u(0, 100)) + " " +
                        std::to_string(u(0, 100)) + " src=0,0,30,20 stretch=1");
        break;
      default:
        lines.push_back("line 5 " + std::to_string(u(0, 500)) +
                        " 40000 7 penwidth=9 raises=\"Range check error\"");
        break;
    }
  }
  std::string text = "corvex-script 1\n";
  for (const std::string& line : lines) text += line + "\n";
  const std::string name = folder.File("seeded.cvx");
  std::ofstream(name) << text;
  PressTool(ToolClear);
  const size_t before = C().Session.UndoSteps();
  ASSERT_TRUE(Form->ReplayFile(name));
  ASSERT_EQ(C().Session.UndoSteps(), before + lines.size());
  for (size_t k = lines.size(); k > 0; --k) {
    std::string prefix = "corvex-script 1\n";
    for (size_t i = 0; i < k; ++i) prefix += lines[i] + "\n";
    ASSERT_EQ(CountDifferences(Work(), *ReplayedHeadless(prefix)), 0) << "after line " << k;
    Undo(Form);
  }
  EXPECT_EQ(CountDifferences(Work(), *ReplayedHeadless("corvex-script 1\n")), 0);
}

// A replay, drawn once on the work surface, reads each picture file once:
// the file may go once it has been read. Progress counts every call.
TEST_F(Session, AReplayReadsEachPictureFileOnceAndReportsItsProgress) {
  const std::string pictures = folder.File("pictures.cvx");
  {
    std::ofstream out(pictures);
    out << "corvex-script 1\n";
    for (int i = 0; i < 3; ++i)
      out << "picture " << i * 100 << " 50 " << i * 100 + 90
          << " 200 file=\"pic.bmp\" sha256=" << script::FileSha256(folder.File("pic.bmp")) << "\n";
  }
  std::vector<std::pair<size_t, size_t>> reports;
  Form->ReplayFile(pictures, [&](size_t done, size_t total) {
    reports.emplace_back(done, total);
    std::filesystem::remove(folder.File("pic.bmp"));
  });
  Settle();
  EXPECT_EQ(C().Session.UndoSteps(), 4u);  // the line drawn first, and the three pictures
  ASSERT_EQ(reports.size(), 3u);
  for (size_t i = 0; i < reports.size(); ++i)
    EXPECT_EQ(reports[i], std::make_pair(i + 1, size_t(3)));
  EXPECT_NE(Work().GetPixel(245, 120), ColorToPixel(script::SheetColor));
}

// --- The tool state a step keeps -----------------------------------------------------

// The last line of the session's script, or "".
std::string LastLine(const TSession& s) { return s.Lines().empty() ? "" : s.Lines().back(); }

TEST_F(Session, UndoOfACornerDragBringsBackThePicturesRectangleAndItsHandles) {
  WriteTestPicture(folder.File("sheet.bmp"), 601, 501);
  AcceptNextDialogWith(folder.File("sheet.bmp"));
  PressTool(ToolPicture);
  const auto loaded = Snapshot(Work());
  Move(600, 500);
  Down(600, 500);
  Move(300, 300);
  Up(300, 300);
  ASSERT_EQ(C().ClipArea, Rect(0, 0, 300, 300));
  Undo(Form);
  Settle();
  EXPECT_EQ(CountDifferences(Work(), *loaded), 0);
  EXPECT_EQ(C().ClipArea, C().FullRect);
  EXPECT_FALSE(C().ClipActive);
  Move(300, 300);
  EXPECT_EQ(C().HandleCode, 0) << "no handle where the undone drag left the corner";
  Move(600, 500);
  EXPECT_EQ(C().HandleCode, 4);
  // A new drag starts from the picture as the screen shows it.
  Down(600, 500);
  Move(500, 400);
  Up(500, 400);
  EXPECT_EQ(LastLine(C().Session).rfind("picture 0 0 500 400 ", 0), 0u) << LastLine(C().Session);
  EXPECT_EQ(CountDifferences(*ReplayedHeadless(C().Session.ScriptText()), Work()), 0);
  // Redo of the undone drag is gone with the new step; undo and redo of
  // the new one move the rectangle with the pixels.
  Undo(Form);
  EXPECT_EQ(C().ClipArea, C().FullRect);
  RedoY(Form);
  EXPECT_EQ(C().ClipArea, Rect(0, 0, 500, 400));
  EXPECT_TRUE(Reports.empty()) << Reports.front();
}

TEST_F(Session, UndoOfAPolygonPointDragBringsBackThePointAndItsMarker) {
  PressTool(ToolClear);
  PressTool(ToolPolygon);
  const auto polygon = Snapshot(Work());
  Move(250, 50);
  Down(250, 50);
  Move(250, 10);
  Up(250, 10);
  Move(590, 490);
  ASSERT_EQ(C().PolyPoints[4], Point(250, 10));
  Undo(Form);
  RedoY(Form);
  EXPECT_EQ(C().PolyPoints[4], Point(250, 10)) << "redo moves the point again";
  Undo(Form);
  Settle();
  EXPECT_EQ(C().PolyPoints[4], Point(250, 50));
  EXPECT_EQ(CountDifferences(Screen(), Work()), 0);
  Move(250, 10);
  EXPECT_FALSE(C().PolyHover) << "no point where the undone drag left it";
  Move(250, 50);
  EXPECT_TRUE(C().PolyHover);
  EXPECT_EQ(C().PolyIndex, 4);
  // "clear" and "polygon" draw the polygon as it stands after the undo.
  PressTool(ToolClear);
  PressTool(ToolPolygon);
  EXPECT_EQ(CountDifferences(Work(), *polygon), 0);
  // Undo and redo of steps that moved no point leave the points alone.
  Undo(Form);
  Undo(Form);
  RedoY(Form);
  RedoY(Form);
  EXPECT_EQ(CountDifferences(Work(), *polygon), 0);
  EXPECT_EQ(C().PolyPoints[4], Point(250, 50));
  EXPECT_EQ(CountDifferences(*ReplayedHeadless(C().Session.ScriptText()), Work()), 0);
}

TEST_F(Session, UndoOfALoadBringsBackTheEarlierPictureAndOnlyWhatTheStepChanged) {
  WriteTestPicture(folder.File("big.bmp"), 60, 40);
  LoadPicture();  // pic.bmp, 40 x 30
  const std::shared_ptr<TCorvex> first = C().Picture;
  AcceptNextDialogWith(folder.File("big.bmp"));
  PressTool(ToolDot);
  PressTool(ToolPicture);
  ASSERT_EQ(C().Picture->Width(), 60);
  // A clip rectangle set after the load is no part of it: undo keeps it.
  PressTool(ToolClipRect);
  Drag(100, 100, 400, 300);
  PressTool(ToolDot);
  Down(200, 200);
  Up(200, 200);
  Undo(Form);
  EXPECT_TRUE(C().ClipActive);
  EXPECT_EQ(C().ClipArea, Rect(100, 100, 400, 300));
  EXPECT_EQ(C().Picture->Width(), 60);
  Undo(Form);  // the second load
  EXPECT_EQ(C().Picture, first);
  EXPECT_EQ(C().ClipActive, true) << "the load did not change the clip";
  // The "picture" button frees the picture (no step); undo of the first
  // load goes back to no picture, redo brings both loads back.
  CancelNextDialog();
  PressTool(ToolPicture);
  EXPECT_EQ(C().Picture, nullptr);
  Undo(Form);
  EXPECT_EQ(C().Session.UndoSteps(), 1u);
  EXPECT_EQ(C().Picture, nullptr);
  RedoY(Form);
  EXPECT_EQ(C().Picture, first);
  RedoY(Form);
  EXPECT_EQ(C().Picture->Width(), 60);
  EXPECT_EQ(CountDifferences(*ReplayedHeadless(C().Session.ScriptText()), Work()), 0);
}

TEST_F(Session, UndoOfClearBringsBackTheClipItRemoved) {
  PressTool(ToolClipRect);
  Drag(50, 60, 300, 200);
  PressTool(ToolClear);
  ASSERT_FALSE(C().ClipActive);
  Undo(Form);
  Settle();
  EXPECT_TRUE(C().ClipActive);
  EXPECT_EQ(C().ClipArea, Rect(50, 60, 300, 200));
  EXPECT_EQ(Pixel(Screen(), 50, 100), kFuchsia) << "the frame is shown again";
  RedoY(Form);
  Settle();
  EXPECT_FALSE(C().ClipActive);
  EXPECT_EQ(CountDifferences(Screen(), Work()), 0) << "and goes again";
}

// --- Undo while an arc waits -------------------------------------------------------------

TEST_F(Session, CtrlZWhileAnArcWaitsEndsTheArcAndTheNextCtrlZUndoes) {
  const auto withLine = Snapshot(Work());
  PressTool(ToolArc);
  Drag(100, 100, 400, 300);
  Move(400, 150);
  Move(400, 200);  // the guide shows
  ASSERT_GT(CountDifferences(Screen(), Work()), 0);
  Undo(Form);
  Settle();
  EXPECT_EQ(CountDifferences(Work(), *withLine), 0) << "the line stays";
  EXPECT_EQ(C().Session.UndoSteps(), 1u);
  EXPECT_EQ(CountDifferences(Screen(), Work()), 0) << "the guide is gone";
  EXPECT_EQ(C().ToolState, ArcIdle);
  // The arc does not go on: a press and drag now starts a new box.
  Move(200, 200);
  Down(200, 200);
  Up(200, 200);
  EXPECT_EQ(CountDifferences(Work(), *withLine), 0);
  EXPECT_EQ(C().Session.UndoSteps(), 1u);
  Undo(Form);  // the arc's press left it waiting for its box: ended again
  Undo(Form);
  EXPECT_EQ(C().Session.UndoSteps(), 0u);
  EXPECT_GT(CountDifferences(Work(), *withLine), 0) << "the line is undone";
  // Redo likewise ends a waiting arc first.
  Drag(100, 100, 400, 300);
  RedoY(Form);
  EXPECT_EQ(C().Session.UndoSteps(), 0u);
  RedoY(Form);
  EXPECT_EQ(CountDifferences(Work(), *withLine), 0);
}

// --- A seeded session of real events ----------------------------------------------

class SeededSession : public Session {
 protected:
  // Both bounds can come up. The standard leaves the algorithm of the distribution open, so one
  // seed may give other gestures with another library. The test therefore compares the session
  // with its own record and not with fixed results.
  int U(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  // Points reach up to 30 pixels outside the area of 601 by 501, so gestures also start beyond its
  // edges.
  QPoint Area() { return QPoint(U(-30, 630), U(-30, 530)); }
  void Gesture() {
    // Out of a hundred picks, 12 press a tool, 18 change a setting, 6 undo or redo, and the other
    // 64 are mouse gestures.
    const int pick = U(0, 99);
    if (pick < 12) {
      static const int kTools[] = {ToolClear,   ToolClipRect, ToolDot,       ToolLine,
                                   ToolEllipse, ToolArc,      ToolRectangle, ToolFloodFill,
                                   ToolPolygon, ToolPicture};
      const int tool = kTools[U(0, 9) == 0 ? 0 : U(1, 9)];
      if (tool == ToolPicture) {
        // One dialog in five is cancelled. Of the others, half name pic.bmp, a quarter wide.bmp,
        // and a quarter a file that is no bitmap, so failed loads are part of the session too.
        static const char* const kFiles[] = {"pic.bmp", "pic.bmp", "wide.bmp", "garbage.bmp"};
        if (U(0, 4) == 0)
          CancelNextDialog();
        else
          AcceptNextDialogWith(folder.File(kFiles[U(0, 3)]));
      }
      PressTool(tool);
    } else if (pick < 30) {
      switch (U(0, 8)) {
        case 0: ClickUp(Form->penwidthUD, U(1, 6)); break;
        case 1: ClickDown(Form->penwidthUD, U(1, 6)); break;
        case 2: ClickUp(Form->penstyleUD, U(1, 5)); break;
        case 3: ClickUp(Form->penlevelUD); break;
        case 4: ClickDown(Form->brushlevelUD); break;
        case 5: ClickUp(Form->fillstyleUD, U(1, 4)); break;
        case 6:
          // The three boxes are equally likely: a third goes to the first, and the remaining two
          // thirds are halved.
          ClickBox(U(0, 2) == 0 ? Form->brushcheck : U(0, 1) ? Form->arr1check : Form->arr2check);
          break;
        case 7: ClickItem(U(0, 1) ? Form->fillpatgroup : Form->stretchgroup, U(0, 1)); break;
        default: PickColour(U(0, 1) ? Form->kwo7ColorPicker1 : Form->kwo7ColorPicker2, U(0, 63));
      }
    } else if (pick < 36) {
      // Undo comes twice as often as redo, so the history also shrinks by several steps in a row.
      if (U(0, 2) == 0)
        RedoY(Form);
      else
        Undo(Form);
    } else {
      // Press, a few moves (Shift now and then), release.
      const Qt::KeyboardModifiers mods = U(0, 3) == 0 ? Qt::ShiftModifier : Qt::NoModifier;
      QPoint p = U(0, 3) == 0 ? QPoint(C().PolyPoints[size_t(U(0, 15))].X,
                                       C().PolyPoints[size_t(U(0, 15))].Y)
                              : Area();
      // One gesture in six starts at the upper left corner of the clip area, which is a handle
      // when the picture tool has a picture.
      if (U(0, 5) == 0) p = QPoint(C().ClipArea.Left, C().ClipArea.Top);
      Move(p.x(), p.y(), mods);
      Down(p.x(), p.y(), mods);
      // With a count of 0 the gesture is a press and a release without a move between them.
      for (int i = U(0, 6); i > 0; --i) {
        p += QPoint(U(-60, 60), U(-60, 60));
        if (U(0, 30) == 0) p = QPoint(U(0, 1) ? 40000 : -40000, U(0, 500));  // beyond 16 bits
        Move(p.x(), p.y(), mods);
      }
      if (U(0, 8) == 0) Undo(Form);  // during the drag: nothing
      Up(p.x(), p.y());
      Settle();
    }
  }
  std::mt19937_64 rng{0xC0DE};
};

TEST_F(SeededSession, RecordedThenReplayedHeadlessGivesTheSameDrawingWordForWord) {
  WriteTestPicture(folder.File("wide.bmp"), 300, 20);
  std::ofstream(folder.File("garbage.bmp")) << "not a bitmap at all";
  const std::string record = folder.File("session.cvx");
  C().Session.StartRecording(record);
  for (int i = 0; i < 1500; ++i) Gesture();
  Settle();
  const auto file = ReadFile(record);
  const std::string text(file.begin(), file.end());
  EXPECT_EQ(text, C().Session.ScriptText());
  const script::TScript s = script::ReadScript(text);
  // The two lower limits, on calls here and on pictures below, keep the test from passing on a
  // session that hardly drew.
  EXPECT_GT(s.Calls.size(), 100u);
  int raises = 0, pictures = 0;
  for (const script::TCall& c : s.Calls) {
    // An optional that holds a value counts as 1. Calls that raised stay in the script, so the
    // replay has to meet them as well.
    raises += c.Raises.has_value();
    pictures += c.Kind == script::TCallKind::Picture;
  }
  EXPECT_GT(pictures, 0);
  // Raised calls and reports are printed but not checked, because the garbage file makes reports a
  // normal part of this session.
  std::printf("[session] %zu calls, %d pictures, %d raised, %zu undo steps, %zu reports\n",
              s.Calls.size(), pictures, raises, C().Session.UndoSteps(), Reports.size());
  const auto replayed = ReplayedHeadless(text);
  EXPECT_EQ(CountDifferences(*replayed, Work()), 0);
}

// The script's lines in one text: the same lines as a list of them, as
// lines come and go across the starts it keeps.
TEST(ScriptLines, HoldWhatAListOfLinesHolds) {
  TScriptLines lines;
  std::vector<std::string> model;
  std::mt19937 g(9);
  for (int round = 0; round < 60; ++round) {
    for (int k = int(g() % 90); k > 0; --k) {
      model.push_back("dot " + std::to_string(g() % 1000) + std::string(g() % 3, ' '));
      lines.push_back(model.back());
    }
    const size_t n = g() % (model.size() + 1);
    const std::vector<std::string> taken(model.end() - std::ptrdiff_t(n), model.end());
    model.resize(model.size() - n);
    ASSERT_EQ(lines.TakeLast(n), taken);
    ASSERT_EQ(lines.size(), model.size());
    std::string text, expected;
    lines.AppendFrom(0, text);
    for (const std::string& line : model) expected += line + "\n";
    ASSERT_EQ(text, expected);
    for (size_t i = 0; i < model.size(); i += 7) ASSERT_EQ(lines[i], model[i]);
  }
}

// --- The bound ----------------------------------------------------------------------

TEST(History, AThousandFullAreaFillsStayWithinSixtyFourMebibytesAndTheNewestStepsUndoExactly) {
  SheetSession sheet;
  TCorvex& work = sheet.Work;
  TSession& session = sheet.Session;
  const auto colour = [](int i) { return TColor((i * 0x10305) & 0xFFFFFF); };
  // A fill of the whole area in the colour of fill i, on the empty sheet.
  const auto filled = [&](int i) {
    auto s = std::make_unique<TCorvex>();
    s->SetWidth(601);
    s->SetHeight(501);
    script::DrawEmptySheet(*s);
    if (i >= 0) {
      s->SetBrushColor(colour(i));
      s->SetFillStyle(15);
      s->FloodFill(300, 250);
    }
    return s;
  };
  size_t most = 0;
  for (int i = 0; i < 1000; ++i) {
    work.SetBrushColor(colour(i));
    work.SetFillStyle(15);
    session.Recorder().FloodFill(300, 250);
    session.EndEvent(false);
    most = std::max(most, session.HistoryBytes());
  }
  EXPECT_LE(most, DefaultHistoryBytes);
  const size_t step = size_t(599) * 499 * 4;  // the ring along the edge is never filled
  EXPECT_GE(session.UndoSteps(), DefaultHistoryBytes / step - 1);
  EXPECT_LE(session.UndoSteps(), DefaultHistoryBytes / step);
  EXPECT_EQ(session.Lines().size(), 1000u) << "the script keeps every line";

  const size_t kept = session.UndoSteps();
  for (size_t k = 1; k <= kept; ++k) ASSERT_TRUE(session.Undo().has_value());
  EXPECT_FALSE(session.Undo().has_value());
  EXPECT_EQ(CountDifferences(work, *filled(int(999 - kept))), 0);
  for (size_t k = 1; k <= kept; ++k) ASSERT_TRUE(session.Redo().has_value());
  EXPECT_EQ(CountDifferences(work, *filled(999)), 0);
  EXPECT_LE(session.HistoryBytes(), DefaultHistoryBytes);
}

TEST(History, AStepKeepsOnlyThePixelsItsChangeReplaced) {
  SheetSession sheet;
  TSession& session = sheet.Session;
  for (int i = 0; i < 100; ++i) {
    session.Recorder().Dot(10 + i * 5, 10 + i * 4);
    session.EndEvent(false);
  }
  // A one-pixel dot replaces one pixel: a hundred of them keep about 100 words.
  EXPECT_LT(session.HistoryBytes(), 100u * (4 + 200));
  EXPECT_EQ(session.UndoSteps(), 100u);
}

}  // namespace
}  // namespace exerciser_test
