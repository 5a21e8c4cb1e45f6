#pragma once
// Components with owners, controls with bounds on a parent, and the
// container base; the event types and the shift state shared by all.
//
// Every call from Qt into client code (Paint, OnPaint, mouse handlers,
// OnClick, OnKeyDown, ...) goes through one guard, GuardedCall, that
// catches the exception and reports it through
// Application->HandleException; the program goes on.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "toolkit/graphics/Canvas.h"
#include "toolkit/graphics/Types.h"

class TObject {
 public:
  virtual ~TObject() = default;
};
using TNotifyEvent = std::function<void(TObject* Sender)>;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
// Shift state: a bit set; test with (Shift & ssCtrl).
enum TShiftFlag : uint32_t {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64
};
using TShiftState = uint32_t;
// crSizeNWSE resizes from top left to bottom right, crSizeNESW from top
// right to bottom left.
enum class TCursor { crDefault, crArrow, crHandPoint, crCross, crSizeNWSE, crSizeNESW };
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;

// Runs `call`; an exception escaping it is reported through
// Application->HandleException(Sender) and goes no further.
void GuardedCall(TObject* Sender, const std::function<void()>& call);

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);  // registers with the owner
  ~TComponent() override;                   // frees owned components (reverse creation order)
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return int(FComponents.size()); }
  TComponent* Components(int Index) const;  // creation order; ERangeError outside
  std::string Name;
  // The design-state flag; always false at run time (there is no designer).
  bool Designing() const { return false; }

 protected:
  // Frees the owned components, the newest first.
  void DestroyComponents();

 private:
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
};

class TWinControl;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // Places the control on the form: its Qt widget becomes a child of the
  // form's widget at (Left, Top).
  void SetParent(TWinControl* AParent);
  TWinControl* Parent() const { return FParent; }

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int value);
  void SetTop(int value);
  // Negative sizes count as 0; a size change repaints the control.
  virtual void SetWidth(int value);
  virtual void SetHeight(int value);
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Rect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }
  TRect ClientRect() const { return Rect(0, 0, FWidth, FHeight); }

  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);

  // Applied to the Qt widget at creation and by FontChanged() after edits.
  TFont Font;
  void FontChanged();

  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor value);

  // Deferred repaint: Paint/OnPaint run from the event loop.
  virtual void Invalidate();
  // Immediate repaint.
  virtual void Repaint();

  // The Qt widget behind the control (tests send QTest events to it).
  QWidget* Widget() const { return FWidget.data(); }

 protected:
  // Each kind of control creates its Qt widget in its constructor and hands
  // it over here; the control owns it.
  void AttachWidget(QWidget* widget);
  void DestroyWidget();
  // After the size changed (the widget is already resized).
  virtual void Resized() {}
  virtual void ColorChanged() {}
  virtual void FontApplied() {}
  // After the widget took the bounds (a control may adjust it).
  virtual void GeometryApplied() {}
  // For forms: the widget is a window whose size is fixed to the bounds.
  void SetTopLevel() { FTopLevel = true; }

 private:
  void ApplyGeometry();
  bool FTopLevel = false;
  QPointer<QWidget> FWidget;
  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  TColor FColor = clBtnFace;
  TCursor FCursor = TCursor::crDefault;
  friend class TWinControl;
};

// A control that holds other controls; TForm is the only one.
class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  int ControlCount() const { return int(FControls.size()); }
  TControl* Controls(int Index) const;  // in the order they were placed

 private:
  friend class TControl;
  std::vector<TControl*> FControls;
};
