// Tkwo7ColorPicker: a generated palette of square cells in a bevelled frame
// that reports the colour of the cell under a mouse-up. It keeps no
// selection and shows no hover feedback.
#include <algorithm>

#include "components/kwo7components.h"
#include "toolkit/graphics/Checked.h"

const TLevelTable Levels2{0, 255};
const TLevelTable Levels4{0, 112, 208, 255};
const TLevelTable Levels8{0, 80, 128, 160, 192, 216, 240, 255};

namespace {

// Per colour depth: intensities per primary (cells on the short side), the
// last colour number, the intensity table and the largest cell pitch.
struct TDepthInfo {
  int LevelCount;
  int LastIndex;
  const TLevelTable* Levels;
  uint8_t MaxCsquare;
};

const TDepthInfo& DepthInfo(TcolorDepth depth) {
  static const TDepthInfo table[] = {
      {2, 7, &Levels2, 40},
      {4, 63, &Levels4, 20},
      {8, 511, &Levels8, 10},
  };
  const auto i = static_cast<uint8_t>(depth);
  if (i > 2) throw ERangeError("Invalid colour depth");
  return table[i];
}

// The frame colours are stored as given; only their colour bytes reach
// the screen image, whose top byte stays zero.
TColor FrameColor(int32_t value) { return static_cast<TColor>(value) & kColourBits; }

}  // namespace

Tkwo7ColorPicker::Tkwo7ColorPicker(TComponent* AOwner) : TGraphicControl(AOwner) {
  FCsquare = 10;
  Fborder = 4;
  Fcolordepth = TcolorDepth::cb512;
  Fdirection = Tcolorboxdir::cbHor;
  Fborderlight = 0xFFFFFF;
  Fborderdark = 0;
  FLevels = &Levels8;
  UpdateSize();
}

int Tkwo7ColorPicker::LevelCount() const { return DepthInfo(Fcolordepth).LevelCount; }
int Tkwo7ColorPicker::LastIndex() const { return DepthInfo(Fcolordepth).LastIndex; }

// ---------------------------------------------------------------- properties

void Tkwo7ColorPicker::Setdirection(Tcolorboxdir Value) {
  if (Value != Tcolorboxdir::cbHor && Value != Tcolorboxdir::cbVert)
    throw ERangeError("Invalid colour box direction");
  Fdirection = Value;
  UpdateSize();
}

void Tkwo7ColorPicker::Setcolordepth(TcolorDepth Value) {
  const TDepthInfo& info = DepthInfo(Value);
  Fcolordepth = Value;
  FLevels = info.Levels;
  SetCsquare(FCsquare);  // limits the pitch for the new depth
  UpdateSize();
}

void Tkwo7ColorPicker::SetCsquare(int Value) {
  uint8_t pitch = std::min(checked::ToUInt8(Value), DepthInfo(Fcolordepth).MaxCsquare);
  if (pitch < 5) pitch = 5;
  FCsquare = pitch;
  UpdateSize();
}

void Tkwo7ColorPicker::Setborder(int Value) {
  Fborder = std::min<uint8_t>(checked::ToUInt8(Value), 10);
  UpdateSize();
}

void Tkwo7ColorPicker::Setborderlight(int32_t Value) {
  Fborderlight = Value;
  Paint();  // at once, not deferred
}

void Tkwo7ColorPicker::Setborderdark(int32_t Value) {
  Fborderdark = Value;
  Paint();
}

// ---------------------------------------------------------------- geometry

// The extra pixel of each side holds the closing grid line.
void Tkwo7ColorPicker::UpdateSize() {
  const int n = LevelCount();
  const int shortSide = n * FCsquare + 2 * Fborder + 1;
  const int longSide = n * (n * FCsquare) + 2 * Fborder + 1;
  if (Fdirection == Tcolorboxdir::cbHor) {
    SetWidth(longSide);
    SetHeight(shortSide);
  } else {
    SetWidth(shortSide);
    SetHeight(longSide);
  }
}

// Colour number Index: red changes from cell to cell, green every n cells,
// and each row of the horizontal layout has one blue intensity.
void Tkwo7ColorPicker::GetCell(int Index, TColorCell& Cell) const {
  const int n = LevelCount();
  const int r = Index % n, g = (Index / n) % n, b = Index / (n * n);
  const TLevelTable& L = *FLevels;
  Cell.X = Fborder + (Index % (n * n)) * FCsquare;
  Cell.Y = Fborder + (Index / (n * n)) * FCsquare;
  Cell.Color = L.at(r) + 256 * L.at(g) + 65536 * L.at(b);
}

// ---------------------------------------------------------------- painting

void Tkwo7ColorPicker::Paint() {
  TCanvas& canvas = Canvas();
  const int W = Width(), H = Height(), B = Fborder, C = FCsquare;
  canvas.Pen.Color = clBlack;
  canvas.Pen.Width = 1;
  canvas.Brush.Style = TBrushStyle::bsSolid;

  // The frame: light top and left, dark bottom and right, so it looks raised
  // with the default colours.
  DrawBevel(canvas, Rect(0, 0, W, H), B, FrameColor(Fborderlight), FrameColor(Fborderdark));

  for (int i = 0; i <= LastIndex(); ++i) {
    TColorCell cell;
    GetCell(i, cell);
    if (Fdirection == Tcolorboxdir::cbVert) std::swap(cell.X, cell.Y);
    canvas.Brush.Color = static_cast<TColor>(cell.Color);
    canvas.FillRect(Rect(cell.X, cell.Y, cell.X + C, cell.Y + C));
  }

  // The grid lies on the first pixel column and row of every cell; the last
  // line closes it on the extra pixel. It follows the control's current size.
  canvas.Pen.Color = clBlack;
  int m = (W - 2 * B) / C;
  if (m >= 0)
    for (int k = 0; k <= m; ++k) {
      const int x = B + k * C;
      canvas.MoveTo(x, B);
      canvas.LineTo(x, H - B);
    }
  m = (H - 2 * B) / C;
  if (m >= 0)
    for (int k = 0; k <= m; ++k) {
      const int y = B + k * C;
      canvas.MoveTo(B, y);
      canvas.LineTo(W - B, y);
    }
}

// ---------------------------------------------------------------- selection

// Only points strictly inside the outer grid lines select; a point on an
// inner grid line selects the cell to its right or below it.
void Tkwo7ColorPicker::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  const int B = Fborder;
  if (!(B < X && X < Width() - B - 1 && B < Y && Y < Height() - B - 1)) return;
  const int n = LevelCount();
  int cx = (X - B) / FCsquare, cy = (Y - B) / FCsquare;
  if (Fdirection == Tcolorboxdir::cbVert) std::swap(cx, cy);
  // A control made larger than its palette has points beyond the cells;
  // they name no colour.
  if (cx >= n * n || cy >= n) return;
  TColorCell cell;
  GetCell(cx + cy * (n * n), cell);
  if (OnSelect) OnSelect(this, cell.Color);
}
