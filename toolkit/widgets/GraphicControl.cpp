// The graphic control: a QWidget that shows the control's screen image and
// turns Qt's mouse events into the toolkit's mouse handlers; and the paint
// box on top of it.
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPaintEvent>
#include <QtWidgets/QWidget>
#include <cmath>

#include "toolkit/widgets/GraphicControl.h"
#include "toolkit/widgets/WidgetsInternal.h"

void PaintBitmapArea(QPainter& painter, const TBitmap& bitmap, const QRect& area, QImage& frame) {
  const QRect r = area.intersected(QRect(0, 0, bitmap.Width(), bitmap.Height()));
  if (r.isEmpty()) return;
  if (frame.width() != bitmap.Width() || frame.height() != bitmap.Height())
    frame = QImage(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  // The store runs bottom-up and its top bytes are zero; the frame is
  // top-down and opaque. Only the exposed rows and columns are converted.
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const uint32_t* from = bitmap.ScanLine(y) + r.left();
    auto* to = reinterpret_cast<uint32_t*>(frame.scanLine(y)) + r.left();
    for (int x = 0; x < r.width(); ++x) to[x] = from[x] | 0xFF000000u;
  }
  // Whole-number scale factors and no smoothing: every pixel a crisp square.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(r.topLeft(), frame, r);
}

class CorvexGraphicWidget : public QWidget {
 public:
  explicit CorvexGraphicWidget(TGraphicControl* control) : FControl(control) {
    setMouseTracking(true);  // moves arrive with no button held too
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
  }
  void Detach() { FControl = nullptr; }
  void RequestPaint() { QCoreApplication::postEvent(this, new QEvent(DeferredPaintEventType())); }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == DeferredPaintEventType()) {
      if (FControl && FControl->FPaintPending) FControl->RunPaint();
      return true;
    }
    return QWidget::event(e);
  }

  void paintEvent(QPaintEvent* e) override {
    if (!FControl) return;
    QPainter painter(this);
    PaintBitmapArea(painter, FControl->FScreenImage, e->rect(), FFrame);
  }

  // Every press reaches MouseDown and every release MouseUp. Qt delivers
  // the second press of a double click as a double-click event alone; it is
  // a press with ssDouble. A release that the control never saw (a modal
  // box or dialog took it) is reported before the next move, which shows
  // the button up: no drag outlives its button.
  void mousePressEvent(QMouseEvent* e) override { Press(e, 0); }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    // Where Qt has delivered this press already, the double click is its twin.
    if (FPressed & e->button()) return;
    Press(e, ssDouble);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!FControl) return;
    const QPoint p = Pixel(e);
    ReleaseLost(e, p);
    // While a press holds the pointer, Qt reports entering and leaving
    // only after the release; the control hears of it as the pointer goes.
    SetHovered(rect().contains(p));
    TGraphicControl* c = FControl;
    if (c) GuardedCall(c, [&] { c->MouseMove(ShiftOf(e), p.x(), p.y()); });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const auto button = MouseButtonFromQt(e->button());
    if (!FControl || !button) return;
    FPressed &= ~Qt::MouseButtons(e->button());
    const QPoint p = Pixel(e);
    TGraphicControl* c = FControl;
    GuardedCall(c, [&] { c->MouseUp(*button, ShiftOf(e), p.x(), p.y()); });
    // Released outside: the pointer has left. (A release never enters: the
    // pointer got here by a move, which did.)
    if (e->buttons() == Qt::NoButton && !rect().contains(p)) SetHovered(false);
  }

  void enterEvent(QEnterEvent*) override { SetHovered(true); }
  void leaveEvent(QEvent*) override { SetHovered(false); }

 private:
  // The pixel under the pointer: positions are fractional on scaled
  // screens, and a pixel is the square that holds the position.
  static QPoint Pixel(const QMouseEvent* e) {
    const QPointF p = e->position();
    return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
  }
  static TShiftState ShiftOf(const QMouseEvent* e) { return ShiftStateFromQt(e->modifiers(), e->buttons()); }

  void Press(QMouseEvent* e, TShiftState extra) {
    const auto button = MouseButtonFromQt(e->button());
    if (!FControl || !button) return;
    const QPoint p = Pixel(e);
    FPressed |= e->button();
    TGraphicControl* c = FControl;
    if (c) GuardedCall(c, [&] { c->MouseDown(*button, ShiftOf(e) | extra, p.x(), p.y()); });
  }

  // Reports the releases of the buttons the control saw pressed that `e`
  // shows up, at the position of `e`.
  void ReleaseLost(QMouseEvent* e, QPoint p) {
    const Qt::MouseButtons lost = FPressed & ~e->buttons();
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
      if (!(lost & b) || !FControl) continue;
      FPressed &= ~Qt::MouseButtons(b);
      TGraphicControl* c = FControl;
      const TShiftState shift = ShiftStateFromQt(e->modifiers(), FPressed);
      GuardedCall(c, [&] { c->MouseUp(*MouseButtonFromQt(b), shift, p.x(), p.y()); });
    }
  }

  // One enter, then one leave, whichever of Qt's events or the pointer's
  // moves tell it first.
  void SetHovered(bool inside) {
    if (inside == FHovered || !FControl) return;
    FHovered = inside;
    TGraphicControl* c = FControl;
    GuardedCall(c, [&] {
      if (inside)
        c->MouseEnter();
      else
        c->MouseLeave();
    });
  }

  TGraphicControl* FControl;
  QImage FFrame;
  bool FHovered = false;
  Qt::MouseButtons FPressed;  // pressed on this control and not yet released
};

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {
  FView = new CorvexGraphicWidget(this);
  AttachWidget(FView);
  FScreenImage.Canvas().OnChangeRect = [this](const TRect& r) { ImageChanged(r); };
  Invalidate();
}

TGraphicControl::~TGraphicControl() {
  FView->Detach();
  DestroyWidget();
}

void TGraphicControl::ImageChanged(const TRect& r) {
  // Inside a paint the whole image is shown once the paint is done.
  if (FInPaint || !Widget()) return;
  Widget()->update(QRect(r.Left, r.Top, r.Width(), r.Height()));
}

void TGraphicControl::Invalidate() {
  if (FPaintPending) return;
  FPaintPending = true;
  FView->RequestPaint();
}

void TGraphicControl::Repaint() {
  RunPaint();
  if (Widget() && Widget()->isVisible()) Widget()->repaint();
}

void TGraphicControl::RunPaint() {
  FPaintPending = false;
  if (FInPaint) return;
  FInPaint = true;
  // A windowless control shows its parent behind whatever it paints.
  TCanvas& canvas = Canvas();
  const TBrush saved = canvas.Brush;
  canvas.Brush.Color = Parent() ? Parent()->Color() : Color();
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.FillRect(ClientRect());
  canvas.Brush = saved;
  GuardedCall(this, [this] { Paint(); });
  FInPaint = false;
  if (Widget()) Widget()->update();
}

void TGraphicControl::Resized() {
  FScreenImage.SetSize(Width(), Height());
  Invalidate();
}

void TGraphicControl::MouseDown(TMouseButton, TShiftState, int, int) {}
void TGraphicControl::MouseMove(TShiftState, int, int) {}
void TGraphicControl::MouseUp(TMouseButton, TShiftState, int, int) {}
void TGraphicControl::MouseEnter() {}
void TGraphicControl::MouseLeave() {}

// ---------------------------------------------------------------------------
// TPaintBox

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 105, 105); }

void TPaintBox::Paint() {
  Canvas().Font = Font;
  Canvas().Brush.Color = Color();
  if (OnPaint) OnPaint(this);
}

void TPaintBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TPaintBox::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TPaintBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
