#pragma once
// GUI test support: the application on Qt's offscreen platform, a shown form
// to place controls on, real Qt mouse and key events (QTest) sent to a
// control's widget, screen images, and answers to modal file dialogs.
//
//   guitest::TestForm form(300, 200);
//   auto* box = form.Add<TPaintBox>(10, 10, 50, 40);
//   guitest::MousePress(box, 5, 5);
//   guitest::MouseMove(box, -3, 8);        // captured: negative X arrives
//   guitest::MouseRelease(box, -3, 8);
//   EXPECT_EQ(guitest::ScreenPixel(box, 0, 0), clRed);
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/widgets/Widgets.h"

namespace guitest {

// What OnException received, in order (the test application records
// reports instead of showing message boxes).
inline std::vector<std::string>& ReportedExceptions() {
  static std::vector<std::string> reports;
  return reports;
}

// Creates the application once per process: offscreen platform, the Qt text
// engine, and an OnException that records into ReportedExceptions().
inline TApplication& App() {
  if (!Application->Initialized()) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Application->Initialize();
    Application->OnException = [](TObject*, const std::exception& e) {
      ReportedExceptions().push_back(e.what());
    };
  }
  return *Application;
}

// Runs what is waiting: posted events, deferred paints, repaints.
inline void ProcessEvents() { App().ProcessMessages(); }

// A shown form of the given client size, owned by the application and freed
// (OnDestroy first) when the fixture goes.
class TestForm {
 public:
  explicit TestForm(int clientWidth = 400, int clientHeight = 300) {
    App();
    FForm = new TForm(Application);
    FForm->SetClientSize(clientWidth, clientHeight);
    FForm->Show();
    (void)QTest::qWaitForWindowExposed(FForm->Widget());
    ProcessEvents();
  }
  ~TestForm() {
    if (FForm) FForm->Free();
    ProcessEvents();
  }
  TestForm(const TestForm&) = delete;
  TestForm& operator=(const TestForm&) = delete;

  TForm* get() const { return FForm; }
  TForm* operator->() const { return FForm; }
  TForm& operator*() const { return *FForm; }

  // new T(form), placed on the form at (left, top) with the given size
  // (a negative size keeps the control's own), shown and painted.
  template <class T>
  T* Add(int left, int top, int width = -1, int height = -1) {
    T* control = new T(FForm);
    Place(control, left, top, width, height);
    return control;
  }
  // Places a control created elsewhere (for example with constructor
  // arguments of its own).
  void Place(TControl* control, int left, int top, int width = -1, int height = -1) {
    control->SetParent(FForm);
    control->SetBounds(left, top, width < 0 ? control->Width() : width,
                       height < 0 ? control->Height() : height);
    control->SetVisible(true);
    ProcessEvents();
  }

 private:
  TForm* FForm = nullptr;
};

// --- Mouse: real Qt events at control coordinates ---------------------------
// QTest remembers which buttons are held, so a move after a press is a drag.
// A press captures the pointer: moves and the release outside the control
// (negative coordinates included) still reach it.

inline QWidget* WidgetOf(TControl* control) { return control->Widget(); }

inline void MouseMove(TControl* control, int x, int y) {
  QTest::mouseMove(WidgetOf(control), QPoint(x, y));
  ProcessEvents();
}
inline void MousePress(TControl* control, int x, int y, Qt::MouseButton button = Qt::LeftButton,
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::mousePress(WidgetOf(control), button, modifiers, QPoint(x, y));
  ProcessEvents();
}
inline void MouseRelease(TControl* control, int x, int y, Qt::MouseButton button = Qt::LeftButton,
                         Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::mouseRelease(WidgetOf(control), button, modifiers, QPoint(x, y));
  ProcessEvents();
}
// Move there, press and release.
inline void MouseClick(TControl* control, int x, int y, Qt::MouseButton button = Qt::LeftButton,
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  MouseMove(control, x, y);
  MousePress(control, x, y, button, modifiers);
  MouseRelease(control, x, y, button, modifiers);
}
// A click on any Qt widget (the arrows of an up-down, a radio button).
inline void ClickWidget(QWidget* widget, QPoint at = QPoint()) {
  if (at.isNull()) at = widget->rect().center();
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
  ProcessEvents();
}

// --- Keys -------------------------------------------------------------------

// A key press and release on the control's widget (the form's by default).
inline void KeyClick(TControl* control, Qt::Key key,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(WidgetOf(control), key, modifiers);
  ProcessEvents();
}

// --- Screen images ------------------------------------------------------------

// A pixel of a graphic control's screen image as TColor (0xFFFFFFFF outside).
inline TColor ScreenPixel(TGraphicControl* control, int x, int y) {
  const TBitmap& image = control->ScreenImage();
  if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height()) return 0xFFFFFFFFu;
  return PixelWordToTColor(image.ScanLine(y)[x] & 0x00FFFFFFu);
}
// What Qt renders of any control (native controls included), one pixel
// per logical pixel.
inline QImage Grab(TControl* control) {
  return control->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// --- Modal dialogs ------------------------------------------------------------

// Answers the next modal dialog of type D once it runs: `answer` gets it
// (and must close it, for example with accept() or reject()). Gives up
// after about five seconds without such a dialog.
template <class D>
void AnswerNextModal(std::function<void(D&)> answer, int triesLeft = 500) {
  QTimer::singleShot(triesLeft == 500 ? 0 : 10, [answer, triesLeft] {
    if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
      answer(*dialog);
      return;
    }
    if (triesLeft > 0) AnswerNextModal<D>(answer, triesLeft - 1);
  });
}

// The next file dialog: types `path` as the file name and accepts.
inline void AcceptNextFileDialog(const std::string& path) {
  AnswerNextModal<QFileDialog>([path](QFileDialog& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (edit) edit->setText(QString::fromStdString(path));
    dialog.selectFile(QString::fromStdString(path));
    static_cast<QDialog&>(dialog)
        .accept();  // QFileDialog's accept checks the name, as a click on Open does
  });
}
// The next file dialog is cancelled.
inline void RejectNextFileDialog() {
  AnswerNextModal<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
}
// The next message box: `text` receives its text, then it is closed with OK.
inline void AcceptNextMessageBox(std::string* text = nullptr) {
  AnswerNextModal<QMessageBox>([text](QMessageBox& box) {
    if (text) *text = box.text().toStdString();
    box.accept();
  });
}

}  // namespace guitest
