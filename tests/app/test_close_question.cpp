// Closing the window (Ctrl+Q, or its close button) with changes since the
// last Ctrl+P save asks "Save the drawing?" in a real box, answered by the
// test with its buttons: Save runs the real "Save drawing" dialog, Discard
// closes, Cancel keeps the window open. Nothing is asked when nothing
// changed.
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include "ExerciserFixture.h"

namespace exerciser_test {
namespace {

enum class Then { Accept, Cancel, Fail };  // what the save dialog does after Save

class CloseQuestion : public Exerciser {
 protected:
  void TearDown() override {
    BoxWatcher.reset();
    Exerciser::TearDown();
  }
  void DrawDot(int x, int y) {
    PressTool(ToolDot);
    Down(x, y);
    Up(x, y);
  }
  // Answers the next question box with `button`, noting what it asked.
  void AnswerQuestionWith(QMessageBox::StandardButton button) {
    Asked.clear();
    BoxWatcher = std::make_unique<QTimer>();
    BoxWatcher->setInterval(5);
    QTimer* timer = BoxWatcher.get();
    QObject::connect(timer, &QTimer::timeout, [this, timer, button] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      timer->stop();
      Asked = box->text().toStdString();
      Title = box->windowTitle().toStdString();
      Buttons.clear();
      for (QAbstractButton* b : box->buttons()) Buttons.push_back(b->text().toStdString());
      QTest::mouseClick(box->button(button), Qt::LeftButton);
    });
    timer->start();
  }
  bool Open() const { return Form->Widget()->isVisible(); }
  void CtrlQ() {
    QTest::keyClick(Form->Widget(), Qt::Key_Q, Qt::ControlModifier);
    Settle();
  }

  TempFolder folder;
  std::unique_ptr<QTimer> BoxWatcher;
  std::string Asked, Title;
  std::vector<std::string> Buttons;
};

TEST_F(CloseQuestion, WithChangesEachAnswerDoesWhatItSays) {
  struct Case {
    const char* what;
    QMessageBox::StandardButton answer;
    Then then;  // Save only
    bool closes;
    bool saves;
  };
  const Case cases[] = {
      {"Cancel", QMessageBox::Cancel, Then::Accept, false, false},
      {"Discard", QMessageBox::Discard, Then::Accept, true, false},
      {"Save", QMessageBox::Save, Then::Accept, true, true},
      {"Save, dialog cancelled", QMessageBox::Save, Then::Cancel, false, false},
      {"Save, save fails", QMessageBox::Save, Then::Fail, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    if (!Open()) Form->Show();
    DrawDot(100 + 20 * n, 100);  // a change since any save
    const auto drawn = Snapshot(Work());
    const std::string path = folder.File("close-" + std::to_string(++n) + ".bmp");
    const std::string target = c.then == Then::Fail ? folder.File("none/x.bmp") : path;
    QString dialogTitle;
    if (c.answer == QMessageBox::Save)
      OnNextDialog([&](QFileDialog* d) {
        dialogTitle = d->windowTitle();
        if (c.then == Then::Cancel) return d->reject();
        d->selectFile(QString::fromStdString(target));
        d->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(target));
        static_cast<QDialog*>(d)->accept();
      });
    Reports.clear();
    AnswerQuestionWith(c.answer);
    CtrlQ();
    EXPECT_EQ(Asked, "Save the drawing?") << c.what;
    EXPECT_EQ(Title, FormCaption) << c.what;
    EXPECT_EQ(Buttons.size(), 3u) << c.what;
    EXPECT_EQ(Open(), !c.closes) << c.what;
    EXPECT_EQ(std::filesystem::exists(path), c.saves) << c.what;
    if (c.answer == QMessageBox::Save) {
      EXPECT_EQ(dialogTitle, "Save drawing") << c.what;
    }
    EXPECT_EQ(Reports.size(), c.then == Then::Fail ? 1u : 0u) << c.what;
    // The drawing is never touched by the question.
    EXPECT_EQ(CountDifferences(Work(), *drawn), 0) << c.what;
  }
}

TEST_F(CloseQuestion, NothingIsAskedWhenTheDrawingIsAsLastSavedOrAtStartUp) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
  };
  const Case cases[] = {
      {"at start-up", [] {}},
      {"a change taken back with Ctrl+Z",
       [this] {
         DrawDot(100, 100);
         QTest::keyClick(Form->Widget(), Qt::Key_Z, Qt::ControlModifier);
       }},
      {"saved with Ctrl+P",
       [this] {
         DrawDot(120, 100);
         AcceptNextDialogWith(folder.File("saved.bmp"));
         QTest::keyClick(Form->Widget(), Qt::Key_P, Qt::ControlModifier);
       }},
      // Last: the button stays held until the loop is over.
      {"a rubber band shown, not yet drawn",
       [this] {
         PressTool(ToolLine);
         Down(50, 50);
         Move(90, 90);
       }},
  };
  for (const Case& c : cases) {
    if (!Open()) Form->Show();
    c.prepare();
    Settle();
    AnswerQuestionWith(QMessageBox::Cancel);  // would keep the window open
    Form->Widget()->close();                  // as the window's close button does
    Settle();
    EXPECT_EQ(Asked, "") << c.what;
    EXPECT_FALSE(Open()) << c.what;
    BoxWatcher.reset();
  }
  EXPECT_TRUE(Reports.empty());
  Up(90, 90);
  // After a save, the next change is asked about again.
  Form->Show();
  DrawDot(140, 100);
  AnswerQuestionWith(QMessageBox::Cancel);
  CtrlQ();
  EXPECT_EQ(Asked, "Save the drawing?");
  EXPECT_TRUE(Open());
}

}  // namespace
}  // namespace exerciser_test
