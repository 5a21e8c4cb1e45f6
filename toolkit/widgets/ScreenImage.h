#pragma once
// The screen image of a graphic control or a form: a TBitmap of its size
// that its paint handlers draw and that the window system's paint events
// only copy to the widget.
//
// A paint erases the image with the background colour, runs the paint
// handler (guarded) and shows the whole image. Invalidate defers it to the
// event loop, once however often it is asked for; Repaint runs it now.
// Drawing on the canvas outside a paint shows at once, without a paint.
#include <functional>

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include "toolkit/graphics/Bitmap.h"
#include "toolkit/graphics/Types.h"

class TObject;

class TScreenImage {
 public:
  // `Background` gives the erase colour at each paint; `Paint` draws the
  // image; an exception it raises is reported for `Sender`.
  TScreenImage(TObject* Sender, std::function<TColor()> Background, std::function<void()> Paint);
  TScreenImage(const TScreenImage&) = delete;
  TScreenImage& operator=(const TScreenImage&) = delete;

  // The widget that shows the image; none after Detach.
  void Attach(QWidget* View) { FView = View; }
  void Detach() { FView = nullptr; }

  TBitmap& Image() { return FImage; }
  const TBitmap& Image() const { return FImage; }
  void SetSize(int Width, int Height) { FImage.SetSize(Width, Height); }

  void Invalidate();
  void Repaint();
  // For the widget's paint event: copies `area` of the image, as it is.
  void PaintExposed(QWidget& Widget, const QRect& Area);

 private:
  void RunPaint();
  void Changed(const TRect& R);

  TObject* FSender;
  std::function<TColor()> FBackground;
  std::function<void()> FPaint;
  TBitmap FImage;
  QImage FFrame;  // the image as the widget paints it, kept between exposures
  QPointer<QWidget> FView;
  bool FInPaint = false;
  bool FPaintPending = false;
};
