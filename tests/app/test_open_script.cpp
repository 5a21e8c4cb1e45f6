// Ctrl+O: a session script chosen in the real "Open session script" dialog,
// checked whole, then drawn into the window as one step that Ctrl+Z takes
// back; a bad one is reported naming its file and draws nothing. A long
// replay, by Ctrl+O or as --replay draws it, shows a progress box whose
// Cancel leaves the drawing, the history, the script and the record file as
// they were.
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>

#include <sys/stat.h>

#include "ExerciserFixture.h"
#include "script/Script.h"

namespace exerciser_test {
namespace {

void CtrlO(TForm1* f) { QTest::keyClick(f->Widget(), Qt::Key_O, Qt::ControlModifier); }
void CtrlZ(TForm1* f) { QTest::keyClick(f->Widget(), Qt::Key_Z, Qt::ControlModifier); }
void CtrlY(TForm1* f) { QTest::keyClick(f->Widget(), Qt::Key_Y, Qt::ControlModifier); }

std::string ReadText(const std::string& path) {
  const std::vector<char> bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

class OpenScript : public Exerciser {
 protected:
  // A line first, so that the script draws over a drawing of the session.
  void SetUp() override {
    Exerciser::SetUp();
    WriteTestPicture(folder.File("pic.bmp"), 40, 30);
    Sheet = Snapshot(Work());
    PressTool(ToolLine);
    Drag(10, 480, 590, 30);
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = folder.File(name);
    std::ofstream(path) << text;
    return path;
  }
  // What the script draws over `start`, headless.
  std::unique_ptr<TCorvex> Expected(const TBitmap& start, const std::string& file) {
    auto s = CopyOf(start);
    script::TReplayOptions o;
    o.Folder = folder.Path.string();
    o.LoadPicture = [](TBitmap& b, const std::string& f) { b.LoadFromFile(f); };
    script::Replay(script::ReadScript(ReadText(file)), *s, o);
    return s;
  }
  // A script of `calls` filled rectangles over the whole sheet.
  std::string LongScript(int calls) {
    std::string text = "corvex-script 1\n";
    for (int i = 0; i < calls; ++i)
      text += "rectangle 0 0 600 500 penwidth=3 brush=#" +
              std::string(i % 2 ? "4080C0" : "C08040") + "\n";
    return Write("long.cvx", text);
  }
  // Presses Cancel on the progress box once it is up and the replay is a
  // third done (for --replay, more steps than the history keeps), noting its
  // title.
  void CancelProgressWhenShown() {
    ProgressWatcher = std::make_unique<QTimer>();
    ProgressWatcher->setInterval(0);
    QTimer* timer = ProgressWatcher.get();
    QObject::connect(timer, &QTimer::timeout, [this, timer] {
      auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
      if (!box || box->value() < box->maximum() / 3) return;
      timer->stop();
      ProgressTitle = box->windowTitle().toStdString();
      QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton);
    });
    timer->start();
  }
  void TearDown() override {
    ProgressWatcher.reset();
    Exerciser::TearDown();
  }
  TempFolder folder;
  std::unique_ptr<TBitmap> Sheet;  // before the line
  std::string ProgressTitle;
  std::unique_ptr<QTimer> ProgressWatcher;
};

TEST_F(OpenScript, CtrlODrawsTheChosenScriptAsOneStepThatCtrlZTakesBack) {
  const std::string file = Write("good.cvx",
                                 "corvex-script 1\nellipse 50 50 250 200 brush=#00FF00\n"
                                 "picture 300 50 500 200 file=\"pic.bmp\" sha256=" +
                                     script::FileSha256(folder.File("pic.bmp")) +
                                     "\nfloodfill 100 100 brush=#FF0000 fillstyle=3\n");
  const auto before = Snapshot(Work());
  const auto expected = Expected(Work(), file);
  const size_t steps = C().Session.UndoSteps(), lines = C().Session.Lines().size();
  AcceptNextDialogWith(file);
  CtrlO(Form);
  Settle();
  EXPECT_FALSE(StillWaitingForDialog());
  EXPECT_TRUE(Reports.empty()) << Reports.front();
  EXPECT_EQ(CountDifferences(Work(), *expected), 0);
  EXPECT_EQ(CountDifferences(Screen(), Work()), 0);
  EXPECT_EQ(C().Session.UndoSteps(), steps + 1);
  EXPECT_EQ(C().Session.Lines().size(), lines + 3);

  CtrlZ(Form);
  Settle();
  EXPECT_EQ(CountDifferences(Work(), *before), 0);
  EXPECT_EQ(CountDifferences(Screen(), Work()), 0);
  EXPECT_EQ(C().Session.Lines().size(), lines);
  CtrlY(Form);
  Settle();
  EXPECT_EQ(CountDifferences(Work(), *expected), 0);
  // The session's script names the picture beside the opened script, so it
  // replays on its own.
  auto replayed = std::make_unique<TCorvex>();
  replayed->SetWidth(601);
  replayed->SetHeight(501);
  script::DrawEmptySheet(*replayed);
  script::TReplayOptions o;
  o.LoadPicture = [](TBitmap& b, const std::string& f) { b.LoadFromFile(f); };
  script::Replay(script::ReadScript(C().Session.ScriptText()), *replayed, o);
  EXPECT_EQ(CountDifferences(*replayed, Work()), 0);
}

TEST_F(OpenScript, ABadScriptIsReportedNamingItsFileAndDrawsNothing) {
  struct Case {
    const char* name;
    std::string text;  // none: the file is not there
    const char* report;
  };
  const Case cases[] = {
      // Checked whole first: the good line before the fault is not drawn.
      {"typo.cvx", "corvex-script 1\nline 1 1 100 100\nelipse 1 1 9 9\n", "line 3"},
      // Drawn and taken back: the call that raises comes after two drawn.
      {"late.cvx", "corvex-script 1\nline 1 1 100 100\nellipse 9 9 99 99\nline 0 0 90000 0\n",
       "line 4"},
      {"version.cvx", "corvex-script 7\n", "line 1"},
      {"fifo.cvx", "", "not a regular file"},  // a special file: never read
  };
  ASSERT_EQ(mkfifo(folder.File("fifo.cvx").c_str(), 0600), 0);
  const auto before = Snapshot(Work());
  const size_t steps = C().Session.UndoSteps(), lines = C().Session.Lines().size();
  for (const Case& c : cases) {
    const std::string file = c.text.empty() ? folder.File(c.name) : Write(c.name, c.text);
    Reports.clear();
    AcceptNextDialogWith(file);
    CtrlO(Form);
    Settle();
    ASSERT_EQ(Reports.size(), 1u) << c.name;
    EXPECT_NE(Reports[0].find(file), std::string::npos) << Reports[0];
    EXPECT_NE(Reports[0].find(c.report), std::string::npos) << Reports[0];
    EXPECT_EQ(CountDifferences(Work(), *before), 0) << c.name;
    EXPECT_EQ(CountDifferences(Screen(), Work()), 0) << c.name;
    EXPECT_EQ(C().Session.UndoSteps(), steps) << c.name;
    EXPECT_EQ(C().Session.Lines().size(), lines) << c.name;
  }
  // A cancelled dialog opens nothing; Ctrl+Z still takes back the line.
  Reports.clear();
  CancelNextDialog();
  CtrlO(Form);
  Settle();
  EXPECT_TRUE(Reports.empty());
  EXPECT_EQ(CountDifferences(Work(), *before), 0);
  CtrlZ(Form);
  EXPECT_EQ(C().Session.UndoSteps(), steps - 1);
}

TEST_F(OpenScript, CancelInTheProgressBoxOfALongReplayLeavesEverythingAsItWas) {
  const std::string file = LongScript(400);
  const std::string record = folder.File("record.cvx");
  C().Session.StartRecording(record);
  struct Case {
    const char* what;
    std::function<bool()> replay;  // false: cancelled
  };
  const Case cases[] = {
      {"Ctrl+O",
       [&] {
         AcceptNextDialogWith(file);  // the file dialog first, then the progress box
         CtrlO(Form);
         return false;  // Ctrl+O says nothing; the drawing shows what happened
       }},
      {"--replay", [&] { return Form->ReplayFile(file); }},
  };
  // Every replay here shows its box: the test does not wait on the clock.
  Form->ReplayProgress->ShowAfterMs = 0;
  const auto before = Snapshot(Work());
  const size_t steps = C().Session.UndoSteps(), lines = C().Session.Lines().size();
  const std::string recorded = ReadText(record);
  for (const Case& c : cases) {
    CancelProgressWhenShown();
    const bool drawn = c.replay();
    Settle();
    EXPECT_FALSE(drawn) << c.what;
    EXPECT_EQ(ProgressTitle, "Replaying session script") << c.what;
    EXPECT_TRUE(Reports.empty()) << c.what;
    EXPECT_EQ(CountDifferences(Work(), *before), 0) << c.what;
    EXPECT_EQ(CountDifferences(Screen(), Work()), 0) << c.what;
    EXPECT_EQ(C().Session.UndoSteps(), steps) << c.what;
    EXPECT_EQ(C().Session.RedoSteps(), 0u) << c.what;
    EXPECT_EQ(C().Session.Lines().size(), lines) << c.what;
    EXPECT_EQ(ReadText(record), recorded) << c.what;
    ProgressTitle.clear();
  }
  // The line's step, let go by the bound while --replay ran, is back.
  CtrlZ(Form);
  EXPECT_EQ(CountDifferences(Work(), *Sheet), 0);

  // Uncancelled, the same script draws, and the box has gone.
  const auto expected = Expected(Work(), file);
  EXPECT_TRUE(Form->ReplayFile(file));
  Settle();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(C().Session.Lines().size(), 400u);  // the line was taken back
  EXPECT_EQ(CountDifferences(Work(), *expected), 0);
  EXPECT_EQ(CountDifferences(Screen(), Work()), 0);
}

}  // namespace
}  // namespace exerciser_test
