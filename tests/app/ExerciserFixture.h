#pragma once
// The real main window on the offscreen platform, driven with Qt mouse and
// key events on its controls. Tests read WorkSurface, DisplaySurface and
// the screen images of the paint boxes.
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "support/GuiTest.h"
#include "toolkit/graphics/Exceptions.h"

namespace exerciser_test {

inline constexpr uint32_t kSheet = TColorToPixelWord(SheetColor);  // $00FFFFE3, level 3
inline constexpr uint32_t kGrid = TColorToPixelWord(GridColor);    // $00D3D3D3, level 3
inline constexpr uint32_t kBlack = 0x000000;
inline constexpr uint32_t kFuchsia = 0xFF00FF;
inline constexpr uint32_t kSilver = 0xC0C0C0;

inline uint32_t Pixel(const TBitmap& b, int x, int y) { return b.ScanLine(y)[x]; }

// Pixels of `r` (clipped to both bitmaps) that differ between a and b.
inline int CountDifferences(const TBitmap& a, const TBitmap& b, TRect r) {
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  r.Right = std::min({r.Right, a.Width(), b.Width()});
  r.Bottom = std::min({r.Bottom, a.Height(), b.Height()});
  int n = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) n += Pixel(a, x, y) != Pixel(b, x, y);
  return n;
}
inline int CountDifferences(const TBitmap& a, const TBitmap& b) {
  return CountDifferences(a, b, Rect(0, 0, a.Width(), a.Height()));
}

inline int CountColour(const TBitmap& b, uint32_t word, TRect r) {
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  r.Right = std::min(r.Right, b.Width());
  r.Bottom = std::min(r.Bottom, b.Height());
  int n = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) n += Pixel(b, x, y) == word;
  return n;
}
inline int CountColour(const TBitmap& b, uint32_t word) {
  return CountColour(b, word, Rect(0, 0, b.Width(), b.Height()));
}

// A surface with the same pixels, for drawing the expected result.
inline std::unique_ptr<TCorvex> CopyOf(const TBitmap& s) {
  auto c = std::make_unique<TCorvex>();
  c->SetWidth(s.Width());
  c->SetHeight(s.Height());
  for (int y = 0; y < s.Height(); ++y)
    std::copy(s.ScanLine(y), s.ScanLine(y) + s.Width(), c->ScanLine(y));
  return c;
}

// A copy of a bitmap's pixels (screen images change under the test).
inline std::unique_ptr<TBitmap> Snapshot(const TBitmap& s) {
  auto c = std::make_unique<TBitmap>(s.Width(), s.Height());
  for (int y = 0; y < s.Height(); ++y)
    std::copy(s.ScanLine(y), s.ScanLine(y) + s.Width(), c->ScanLine(y));
  return c;
}

// The empty 601 x 501 sheet with a session attached, without a window.
struct SheetSession {
  SheetSession() {
    Work.SetWidth(601);
    Work.SetHeight(501);
    script::DrawEmptySheet(Work);
    Session.Attach(Work);
  }
  TCorvex Work;
  TSession Session;  // goes before the sheet it is attached to
};

// A scratch folder per test, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvex-app-XXXXXX").string();
    Path = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::permissions(Path, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(Path, ec);
  }
  std::string File(const std::string& name) const {
    return (std::filesystem::path(Path) / name).string();
  }
  std::filesystem::path Path;
};

class Exerciser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { guitest::App(); }

  void SetUp() override {
    PointerTime() += 100000;
    Application->OnException = [this](TObject*, const std::exception& e) {
      Reports.push_back(e.what());
      ReportedRangeErrors += dynamic_cast<const ERangeError*>(&e) != nullptr;
    };
    Form = new TForm1(Application);
    Form->Show();
    (void)QTest::qWaitForWindowExposed(Form->Widget());
    Form->Widget()->activateWindow();
    QApplication::setActiveWindow(Form->Widget());
    Settle();
  }

  void TearDown() override {
    Watcher.reset();
    Form->Free();
    Settle();
    Application->OnException = nullptr;
  }

  // Lets deferred paints and posted events run.
  static void Settle() {
    for (int i = 0; i < 3; ++i) Application->ProcessMessages();
  }

  TToolController& C() { return Form->Controller; }
  TCorvex& Work() { return *C().WorkSurface; }
  TCorvex& Display() { return *C().DisplaySurface; }
  const TBitmap& Screen() { return Form->PaintBox1->ScreenImage(); }

  // --- Mouse on a control's widget ---

  void SendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button,
                 Qt::KeyboardModifiers mods) {
    if (type == QEvent::MouseButtonPress) Held |= button;
    if (type == QEvent::MouseButtonRelease) Held &= ~Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, Held, mods);
    QApplication::sendEvent(w, &e);
  }

  // On the drawing area, in PaintBox1's coordinates.
  void Down(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    SendMouse(Form->PaintBox1->Widget(), QEvent::MouseButtonPress, QPoint(x, y), Qt::LeftButton,
              mods);
  }
  void Move(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    SendMouse(Form->PaintBox1->Widget(), QEvent::MouseMove, QPoint(x, y), Qt::NoButton, mods);
  }
  void Up(int x, int y) {
    SendMouse(Form->PaintBox1->Widget(), QEvent::MouseButtonRelease, QPoint(x, y), Qt::LeftButton,
              Qt::NoModifier);
  }
  void Drag(int x1, int y1, int x2, int y2) {
    Down(x1, y1);
    Move(x2, y2);
    Up(x2, y2);
  }

  // --- Through the window system, as a real pointer arrives ---
  // Qt routes these to the control under the pointer, holds the press's
  // grab, recognises double clicks (a second press within the double-click
  // time and distance) and drops what a modal box blocks. Points are in
  // PaintBox1's coordinates; each event is `gapMs` after the one before.
  void Pointer(QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::NoButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier, int gapMs = 30) {
    if (type == QEvent::MouseButtonPress) WinHeld |= button;
    if (type == QEvent::MouseButtonRelease) WinHeld &= ~Qt::MouseButtons(button);
    QWindow* window = Form->Widget()->windowHandle();
    const QPointF local(Form->PaintBox1->Widget()->mapTo(Form->Widget(), QPoint(x, y)));
    PointerTime() += gapMs;
    qt_handleMouseEvent(window, local, window->mapToGlobal(local), WinHeld, button, type, mods,
                        PointerTime());
    QCoreApplication::processEvents();
  }
  void PointerMove(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Pointer(QEvent::MouseMove, x, y, Qt::NoButton, mods);
  }
  void PointerDown(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Pointer(QEvent::MouseButtonPress, x, y, Qt::LeftButton, mods);
  }
  void PointerUp(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Pointer(QEvent::MouseButtonRelease, x, y, Qt::LeftButton, mods);
  }
  // The window system's clock; far ahead at every test, so that no press
  // pairs with one of an earlier test as a double click.
  static int& PointerTime() {
    static int time = 1000000;
    return time;
  }

  // A tool button: the bar needs the pointer over a button before a press.
  void PressTool(int BtnNr) {
    const TRect r = Form->mainbtn->GetBtnRect(BtnNr);
    const QPoint centre((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    QWidget* w = Form->mainbtn->Widget();
    SendMouse(w, QEvent::MouseMove, centre, Qt::NoButton, Qt::NoModifier);
    SendMouse(w, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::NoModifier);
    SendMouse(w, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoModifier);
    Settle();
  }

  void ClickUp(TUpDown* upDown, int times = 1) {
    for (int i = 0; i < times; ++i) QTest::mouseClick(upDown->UpButton(), Qt::LeftButton);
    Settle();
  }
  void ClickDown(TUpDown* upDown, int times = 1) {
    for (int i = 0; i < times; ++i) QTest::mouseClick(upDown->DownButton(), Qt::LeftButton);
    Settle();
  }
  void ClickBox(TCheckBox* box) {
    QTest::mouseClick(box->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(6, box->Height() / 2));
    Settle();
  }
  void ClickItem(TRadioGroup* group, int item) {
    QTest::mouseClick(group->ItemButton(item), Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
    Settle();
  }
  // Colour number `index` of a cb64, Csquare 15, border 2 picker.
  void PickColour(Tkwo7ColorPicker* picker, int index) {
    const QPoint p(2 + (index % 16) * 15 + 7, 2 + (index / 16) * 15 + 7);
    QTest::mouseClick(picker->Widget(), Qt::LeftButton, Qt::NoModifier, p);
    Settle();
  }

  // --- The file dialogs ---

  // Runs `act` on the next modal file dialog as soon as it is open.
  void OnNextDialog(std::function<void(QFileDialog*)> act) {
    Watcher = std::make_unique<QTimer>();
    Watcher->setInterval(5);
    QTimer* timer = Watcher.get();
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
      if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        timer->stop();
        act(d);
      }
    });
    timer->start();
  }
  // True while no dialog has appeared since OnNextDialog.
  bool StillWaitingForDialog() const { return Watcher && Watcher->isActive(); }
  // Types the name into the dialog's file name field and accepts.
  void AcceptNextDialogWith(const std::string& path) {
    OnNextDialog([path](QFileDialog* d) {
      d->selectFile(QString::fromStdString(path));
      if (auto* edit = d->findChild<QLineEdit*>("fileNameEdit"))
        edit->setText(QString::fromStdString(path));
      static_cast<QDialog*>(d)->accept();  // QFileDialog's own accept: the name is checked
    });
  }
  void CancelNextDialog() {
    OnNextDialog([](QFileDialog* d) { d->reject(); });
  }

  TForm1* Form = nullptr;
  std::vector<std::string> Reports;
  int ReportedRangeErrors = 0;
  Qt::MouseButtons Held;
  Qt::MouseButtons WinHeld;
  std::unique_ptr<QTimer> Watcher;
};

// Writes a small picture with distinct pixels as a 32-bit bitmap file.
inline void WriteTestPicture(const std::string& path, int width, int height) {
  TBitmap b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.ScanLine(y)[x] = uint32_t((x * 4) << 16 | (y * 5) << 8 | ((x + y) * 3 & 0xFF));
  b.SaveToFile(path);
}

inline std::vector<char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace exerciser_test
