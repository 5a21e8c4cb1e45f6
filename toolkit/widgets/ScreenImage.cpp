// The screen image shared by graphic controls and forms.
#include "toolkit/widgets/ScreenImage.h"

#include <QtCore/QMetaObject>
#include <QtGui/QPainter>

#include "toolkit/widgets/Components.h"

namespace {

// Copies the part `area` (in bitmap coordinates, clipped) of a bottom-up
// store into `frame` (resized to the bitmap when needed) as opaque RGB32 and
// paints it on `painter` at the same place, without smoothing.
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

}  // namespace

TScreenImage::TScreenImage(TObject* Sender, std::function<TColor()> Background,
                           std::function<void()> Paint)
    : FSender(Sender), FBackground(std::move(Background)), FPaint(std::move(Paint)) {
  FImage.Canvas().OnChangeRect = [this](const TRect& r) { Changed(r); };
}

void TScreenImage::Invalidate() {
  if (FPaintPending || !FView) return;
  FPaintPending = true;
  // A posted call: it goes with the widget if that is deleted first.
  QMetaObject::invokeMethod(
      FView.data(),
      [this] {
        if (FPaintPending) RunPaint();
      },
      Qt::QueuedConnection);
}

void TScreenImage::Repaint() {
  RunPaint();
  if (FView && FView->isVisible()) FView->repaint();
}

void TScreenImage::RunPaint() {
  FPaintPending = false;
  if (FInPaint) return;
  FInPaint = true;
  TCanvas& canvas = FImage.Canvas();
  const TBrush saved = canvas.Brush;
  canvas.Brush.Color = FBackground();
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.FillRect(Rect(0, 0, FImage.Width(), FImage.Height()));
  canvas.Brush = saved;
  GuardedCall(FSender, FPaint);
  FInPaint = false;
  if (FView) FView->update();
}

void TScreenImage::Changed(const TRect& R) {
  // Inside a paint the whole image is shown once the paint is done.
  if (FInPaint || !FView) return;
  FView->update(QRect(R.Left, R.Top, R.Width(), R.Height()));
}

void TScreenImage::PaintExposed(QWidget& Widget, const QRect& Area) {
  QPainter painter(&Widget);
  PaintBitmapArea(painter, FImage, Area, FFrame);
}
