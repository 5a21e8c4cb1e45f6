#pragma once
// Shared pieces of the widget layer's implementation (not for clients).
#include <QtCore/QEvent>
#include <QtGui/QColor>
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
  // The key press being delivered, the widget it was sent to, and whether
  // a form with KeyPreview has seen it already.
  static QKeyEvent* DeliveredKey;
  static QObject* KeyReceiver;
  static QKeyEvent* PreviewedKey;
};

class KeyDeliveryScope {
 public:
  KeyDeliveryScope(QKeyEvent* key, QObject* receiver)
      : FKey(CorvexQApplication::DeliveredKey),
        FReceiver(CorvexQApplication::KeyReceiver),
        FPreviewed(CorvexQApplication::PreviewedKey) {
    CorvexQApplication::DeliveredKey = key;
    CorvexQApplication::KeyReceiver = receiver;
  }
  void Previewed() { CorvexQApplication::PreviewedKey = CorvexQApplication::DeliveredKey; }
  ~KeyDeliveryScope() {
    CorvexQApplication::DeliveredKey = FKey;
    CorvexQApplication::KeyReceiver = FReceiver;
    CorvexQApplication::PreviewedKey = FPreviewed;
  }

 private:
  QKeyEvent* FKey;
  QObject* FReceiver;
  QKeyEvent* FPreviewed;
};

// The form whose window holds `widget`, if any.
TForm* FormOfWidget(QWidget* widget);

inline QColor ToQColor(TColor c) {
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

std::optional<TMouseButton> MouseButtonFromQt(Qt::MouseButton button);
