// The exerciser's own costs per mouse event, on Qt's offscreen platform:
// the real TForm1 driven with Qt mouse events on its drawing area, each
// event followed by the paints it posts. One benchmark iteration is one
// move event of a drag.
#include <benchmark/benchmark.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <memory>
#include <random>

#include "app/Unit1.h"
#include "support/GuiTest.h"

namespace {

class Exerciser {
 public:
  Exerciser() {
    guitest::App();
    Form = new TForm1(Application);
    Form->Show();
    (void)QTest::qWaitForWindowExposed(Form->Widget());
    Settle();
  }
  ~Exerciser() {
    Form->Free();
    Settle();
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) Application->ProcessMessages();
  }
  void Send(QEvent::Type type, int x, int y, Qt::MouseButton button) {
    if (type == QEvent::MouseButtonPress) Held |= button;
    if (type == QEvent::MouseButtonRelease) Held &= ~Qt::MouseButtons(button);
    QWidget* w = Form->PaintBox1->Widget();
    // Shift: the points are taken as they are, not snapped to the grid.
    QMouseEvent e(type, QPointF(x, y), QPointF(w->mapToGlobal(QPoint(x, y))), button, Held,
                  Qt::ShiftModifier);
    QApplication::sendEvent(w, &e);
  }
  void Down(int x, int y) { Send(QEvent::MouseButtonPress, x, y, Qt::LeftButton); }
  void Move(int x, int y) { Send(QEvent::MouseMove, x, y, Qt::NoButton); }
  void Up(int x, int y) { Send(QEvent::MouseButtonRelease, x, y, Qt::LeftButton); }
  // A tool button, pressed on the tool bar.
  void PressTool(int BtnNr) {
    const TRect r = Form->mainbtn->GetBtnRect(BtnNr);
    const QPoint c((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    QWidget* w = Form->mainbtn->Widget();
    QMouseEvent move(QEvent::MouseMove, QPointF(c), QPointF(w->mapToGlobal(c)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, c);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, c);
    Settle();
  }
  TToolController& C() { return Form->Controller; }

  TForm1* Form = nullptr;
  Qt::MouseButtons Held;
};

// One rubber-band move: the band from (100, 100) to a point near (500, 400),
// so a 400 x 300 box, alternating by one pixel.
void RubberBand(benchmark::State& st, int tool, int penWidth, int radius) {
  Exerciser ex;
  ex.PressTool(tool);
  ex.C().CurPenWidth = uint8_t(penWidth);
  ex.C().CurRectRadius = uint8_t(radius);
  ex.Down(100, 100);
  int k = 0;
  for (auto _ : st) {
    ++k;
    ex.Move(500 - (k & 1), 400 - (k & 1));
    Application->ProcessMessages();
  }
  ex.Up(500, 400);
  Exerciser::Settle();
}

// One step of a picture-corner drag with a 2000 x 1500 picture: the picture
// is re-stretched into the moved clip area on every step.
void PictureCorner(benchmark::State& st) {
  Exerciser ex;
  auto picture = std::make_unique<TCorvex>();
  picture->SetWidth(2000);
  picture->SetHeight(1500);
  std::mt19937 g(5);
  for (int y = 0; y < 1500; ++y)
    for (int x = 0; x < 2000; ++x) picture->ScanLine(y)[x] = g() & 0x00FFFFFF;
  // As after loading a picture through the open dialog into the whole area.
  ex.C().CurrentTool = ToolPicture;
  ex.C().Picture = std::move(picture);
  ex.Move(0, 0);  // over the top-left handle
  ex.Down(0, 0);
  int k = 0;
  for (auto _ : st) {
    ++k;
    ex.Move(100 + (k & 1) * 7, 80 + (k & 1) * 5);
    Application->ProcessMessages();
  }
  ex.Up(100, 80);
  Exerciser::Settle();
}

}  // namespace

BENCHMARK_CAPTURE(RubberBand, line pen 32, ToolLine, 32, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RubberBand, ellipse 400x300, ToolEllipse, 1, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RubberBand, rounded rectangle radius 20, ToolRectangle, 1, 20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(PictureCorner)->Name("picture corner drag 2000x1500")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
