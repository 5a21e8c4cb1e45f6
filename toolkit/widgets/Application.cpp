// The application object: the QApplication, the message loop, and the one
// place where exceptions that escape event handlers are reported.
#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <cstdio>

#include "toolkit/graphics/Exceptions.h"
#include "toolkit/widgets/Application.h"
#include "toolkit/widgets/WidgetsInternal.h"

// The application object lives for the whole process (it is never freed:
// Qt's own globals are gone by the time static destructors would run). Run
// frees the forms and the QApplication when the main form closes.
TApplication* Application = new TApplication;

void GuardedCall(TObject* Sender, const std::function<void()>& call) {
  try {
    call();
  } catch (...) {
    Application->HandleException(Sender);
  }
}

// The last line of defence: an exception that escapes an event handler
// without passing a guard is reported here, and the event loop goes on.
// With KeyPreview, the form sees key presses before the focused control.
bool CorvexQApplication::notify(QObject* receiver, QEvent* event) {
  try {
    if (event->type() == QEvent::KeyPress && receiver->isWidgetType()) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Without KeyPreview a form sees only the keys sent to itself, not
      // those that a focused control left unhandled.
      KeyDeliveryScope scope(key, receiver);
      if (TForm* form = FormOfWidget(static_cast<QWidget*>(receiver)); form && form->KeyPreview) {
        if (form->KeyDown(key->key(), key->modifiers())) return true;
        scope.Previewed();  // the form must not see it again on its own widget
      }
      return QApplication::notify(receiver, event);
    }
    return QApplication::notify(receiver, event);
  } catch (...) {
    Application->HandleException(nullptr);
    return false;
  }
}

QKeyEvent* CorvexQApplication::PreviewedKey = nullptr;
QKeyEvent* CorvexQApplication::DeliveredKey = nullptr;
QObject* CorvexQApplication::KeyReceiver = nullptr;

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() = default;

bool TApplication::Initialized() const { return QApplication::instance() != nullptr; }

void TApplication::Initialize() {
  static int argc = 1;
  static char name[] = "corvex";
  static char* argv[] = {name, nullptr};
  Initialize(argc, argv);
}

void TApplication::Initialize(int& argc, char** argv) {
  if (!QApplication::instance()) {
    // One logical pixel is one surface pixel: whole-number scale factors only.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    FOwnedApp = std::make_unique<CorvexQApplication>(argc, argv);
  }
  // The loop ends when the main form closes, not when a dialog does.
  QApplication::setQuitOnLastWindowClosed(false);
  InstallQtTextEngine();
}

void TApplication::FormCreated(TForm* form) {
  if (!FMainForm) {
    FMainForm = form;
    form->Show();
  }
}

void TApplication::FormGone(TForm* form) {
  if (FMainForm == form) FMainForm = nullptr;
}

void TApplication::Run() {
  if (!Initialized()) Initialize();
  if (FMainForm) {
    if (!FMainForm->Widget()->isVisible()) FMainForm->Show();
    QApplication::exec();
  }
  // Shutdown: every form runs OnDestroy and is freed, newest first.
  while (ComponentCount() > 0) {
    TComponent* last = Components(ComponentCount() - 1);
    if (auto* form = dynamic_cast<TForm*>(last))
      form->Free();
    else
      delete last;
  }
  // The QApplication stays until the process ends: Qt objects that client
  // code still holds may need it.
}

void TApplication::ProcessMessages() {
  if (!Initialized()) return;
  // Deferred paints are posted events; the repaints they request are too.
  for (int round = 0; round < 3; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

void TApplication::ShowException(const std::exception& E) {
  // Every report reads alike: a capital first, a full stop last.
  const std::string message = ReportText(E.what());
  if (!Initialized()) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return;
  }
  // The box carries the caption of the window it reports for: the sender's,
  // else the active one's, else the main form's.
  QWidget* window = FReportWindow ? FReportWindow.data() : QApplication::activeWindow();
  if (!window && FMainForm) window = FMainForm->Widget();
  QString title = QString::fromStdString(Title);
  if (title.isEmpty() && window) title = window->windowTitle();
  if (title.isEmpty()) title = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
  if (title.isEmpty()) title = QCoreApplication::applicationName();
  QMessageBox box(QMessageBox::Critical, title, QString::fromStdString(message), QMessageBox::Ok,
                  window);
  box.exec();
}

void TApplication::HandleException(TObject* Sender) {
  const auto* control = dynamic_cast<const TControl*>(Sender);
  const QPointer<QWidget> previous = FReportWindow;
  FReportWindow = control && control->Widget() ? control->Widget()->window() : nullptr;
  struct Restore {
    QPointer<QWidget>& window;
    QPointer<QWidget> previous;
    ~Restore() { window = previous; }
  } restore{FReportWindow, previous};
  const auto report = [&](const std::exception& e) {
    try {
      if (OnException)
        OnException(Sender, e);
      else
        ShowException(e);
    } catch (const std::exception& inner) {
      std::fprintf(stderr, "exception while reporting an exception: %s\n", inner.what());
    } catch (...) {
      std::fprintf(stderr, "exception while reporting an exception\n");
    }
  };
  try {
    throw;
  } catch (const std::bad_alloc&) {
    report(Exception("Not enough memory"));  // not "std::bad_alloc"
  } catch (const std::exception& e) {
    report(e);
  } catch (...) {
    report(Exception("Unknown exception"));
  }
}

uint16_t KeyCodeFromQt(int qtKey) {
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
    return uint16_t(qtKey);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return uint16_t(0x70 + (qtKey - Qt::Key_F1));
  switch (qtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
  }
}

TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}
