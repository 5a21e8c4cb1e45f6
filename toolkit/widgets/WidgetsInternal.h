#pragma once
// Shared pieces of the widget layer's implementation (not for clients).
#include <QtCore/QEvent>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <optional>

#include "toolkit/widgets/Widgets.h"

class QKeyEvent;

// The QApplication of the toolkit: reports exceptions that escape event
// handlers and gives forms with KeyPreview the first look at key presses.
class CorvexQApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override;
  // The key press that a form has already previewed, while it is delivered.
  static QKeyEvent* PreviewedKey;
};

class FormPreviewScope {
 public:
  explicit FormPreviewScope(QKeyEvent* key) : FSaved(CorvexQApplication::PreviewedKey) {
    CorvexQApplication::PreviewedKey = key;
  }
  ~FormPreviewScope() { CorvexQApplication::PreviewedKey = FSaved; }

 private:
  QKeyEvent* FSaved;
};

// The form whose window holds `widget`, if any.
TForm* FormOfWidget(QWidget* widget);

// A posted event that runs a control's deferred paint.
inline QEvent::Type DeferredPaintEventType() {
  static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
  return type;
}

inline QColor ToQColor(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

std::optional<TMouseButton> MouseButtonFromQt(Qt::MouseButton button);

// Copies the part `area` (in bitmap coordinates, clipped) of a bottom-up
// store into `frame` (resized to the bitmap when needed) as opaque RGB32 and
// paints it on `painter` at the same place, without smoothing.
class QPainter;
void PaintBitmapArea(QPainter& painter, const TBitmap& bitmap, const QRect& area, QImage& frame);
