// The progress box: a QProgressDialog in steps of a thousandth.
#include "toolkit/widgets/Progress.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QProgressDialog>

namespace {
// The bar moves in thousandths: often enough to look smooth and to answer
// Cancel at once, seldom enough that the events it runs cost nothing.
constexpr int kSteps = 1000;
}  // namespace

TProgressDialog::TProgressDialog(TComponent* AOwner) : TComponent(AOwner) {}

TProgressDialog::~TProgressDialog() = default;

void TProgressDialog::Start(size_t total) {
  Finish();
  FTotal = total;
  FLast = -1;
  FShown = false;
  if (!QApplication::instance()) return;
  // Made here rather than kept: a QProgressDialog counts its time, and
  // shows itself, from when it is made.
  QWidget* parent = QApplication::activeWindow();
  FDialog = std::make_unique<QProgressDialog>(QString::fromStdString(Text),
                                              QStringLiteral("Cancel"), 0, kSteps, parent);
  FDialog->setWindowTitle(QString::fromStdString(Title));
  FDialog->setWindowModality(Qt::ApplicationModal);
  FDialog->setMinimumDuration(ShowAfterMs);
  FDialog->setAutoClose(false);
  FDialog->setAutoReset(false);
  FDialog->setValue(0);
}

bool TProgressDialog::Progress(size_t done) {
  if (!FDialog) return true;
  const int step = FTotal == 0 ? kSteps : int(std::min(done, FTotal) * kSteps / FTotal);
  if (step != FLast) {
    FLast = step;
    FDialog->setValue(step);  // shows the box once the estimate says so; runs events when up
    FShown = FShown || FDialog->isVisible();
  }
  return !FDialog->wasCanceled();
}

void TProgressDialog::Finish() {
  if (!FDialog) return;
  FDialog->hide();
  FDialog.reset();
}
