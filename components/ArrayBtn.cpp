// TKwoArrayBtn: a grid of latching push buttons that paints itself and
// tracks the mouse. Every state change is drawn at once on the control's
// canvas; only a change of BtnShape waits for a deferred repaint.
#include <algorithm>

#include "components/kwo7components.h"
#include "toolkit/graphics/Checked.h"

const TBtnColors KwoBtnColors{
    /*FaceColor*/ 0xC0C0C0,
    /*DownFaceColor*/ 0xF0F0F0,
    /*FrameColor*/ 0x808080,
    /*LightColor*/ 0xFFFFFF,
    /*DarkColor*/ 0x202020,
};

namespace {

// State byte: status in bits 7..6, mode in 5..4, group in 3..0.
constexpr uint8_t kStatusShift = 6;
constexpr uint8_t kStatusMask = 0xC0;
// Status stFlat, mode 1 (latching), group 0.
constexpr uint8_t kResetState = 0x50;

// The button-number accessors only know entries 0..NoBtn.
uint8_t CheckedBtnNr(int BtnNr) {
  if (BtnNr < 0 || BtnNr > TKwoArrayBtn::NoBtn)
    throw ERangeError("Button number out of range (0..48)");
  return static_cast<uint8_t>(BtnNr);
}

}  // namespace

TKwoArrayBtn::TKwoArrayBtn(TComponent* AOwner) : TGraphicControl(AOwner) {
  // A copy: the control never touches the canvas font again, an owner that
  // writes on the buttons sets the canvas font itself.
  Canvas().Font = Font;
  FHotBtn = NoBtn;
  FBtnShape = TBtnShape::bs3D;
  FBtnEdge = 1;
  FColors = &KwoBtnColors;
  FRows = 2;
  FColumns = 2;
  ResetBtnStates();
  FBtnWidth = 40;
  FBtnHeight = 30;
  FBtnSpacing = 5;
  FBorder = 10;
  UpdateSize();
}

// ---------------------------------------------------------------- properties

void TKwoArrayBtn::SetBorder(int Value) {
  FBorder = checked::ToUInt8(Value);
  UpdateSize();
}

void TKwoArrayBtn::SetBtnHeight(int Value) {
  FBtnHeight = std::max<uint8_t>(checked::ToUInt8(Value), 10);
  UpdateSize();
}

void TKwoArrayBtn::SetBtnSpacing(int Value) {
  FBtnSpacing = checked::ToUInt8(Value);
  UpdateSize();
}

void TKwoArrayBtn::SetBtnShape(TBtnShape Value) {
  if (Value != TBtnShape::bsFlat && Value != TBtnShape::bs3D)
    throw ERangeError("Invalid button shape");
  FBtnShape = Value;
  Invalidate();
}

void TKwoArrayBtn::SetBtnWidth(int Value) {
  FBtnWidth = std::max<uint8_t>(checked::ToUInt8(Value), 10);
  UpdateSize();
}

void TKwoArrayBtn::SetBtnEdge(int Value) {
  FBtnEdge = std::clamp<uint8_t>(checked::ToUInt8(Value), 1, 2);
  PaintAllBtns();
}

void TKwoArrayBtn::SetColumns(int Value) {
  const uint8_t columns = std::clamp<uint8_t>(checked::ToUInt8(Value), 1, MaxBtns);
  if (columns * FRows > MaxBtns) FRows = 1;
  FColumns = columns;
  RowsOrColumnsChanged();
}

void TKwoArrayBtn::SetRows(int Value) {
  const uint8_t rows = std::clamp<uint8_t>(checked::ToUInt8(Value), 1, MaxBtns);
  if (rows * FColumns > MaxBtns) FColumns = 1;
  FRows = rows;
  RowsOrColumnsChanged();
}

// Every button is up again, without events. The size change repaints the
// control; when the size stays the same the pressed buttons would still
// show down, so the control is repainted all the same.
void TKwoArrayBtn::RowsOrColumnsChanged() {
  ResetBtnStates();
  const int oldWidth = Width(), oldHeight = Height();
  UpdateSize();
  if (Width() == oldWidth && Height() == oldHeight) Invalidate();
}

// ---------------------------------------------------------------- button state

TBtnStatus TKwoArrayBtn::GetBtnStatus(int BtnNr) const {
  return static_cast<TBtnStatus>(FBtnStates[CheckedBtnNr(BtnNr)] >> kStatusShift);
}

int TKwoArrayBtn::GetBtnMode(int BtnNr) const { return (FBtnStates[CheckedBtnNr(BtnNr)] >> 4) & 3; }

int TKwoArrayBtn::GetBtnGroup(int BtnNr) const { return FBtnStates[CheckedBtnNr(BtnNr)] & 0x0F; }

void TKwoArrayBtn::SetBtnStatus(int BtnNr, TBtnStatus Status) {
  uint8_t& state = FBtnStates[CheckedBtnNr(BtnNr)];
  state =
      static_cast<uint8_t>((state & ~kStatusMask) | (static_cast<uint8_t>(Status) << kStatusShift));
}

void TKwoArrayBtn::ResetBtnStates() {
  for (int n = 0; n <= MaxBtns; ++n) FBtnStates[n] = n < BtnCount() ? kResetState : 0;
}

// A button that exists: a number of the grid whose status is not stHidden
// (NoBtn always reads as stHidden).
bool TKwoArrayBtn::IsLiveBtn(uint8_t BtnNr) const {
  return BtnNr != NoBtn && GetBtnStatus(BtnNr) != TBtnStatus::stHidden;
}

void TKwoArrayBtn::ReleaseBtn(int BtnNr) {
  if (GetBtnStatus(BtnNr) != TBtnStatus::stDown) return;
  SetBtnStatus(BtnNr, TBtnStatus::stFlat);
  PaintBtn(BtnNr, TBtnStatus::stFlat);
}

// Pops up every other pressed button of the group of BtnNr, without events.
void TKwoArrayBtn::ReleaseBtnGroup(int BtnNr) {
  const int group = GetBtnGroup(BtnNr);
  for (int m = 0; m < BtnCount(); ++m) {
    if (m == BtnNr || GetBtnGroup(m) != group || GetBtnStatus(m) != TBtnStatus::stDown) continue;
    SetBtnStatus(m, TBtnStatus::stFlat);
    PaintBtn(m, TBtnStatus::stFlat);
  }
}

// ---------------------------------------------------------------- geometry

void TKwoArrayBtn::UpdateSize() {
  if (FRows == 0) FRows = 1;
  if (FColumns == 0) FColumns = 1;
  using checked::Add, checked::Mul, checked::Sub;
  const int width = Add(Sub(Mul(FBtnWidth + FBtnSpacing, FColumns), FBtnSpacing), 2 * FBorder);
  const int height = Add(Sub(Mul(FBtnHeight + FBtnSpacing, FRows), FBtnSpacing), 2 * FBorder);
  SetWidth(width);
  SetHeight(height);
}

void TKwoArrayBtn::GetBtnRect(int BtnNr, TRect& R) const {
  const uint8_t n = checked::ToUInt8(BtnNr);
  const int col = n % FColumns, row = n / FColumns;
  R.Left = FBorder + col * (FBtnWidth + FBtnSpacing);
  R.Right = R.Left + FBtnWidth;
  R.Top = FBorder + row * (FBtnHeight + FBtnSpacing);
  R.Bottom = R.Top + FBtnHeight;
}

TRect TKwoArrayBtn::GetBtnRect(int BtnNr) const {
  TRect R;
  GetBtnRect(BtnNr, R);
  return R;
}

// The button whose sensitive part holds (X, Y), or NoBtn. The sensitive part
// leaves out the bevel on every side and one more pixel inside the left and
// top bevels; points left of or above the grid have remainders of 0 or less.
uint8_t TKwoArrayBtn::HitTest(int X, int Y) const {
  using checked::Sub;
  const int x = Sub(X, FBorder), y = Sub(Y, FBorder);
  const int cw = FBtnWidth + FBtnSpacing, ch = FBtnHeight + FBtnSpacing;
  const int rx = x % cw, ry = y % ch;                             // sign of the dividend
  const bool hit = x < FColumns * cw && y < FRows * ch &&         //
                   FBtnEdge < rx && rx < FBtnWidth - FBtnEdge &&  //
                   FBtnEdge < ry && ry < FBtnHeight - FBtnEdge;
  if (!hit) return NoBtn;
  return static_cast<uint8_t>((y / ch) * FColumns + x / cw);
}

// ---------------------------------------------------------------- painting

void TKwoArrayBtn::PaintBtn(int BtnNr, TBtnStatus Status) {
  TCanvas& canvas = Canvas();
  const TRect R = GetBtnRect(BtnNr);
  canvas.Pen.Width = 1;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  if (Status == TBtnStatus::stHidden) {
    canvas.Brush.Color = Color();
    canvas.FillRect(R);
    return;
  }

  TColor face = FColors->FaceColor, firstPen = FColors->FrameColor, secondPen = FColors->FrameColor;
  if (Status == TBtnStatus::stDown) {
    face = FColors->DownFaceColor;
    firstPen = FColors->DarkColor;
    secondPen = FColors->LightColor;
  } else if (Status == TBtnStatus::stHI) {
    firstPen = FColors->LightColor;
    secondPen = FColors->DarkColor;
  }
  canvas.Brush.Color = face;

  if (FBtnShape == TBtnShape::bs3D) {
    // Top and left edges in the first pen, bottom and right in the second:
    // raised when highlighted, sunken when down, a grey frame when up.
    canvas.FillRect(R);
    DrawBevel(canvas, R, FBtnEdge, firstPen, secondPen);
  } else {
    // The pixels outside the rounded corners keep what was there.
    const int corner = std::clamp(FBtnHeight / 2, 10, 40);
    canvas.Pen.Width = FBtnEdge;
    canvas.Pen.Color = firstPen;
    canvas.RoundRect(R.Left + 1, R.Top + 1, R.Right, R.Bottom, corner, corner);
  }

  // The brush is still solid in the face colour: text the owner writes gets
  // it as its background.
  if (!Designing() && onBtnPaint) onBtnPaint(this, static_cast<uint8_t>(BtnNr), Status);
}

void TKwoArrayBtn::PaintAllBtns() {
  for (int n = 0; n < BtnCount(); ++n) PaintBtn(n, GetBtnStatus(n));
}

void TKwoArrayBtn::Paint() {
  // A full repaint shows no highlight until the pointer moves again.
  FHotBtn = NoBtn;
  TCanvas& canvas = Canvas();
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Brush.Color = Color();
  canvas.Pen.Width = 1;
  canvas.FillRect(Rect(0, 0, Width(), Height()));
  if (FBorder > 0) {
    // One pixel wide whatever Border is.
    const TColor lit = FBtnShape == TBtnShape::bs3D ? FColors->LightColor : FColors->FrameColor;
    DrawBevel(canvas, Rect(0, 0, Width(), Height()), 1, lit, FColors->FrameColor);
  }
  for (int n = 0; n < BtnCount(); ++n) {
    const TBtnStatus status = GetBtnStatus(n);
    if (status != TBtnStatus::stHidden) PaintBtn(n, status);
  }
}

// ---------------------------------------------------------------- mouse

// Hot tracking, also while a mouse button is held. A pressed button is never
// repainted by it; the cursor changes only when the hot button changes.
void TKwoArrayBtn::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  TrackHotBtn(X, Y);
}

void TKwoArrayBtn::TrackHotBtn(int X, int Y) {
  uint8_t nr = HitTest(X, Y);
  if (!IsLiveBtn(nr)) nr = NoBtn;
  if (nr == FHotBtn) return;
  SetCursor(nr != NoBtn ? TCursor::crHandPoint : TCursor::crArrow);
  if (IsLiveBtn(FHotBtn) && GetBtnStatus(FHotBtn) != TBtnStatus::stDown)
    PaintBtn(FHotBtn, TBtnStatus::stFlat);
  if (nr != NoBtn && GetBtnStatus(nr) != TBtnStatus::stDown) PaintBtn(nr, TBtnStatus::stHI);
  FHotBtn = nr;
}

// A press acts on the button under the pointer, also when no move went
// before it (after a full repaint, which forgets the hot button), and only
// when that button is up; the shift state is not used. A press on a button
// that is down changes nothing and is only told through onBtnRepress.
void TKwoArrayBtn::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  TrackHotBtn(X, Y);
  if (FHotBtn == NoBtn) return;
  if (GetBtnStatus(FHotBtn) == TBtnStatus::stDown) {
    if (!Designing() && onBtnRepress) onBtnRepress(this, FHotBtn, TBtnStatus::stDown, Button);
    return;
  }
  if (GetBtnStatus(FHotBtn) != TBtnStatus::stFlat) return;
  const uint8_t pressed = FHotBtn;
  SetBtnStatus(pressed, TBtnStatus::stDown);
  PaintBtn(pressed, TBtnStatus::stDown);
  ReleaseBtnGroup(pressed);
  if (!Designing() && onBtnChange) onBtnChange(this, pressed, TBtnStatus::stDown, Button);
}

void TKwoArrayBtn::MouseEnter() {
  TGraphicControl::MouseEnter();
  if (!Designing() && OnEnter) OnEnter(this);
}

// The cursor is left as it is.
void TKwoArrayBtn::MouseLeave() {
  TGraphicControl::MouseLeave();
  if (IsLiveBtn(FHotBtn)) {
    if (GetBtnStatus(FHotBtn) != TBtnStatus::stDown) PaintBtn(FHotBtn, TBtnStatus::stFlat);
  }
  FHotBtn = NoBtn;
  if (!Designing() && OnLeave) OnLeave(this);
}
