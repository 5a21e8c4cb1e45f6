// Components with owners, controls with bounds, and the container base.
#include <QtGui/QCursor>
#include <algorithm>

#include "toolkit/graphics/Exceptions.h"
#include "toolkit/widgets/Components.h"
#include "toolkit/widgets/WidgetsInternal.h"

// ---------------------------------------------------------------------------
// TComponent

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
  if (FOwner) FOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Owned components go first, while this object is still registered with its own owner. For a
  // TControl the list is already empty here, because ~TControl made the same call earlier.
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount())
    throw ERangeError("List index out of bounds (" + std::to_string(Index) + ")");
  return FComponents[size_t(Index)];
}

void TComponent::DestroyComponents() {
  // Each entry is popped and its owner link cut before the delete, so the child's ~TComponent does
  // not come back to RemoveComponent on this list. Reading back() afresh each round also copes
  // with a child whose destructor frees a sibling, since the sibling has then removed itself.
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    FComponents.pop_back();
    last->FOwner = nullptr;  // already removed from this list
    delete last;
  }
}

void TComponent::InsertComponent(TComponent* component) { FComponents.push_back(component); }

void TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find(FComponents.begin(), FComponents.end(), component);
  if (it != FComponents.end()) FComponents.erase(it);
}

// ---------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
  // Owned components first: their widgets may be children of this one.
  DestroyComponents();
  if (FParent) {
    auto& list = FParent->FControls;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  DestroyWidget();
}

void TControl::DestroyWidget() {
  if (FWidget) {
    // FWidget is emptied before the delete, so Widget() answers null while the QWidget is torn
    // down. The QPointer is also null when a parent widget deleted this one first, which prevents
    // a second delete.
    QWidget* w = FWidget.data();
    FWidget.clear();
    delete w;
  }
}

void TControl::AttachWidget(QWidget* widget) {
  FWidget = widget;
  widget->setFont(ToQFont(Font));
  ApplyGeometry();
  widget->setEnabled(FEnabled);
}

void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  if (FParent) {
    auto& list = FParent->FControls;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  FParent = AParent;
  if (FParent) FParent->FControls.push_back(this);
  if (FWidget) {
    // Qt hides a widget that gets a new parent and moves it to the parent's origin, so bounds and
    // visibility are applied again afterwards.
    FWidget->setParent(FParent ? FParent->Widget() : nullptr);
    ApplyGeometry();
    // A control without a parent has no window of its own to show in.
    FWidget->setVisible(FParent != nullptr && FVisible);
  }
}

void TControl::ApplyGeometry() {
  if (!FWidget) return;
  // A form's window takes just the size here: Left and Top do not move it, and GeometryApplied
  // does not run.
  if (FTopLevel) {
    FWidget->setFixedSize(FWidth, FHeight);
    return;
  }
  FWidget->setGeometry(FLeft, FTop, FWidth, FHeight);
  GeometryApplied();
}

void TControl::SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
void TControl::SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
void TControl::SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
void TControl::SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Clamping comes before the comparison, so a width of -5 on a control of width 0 counts as no
  // change.
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  const bool sizeChanged = AWidth != FWidth || AHeight != FHeight;
  if (!sizeChanged && ALeft == FLeft && ATop == FTop) return;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  // The widget takes the new bounds first, so a Resized override finds it at its new size; a pure
  // move skips Resized.
  ApplyGeometry();
  if (sizeChanged) Resized();
}

void TControl::SetVisible(bool value) {
  FVisible = value;
  // Showing a widget without a parent would open it as a window of its own, so the wish is just
  // kept in FVisible until SetParent applies it. Hiding needs no parent.
  if (FWidget && (FParent || !value)) FWidget->setVisible(value);
}

void TControl::SetEnabled(bool value) {
  FEnabled = value;
  if (FWidget) FWidget->setEnabled(value);
}

void TControl::FontChanged() {
  if (FWidget) FWidget->setFont(ToQFont(Font));
  FontApplied();
}

void TControl::SetColor(TColor value) {
  FColor = value;
  ColorChanged();
}

void TControl::SetCursor(TCursor value) {
  FCursor = value;
  if (!FWidget) return;
  switch (value) {
    case TCursor::crDefault: FWidget->unsetCursor(); break;
    case TCursor::crArrow: FWidget->setCursor(Qt::ArrowCursor); break;
    case TCursor::crHandPoint: FWidget->setCursor(Qt::PointingHandCursor); break;
    case TCursor::crCross: FWidget->setCursor(Qt::CrossCursor); break;
    case TCursor::crSizeNWSE: FWidget->setCursor(Qt::SizeFDiagCursor); break;
    case TCursor::crSizeNESW: FWidget->setCursor(Qt::SizeBDiagCursor); break;
  }
}

void TControl::Invalidate() {
  if (FWidget) FWidget->update();
}

void TControl::Repaint() {
  if (FWidget) FWidget->repaint();
}

// ---------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

// Runs before ~TControl, while FControls still exists. With FParent null, a child freed later does
// not reach into this list.
TWinControl::~TWinControl() {
  // Controls placed on this one but owned elsewhere lose their parent.
  for (TControl* child : FControls) child->FParent = nullptr;
  FControls.clear();
}

TControl* TWinControl::Controls(int Index) const {
  if (Index < 0 || Index >= ControlCount())
    throw ERangeError("Control index out of bounds (" + std::to_string(Index) + ")");
  return FControls[size_t(Index)];
}

std::optional<TMouseButton> MouseButtonFromQt(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return TMouseButton::mbLeft;
    case Qt::RightButton: return TMouseButton::mbRight;
    case Qt::MiddleButton: return TMouseButton::mbMiddle;
    // Buttons such as back and forward have no counterpart; an empty result lets the caller drop
    // the event.
    default: return std::nullopt;
  }
}
