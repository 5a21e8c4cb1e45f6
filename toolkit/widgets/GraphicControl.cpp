// The graphic control: a QWidget that shows the control's screen image and
// turns Qt's mouse events into the toolkit's mouse handlers; and the paint
// box on top of it.
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtWidgets/QWidget>
#include <cmath>

#include "toolkit/widgets/GraphicControl.h"
#include "toolkit/widgets/WidgetsInternal.h"

class CorvexGraphicWidget : public QWidget {
 public:
  explicit CorvexGraphicWidget(TGraphicControl* control) : FControl(control) {
    setMouseTracking(true);  // moves arrive with no button held too
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
  }
  void Detach() { FControl = nullptr; }

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (FControl) FControl->FScreenImage.PaintExposed(*this, e->rect());
  }

  // Every press reaches MouseDown and every release MouseUp. Qt delivers
  // the second press of a double click as a double-click event alone; it is
  // a press with ssDouble. A release that the control never saw (a modal
  // box or dialog took it) is reported before the next move, which shows
  // the button up: no drag outlives its button.
  void mousePressEvent(QMouseEvent* e) override { Press(e, 0); }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    // Where Qt has delivered this very press already (same button, same
    // time), the double click is its twin.
    if ((FPressed & e->button()) && e->timestamp() == FLastPressTime) return;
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
  static TShiftState ShiftOf(const QMouseEvent* e) {
    return ShiftStateFromQt(e->modifiers(), e->buttons());
  }

  void Press(QMouseEvent* e, TShiftState extra) {
    const auto button = MouseButtonFromQt(e->button());
    if (!FControl || !button) return;
    const QPoint p = Pixel(e);
    FPressed |= e->button();
    FLastPressTime = e->timestamp();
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
  bool FHovered = false;
  Qt::MouseButtons FPressed;  // pressed on this control and not yet released
  quint64 FLastPressTime = 0;
};

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner),
      // A windowless control shows its parent behind whatever it paints.
      FScreenImage(
          this, [this] { return Parent() ? Parent()->Color() : Color(); }, [this] { Paint(); }) {
  FView = new CorvexGraphicWidget(this);
  AttachWidget(FView);
  FScreenImage.Attach(FView);
  Invalidate();
}

TGraphicControl::~TGraphicControl() {
  FScreenImage.Detach();
  FView->Detach();
  DestroyWidget();
}

void TGraphicControl::Invalidate() { FScreenImage.Invalidate(); }

void TGraphicControl::Repaint() { FScreenImage.Repaint(); }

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

void TPaintBox::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TPaintBox::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}
