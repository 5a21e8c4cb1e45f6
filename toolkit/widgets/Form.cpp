// The form: a fixed-size top-level window whose background is the form's
// canvas, with the form's own events.
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include "toolkit/widgets/Form.h"
#include "toolkit/widgets/WidgetsInternal.h"

// Joins a form to the Qt window that shows it: the widget turns activation, paint, key and close
// events into calls on the form, and the form drives the widget through FView. Each side holds a
// plain pointer to the other, so ~TForm detaches the widget before deleting it. Size and colour
// changes arrive through Resized and ColorChanged, which bring the background image or the palette
// up to date and then ask for a repaint.
class CorvexFormWidget : public QWidget {
 public:
  explicit CorvexFormWidget(TForm* form)
      : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                             Qt::WindowCloseButtonHint),
        FForm(form) {
    // Qt does not erase the window before paintEvent, so the background image has to cover the
    // exposed area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
  }
  void Detach() { FForm = nullptr; }
  TForm* Form() const { return FForm; }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::WindowActivate && FForm) {
      TForm* form = FForm;
      GuardedCall(form, [form] {
        if (form->OnActivate) form->OnActivate(form);
      });
    }
    return QWidget::event(e);
  }

  void paintEvent(QPaintEvent* e) override {
    if (FForm) FForm->FBackground.PaintExposed(*this, e->rect());
  }

  void keyPressEvent(QKeyEvent* e) override {
    // A press sent to the form itself, unless KeyPreview showed it already;
    // presses that a focused control left unhandled are not the form's.
    const bool toForm =
        e == CorvexQApplication::DeliveredKey && CorvexQApplication::KeyReceiver == this;
    if (FForm && toForm && e != CorvexQApplication::PreviewedKey)
      FForm->KeyDown(e->key(), e->modifiers());
    QWidget::keyPressEvent(e);
  }

  void closeEvent(QCloseEvent* e) override {
    if (FForm && !FForm->CloseQuery()) {
      e->ignore();
      return;
    }
    e->accept();
    // Closing any other form just hides its window, and Show can bring it back.
    if (FForm && Application->MainForm() == FForm) QCoreApplication::quit();
  }

 private:
  TForm* FForm;
};

TForm* FormOfWidget(QWidget* widget) {
  if (!widget) return nullptr;
  // window() climbs to the top-level ancestor, so a control's widget leads to its form; a dialog's
  // widget, or a detached form window, gives null.
  auto* view = dynamic_cast<CorvexFormWidget*>(widget->window());
  return view ? view->Form() : nullptr;
}

TForm::TForm(TComponent* AOwner)
    : TWinControl(AOwner),
      FBackground(
          this, [this] { return Color(); },
          [this] {
            if (OnPaint) OnPaint(this);
          }) {
  // Must come before AttachWidget, which applies the bounds at once and would otherwise treat the
  // window as a placed control.
  SetTopLevel();
  FView = new CorvexFormWidget(this);
  AttachWidget(FView);
  FBackground.Attach(FView);
  // FColor already holds this value; the call is made for ColorChanged, which sets the palette. It
  // needs FView, as does the Resized that SetClientSize triggers by growing the form from 0 x 0.
  SetColor(clBtnFace);
  SetClientSize(400, 300);
}

TForm::~TForm() {
  // A form freed with plain delete after Free's OnDestroy, or one whose
  // OnDestroy is not set, needs nothing more here.
  DoDestroy();
  // Owned controls are freed while FControls and the window still exist, because each one takes
  // itself out of its parent's list and deletes its own widget.
  DestroyComponents();
  if (Application) Application->FormGone(this);
  FBackground.Detach();
  FView->Detach();
  DestroyWidget();
}

void TForm::DoCreate() {
  GuardedCall(this, [this] {
    if (OnCreate) OnCreate(this);
  });
}

void TForm::DoDestroy() {
  if (FDestroyDone) return;
  // Set before the handler runs, so a nested call, or the destructor after Free, does not run
  // OnDestroy again.
  FDestroyDone = true;
  GuardedCall(this, [this] {
    if (OnDestroy) OnDestroy(this);
  });
}

bool TForm::CloseQuery() {
  if (!OnCloseQuery) return true;
  bool canClose = true;
  bool asked = false;
  GuardedCall(this, [&] {
    OnCloseQuery(this, canClose);
    // Reached only when the handler returns normally. After an exception `asked` stays false and
    // the form stays open, whatever canClose holds.
    asked = true;
  });
  return asked && canClose;
}

void TForm::Free() {
  DoDestroy();
  delete this;
}

void TForm::SetCaption(const std::string& value) {
  FCaption = value;
  FView->setWindowTitle(QString::fromStdString(value));
}

void TForm::SetClientSize(int AWidth, int AHeight) { SetBounds(Left(), Top(), AWidth, AHeight); }

void TForm::Resized() {
  FBackground.SetSize(Width(), Height());
  Invalidate();
}

void TForm::ColorChanged() {
  QPalette palette = FView->palette();
  palette.setColor(QPalette::Window, ToQColor(Color()));
  palette.setColor(QPalette::Button, ToQColor(Color()));
  FView->setPalette(palette);
  Invalidate();
}

void TForm::Show() {
  // Centred twice the first time: the frame's size is known only once the
  // window is shown.
  if (!FShownOnce) CentreOnScreen();
  FView->show();
  if (!FShownOnce) {
    FShownOnce = true;
    CentreOnScreen();
  }
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) FView->raise();
  FView->activateWindow();
}

void TForm::Close() { FView->close(); }

void TForm::CentreOnScreen() {
  QScreen* screen = FView->screen() ? FView->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // Before the first show the frame may not be known yet, so the size is at least the client size.
  // A 400 wide frame on an area from 0, 1920 wide, goes to x = (1920 - 400) / 2 = 760.
  const QSize frame = FView->frameGeometry().size().expandedTo(QSize(Width(), Height()));
  FView->move(area.left() + (area.width() - frame.width()) / 2,
              area.top() + (area.height() - frame.height()) / 2);
}

void TForm::PlaceBeside(const TForm& Other) {
  QScreen* screen =
      Other.FView->screen() ? Other.FView->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QRect other = Other.FView->frameGeometry();
  const QSize frame = FView->frameGeometry().size().expandedTo(QSize(Width(), Height()));
  constexpr int gap = 8;
  // With an area of 0 to 1919 and a 400 wide frame, an Other ending at 1000 gives 1408, which
  // fits, so the window goes to x = 1008. An Other spanning 1301 to 1700 gives 2108, too far; the
  // left side gives 1301 - 8 - 400 = 893, which is used.
  if (other.right() + gap + frame.width() <= area.right())
    FView->move(other.right() + gap, other.top());
  else if (other.left() - gap - frame.width() >= area.left())
    FView->move(other.left() - gap - frame.width(), other.top());
  else
    FView->move(area.left(), other.top());
}

void TForm::Invalidate() { FBackground.Invalidate(); }

void TForm::Repaint() { FBackground.Repaint(); }

bool TForm::KeyDown(int qtKey, Qt::KeyboardModifiers modifiers) {
  uint16_t key = KeyCodeFromQt(qtKey);
  if (key == 0 || !OnKeyDown) return false;
  const TShiftState shift = ShiftStateFromQt(modifiers, QGuiApplication::mouseButtons());
  // The handler gets `key` by reference and consumes the press by setting it to 0; that is why 0
  // is turned away above as having no key code.
  GuardedCall(this, [&] { OnKeyDown(this, key, shift); });
  return key == 0;
}
