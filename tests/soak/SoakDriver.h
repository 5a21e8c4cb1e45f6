#pragma once
// Drives the real exerciser window the way a user and the window system do:
// mouse events enter through Qt's window-system interface (so Qt routes them
// to the control under the pointer, holds the implicit grab of a press and
// synthesises enter, leave and double clicks), or go straight to the drawing
// area's widget as a captured pointer delivers them, with coordinates from
// the whole 32-bit range. Modal file dialogs are answered as they open, and
// every exception report is tallied by its class.
#include <malloc.h>

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <cxxabi.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/Unit1.h"
#include "support/GuiTest.h"
#include "toolkit/graphics/Exceptions.h"

namespace soak {

// --- Exception reports --------------------------------------------------------

// The classes Corvex and its toolkit document as their errors.
inline const char* DocumentedKind(const std::exception& e) {
  if (dynamic_cast<const ERangeError*>(&e)) return "ERangeError";
  if (dynamic_cast<const EIntOverflow*>(&e)) return "EIntOverflow";
  if (dynamic_cast<const EZeroDivide*>(&e)) return "EZeroDivide";
  if (dynamic_cast<const EFileError*>(&e)) return "EFileError";
  if (dynamic_cast<const EInvalidGraphic*>(&e)) return "EInvalidGraphic";
  if (dynamic_cast<const EOutOfResources*>(&e)) return "EOutOfResources";
  return nullptr;
}

inline std::string TypeName(const std::exception& e) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : typeid(e).name();
  std::free(name);
  return out;
}

struct Report {
  long long event;   // events delivered when it was reported
  std::string kind;  // the documented class, or the dynamic type of an undocumented one
  std::string message;
};

class ExceptionTally {
 public:
  void Record(long long event, const std::exception& e) {
    const char* kind = DocumentedKind(e);
    Report r{event, kind ? kind : TypeName(e), e.what()};
    ++FByKind[r.kind];
    auto& samples = FSamples[r.kind];
    if (samples.size() < 3 && std::find(samples.begin(), samples.end(), r.message) == samples.end())
      samples.push_back(r.message);
    if (!kind) Undocumented.push_back(r);
    ++Total;
  }
  long long Count(const std::string& kind) const {
    auto it = FByKind.find(kind);
    return it == FByKind.end() ? 0 : it->second;
  }
  const std::map<std::string, long long>& ByKind() const { return FByKind; }
  const std::map<std::string, std::vector<std::string>>& Samples() const { return FSamples; }

  long long Total = 0;
  std::vector<Report> Undocumented;

 private:
  std::map<std::string, long long> FByKind;
  std::map<std::string, std::vector<std::string>> FSamples;
};

// --- Memory -------------------------------------------------------------------

// Resident memory in kB, after handing freed heap pages back, so that what
// is counted is what the program still holds.
inline long ResidentKb() {
  malloc_trim(0);
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Bytes the heap has handed out and not had back, in kB: the chunks it
// carved from its arenas and those it mapped on their own (large blocks,
// such as pictures and undo steps, are mapped directly). Unlike VmRSS this
// leaves out thread stacks, allocator slack and pages that another busy
// process made the kernel swap or reclaim.
inline long HeapInUseKb() {
  const struct mallinfo2 heap = mallinfo2();
  return long((heap.uordblks + heap.hblkhd) / 1024);
}

// --- Dialogs --------------------------------------------------------------------

// What to do with a file dialog that has opened.
enum class DialogKind { OpenPicture, OpenScript, Save };

struct DialogAnswer {
  bool accept = false;
  std::string path;  // typed as the file name when accepting
};

// Watches every widget that is shown; a file dialog is answered once its
// own event loop runs, a message box (none should appear: reports go to
// OnException) is counted and closed.
class DialogAnswerer : public QObject {
 public:
  // choose(isSave) decides the answer.
  explicit DialogAnswerer(std::function<DialogAnswer(DialogKind kind)> choose)
      : FChoose(std::move(choose)) {
    qApp->installEventFilter(this);
  }
  ~DialogAnswerer() override { qApp->removeEventFilter(this); }

  long long OpenDialogs = 0, ScriptDialogs = 0, SaveDialogs = 0, MessageBoxes = 0;
  long long CloseQuestions = 0;  // "Save the drawing?", answered Cancel

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    if (auto* dialog = qobject_cast<QFileDialog*>(watched)) {
      const DialogKind kind = dialog->acceptMode() == QFileDialog::AcceptSave ? DialogKind::Save
                              : dialog->windowTitle() == QStringLiteral("Open session script")
                                  ? DialogKind::OpenScript
                                  : DialogKind::OpenPicture;
      ++(kind == DialogKind::Save         ? SaveDialogs
         : kind == DialogKind::OpenScript ? ScriptDialogs
                                          : OpenDialogs);
      const DialogAnswer answer = FChoose(kind);
      QPointer<QFileDialog> guard(dialog);
      QTimer::singleShot(0, dialog, [guard, answer] {
        if (!guard) return;
        if (!answer.accept) {
          guard->reject();
          return;
        }
        const QString path = QString::fromStdString(answer.path);
        guard->selectFile(path);
        if (auto* edit = guard->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
          edit->setText(path);
        static_cast<QDialog*>(guard.data())->accept();     // QFileDialog's accept checks the name
        if (guard && guard->isVisible()) guard->reject();  // a name it refused: give up
      });
    } else if (auto* question = qobject_cast<QMessageBox*>(watched);
               question && question->button(QMessageBox::Discard)) {
      // The close question keeps the window open.
      ++CloseQuestions;
      QPointer<QMessageBox> guard(question);
      QTimer::singleShot(0, question, [guard] {
        if (guard) guard->button(QMessageBox::Cancel)->click();
      });
    } else if (auto* box = qobject_cast<QMessageBox*>(watched)) {
      ++MessageBoxes;
      QPointer<QMessageBox> guard(box);
      QTimer::singleShot(0, box, [guard] {
        if (guard) guard->accept();
      });
    }
    return false;
  }

 private:
  std::function<DialogAnswer(DialogKind)> FChoose;
};

// --- Input ------------------------------------------------------------------------

// Sends input to the main window. Positions are in the form's client
// coordinates unless a method says otherwise.
class InputDriver {
 public:
  explicit InputDriver(TForm1* form) : FForm(form), FWindow(form->Widget()->windowHandle()) {}

  // --- Through the window system: Qt picks the receiver ---
  void Press(QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    FButtons |= button;
    Deliver(at, button, QEvent::MouseButtonPress, mods);
    FTime += 1;
  }
  void Move(QPointF at, Qt::KeyboardModifiers mods) {
    Deliver(at, Qt::NoButton, QEvent::MouseMove, mods);
    FTime += 3;
  }
  // `doubleClickGap`: the next press may count as the second of a double click.
  void Release(QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers mods,
               bool doubleClickGap = false) {
    FButtons &= ~Qt::MouseButtons(button);
    Deliver(at, button, QEvent::MouseButtonRelease, mods);
    FTime += doubleClickGap ? 2 : 600;
  }
  Qt::MouseButtons HeldButtons() const { return FButtons; }
  Qt::MouseButtons DirectHeldButtons() const { return FDirectButtons; }
  // The button goes up where the window never hears of it (a modal box
  // took the release): the next events simply show it up.
  void LoseRelease(Qt::MouseButton button) { FButtons &= ~Qt::MouseButtons(button); }

  // --- Straight to a control's widget, as a captured pointer reports ---
  void DirectPress(TControl* c, QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    FDirectButtons |= button;
    SendTo(c, at, QEvent::MouseButtonPress, button, mods);
  }
  void DirectMove(TControl* c, QPointF at, Qt::KeyboardModifiers mods) {
    SendTo(c, at, QEvent::MouseMove, Qt::NoButton, mods);
  }
  void DirectRelease(TControl* c, QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    FDirectButtons &= ~Qt::MouseButtons(button);
    SendTo(c, at, QEvent::MouseButtonRelease, button, mods);
  }

  // --- Keys, through the window system to the focused widget ---
  void Key(Qt::Key key, Qt::KeyboardModifiers mods) {
    QTest::keyClick(FWindow, key, mods);
    Keys += 1;
    Events += 2;
  }

  // Where a control's point lies in the form's coordinates.
  QPointF InForm(TControl* c, QPointF p) const { return InForm(c->Widget(), p); }
  QPointF InForm(QWidget* w, QPointF p) const {
    return QPointF(w->mapTo(FForm->Widget(), QPoint(0, 0))) + p;
  }

  // The position of the last mouse event, in the receiving window's or
  // control's coordinates.
  QPointF LastPosition;
  long long Events = 0, Presses = 0, Moves = 0, Releases = 0, Keys = 0, Direct = 0;

 private:
  void Deliver(QPointF at, Qt::MouseButton button, QEvent::Type type, Qt::KeyboardModifiers mods) {
    // Window and client area coincide for a frameless offscreen form.
    const QPointF global = FWindow->mapToGlobal(QPointF(0, 0)) + at;
    qt_handleMouseEvent(FWindow, at, global, FButtons, button, type, mods, int(FTime));
    LastPosition = at;
    Count(type);
  }
  void SendTo(TControl* c, QPointF at, QEvent::Type type, Qt::MouseButton button,
              Qt::KeyboardModifiers mods) {
    QWidget* w = c->Widget();
    const QPointF global = QPointF(w->mapToGlobal(QPoint(0, 0))) + at;
    QMouseEvent e(type, at, at, global, button, FDirectButtons, mods);
    LastPosition = at;
    QApplication::sendEvent(w, &e);
    Count(type);
    ++Direct;
  }
  void Count(QEvent::Type type) {
    ++Events;
    if (type == QEvent::MouseButtonPress) ++Presses;
    if (type == QEvent::MouseMove) ++Moves;
    if (type == QEvent::MouseButtonRelease) ++Releases;
  }

  TForm1* FForm;
  QWindow* FWindow;
  Qt::MouseButtons FButtons, FDirectButtons;
  unsigned long long FTime = 100000;
};

// The offscreen platform says, for every dialog it shows, that it cannot
// pass size hints on; over a soak that line would bury the figures.
inline void SilenceSizeHintNotes() {
  static QtMessageHandler previous = nullptr;
  previous = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.contains(QLatin1String("does not support propagateSizeHints"))) return;
        if (previous) previous(type, context, text);
      });
}

// --- The window -------------------------------------------------------------------

// The real main window, shown and active; exception reports go to `report`.
class ExerciserWindow {
 public:
  explicit ExerciserWindow(std::function<void(const std::exception&)> report) {
    guitest::App();
    SilenceSizeHintNotes();
    Application->OnException = [report](TObject*, const std::exception& e) { report(e); };
    Form = new TForm1(Application);
    Form->Show();
    (void)QTest::qWaitForWindowExposed(Form->Widget());
    Form->Widget()->activateWindow();
    QApplication::setActiveWindow(Form->Widget());
    Settle();
  }
  ~ExerciserWindow() {
    Form->Free();
    Settle();
    Application->OnException = nullptr;
  }
  ExerciserWindow(const ExerciserWindow&) = delete;
  ExerciserWindow& operator=(const ExerciserWindow&) = delete;

  static void Settle() { Application->ProcessMessages(); }

  TForm1* Form = nullptr;
};

// Pixels whose top byte is not zero.
inline long long NonZeroTopBytes(const TBitmap& b) {
  long long n = 0;
  for (int y = 0; y < b.Height(); ++y) {
    const uint32_t* row = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x) n += (row[x] >> 24) != 0;
  }
  return n;
}

}  // namespace soak
