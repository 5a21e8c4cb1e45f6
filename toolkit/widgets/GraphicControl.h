#pragma once
// The graphic control, which shows its own screen image, and the paint box.
#include "toolkit/graphics/Bitmap.h"
#include "toolkit/widgets/Components.h"
#include "toolkit/widgets/ScreenImage.h"

class CorvexGraphicWidget;

// A control without a window of its own in the toolkit's sense; here a
// QWidget that shows its screen image, a TBitmap of the control's size.
// Paint runs on Invalidate, on a size change and when the control is first
// shown; the window system's exposures re-show the image. Drawing on the
// canvas outside a paint shows at once without running Paint.
//
// Mouse: moves arrive with no button held too; a press captures the
// pointer, so a drag that leaves the control keeps reporting moves and the
// release, with negative coordinates left of or above it. MouseEnter and
// MouseLeave follow the pointer, during such a drag too.
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;

  TCanvas& Canvas() { return FScreenImage.Image().Canvas(); }
  // What the user sees of the control (tests read it).
  const TBitmap& ScreenImage() const { return FScreenImage.Image(); }

  void Invalidate() override;
  void Repaint() override;

 protected:
  // Redraws the screen image. Before it runs, the image is erased with the
  // parent's colour, as a windowless control shows its parent behind it.
  virtual void Paint() {}
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);  // also with no button held
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseEnter();  // the pointer entered the control
  virtual void MouseLeave();  // the pointer left the control
  void Resized() override;

 private:
  friend class CorvexGraphicWidget;
  // Erased with the parent's colour, then Paint.
  TScreenImage FScreenImage;
  CorvexGraphicWidget* FView = nullptr;
};

class TPaintBox : public TGraphicControl {  // default size 105 x 105
 public:
  explicit TPaintBox(TComponent* AOwner);
  TNotifyEvent OnPaint;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseEnter, OnMouseLeave;  // the pointer entered or left the box

 protected:
  // The canvas takes the control's font and colour, then OnPaint runs.
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseEnter() override;
  void MouseLeave() override;
};
