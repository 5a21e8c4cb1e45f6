// Surface core: construction, row addressing, colours and levels, the clip
// rectangle, the span primitives and the rectangle functions.
#include <algorithm>
#include <utility>

#include "surface/Corvex.h"
#include "surface/Paths.h"
#include "toolkit/graphics/Checked.h"

using namespace checked;

uint32_t ColorToPixel(TColor Color) { return TColorToPixelWord(Color); }

void UnionRects(const TRect& A, const TRect& B, TRect& R) {
  R = TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
            std::max(A.Bottom, B.Bottom)};
}

void IntersectRects(const TRect& A, const TRect& B, TRect& R) {
  R = TRect{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
            std::min(A.Bottom, B.Bottom)};
}

void OrderedRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TRect& R) {
  R = TRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

TCorvex::TCorvex() {
  SetWidth(10);
  SetHeight(10);
  FPenWidth = 0;  // differs from 1, so the setter builds the mask
  SetPenWidth(1);
  FStyleMask = PenStyleMasks[0];
  FPenLevel = 0;
  FBrushLevel = 3;
  FPenColor = 0x00000000;
  FBrushColor = 0x00FFFFFF;
  BrushEnabled = true;
  StretchMode = 0;
  FillSize = 0;
  FFillStyle = 100;  // no style has this number, so the setter builds style 0
  SetFillStyle(0);
  ArrowFlags = 0;
  FChangedRect = TRect{-1, -1, -1, -1};
}

// Clip bounds are 16-bit values in the pixel routines, so a surface is at
// most 32767 pixels wide and high; a larger size is refused before it is set.
void TCorvex::SetWidth(int32_t Value) {
  if (Value > MaxSide) throw ERangeError();
  TBitmap::SetWidth(Value);
  UpdateScanInfo();
}

void TCorvex::SetHeight(int32_t Value) {
  if (Value > MaxSide) throw ERangeError();
  TBitmap::SetHeight(Value);
  UpdateScanInfo();
}

void TCorvex::UpdateScanInfo() {
  SetPixelFormat(TPixelFormat::pf32bit);
  const bool tooLarge = Width() > MaxSide || Height() > MaxSide;
  if (Width() < 1 || Height() < 1 || tooLarge) {
    // No pixels: an empty clip rectangle keeps every primitive off memory.
    FRowZero = nullptr;
    FRowStride = 0;
    FClipRect = TRect{0, 0, 0, 0};
    if (tooLarge) throw ERangeError();  // replaced by other means; drawing stays off it
    FClipRect = TRect{0, 0, std::max(Width(), 0), std::max(Height(), 0)};
    return;
  }
  FRowZero = reinterpret_cast<uint8_t*>(ScanLine(0));
  FClipRect = TRect{0, 0, Width(), Height()};
  if (Height() >= 2) {
    const auto row1 = reinterpret_cast<uint8_t*>(ScanLine(1));
    if (row1 > FRowZero) throw EIntOverflow();  // the store must be bottom-up
    FRowStride = ToInt32(FRowZero - row1);
  } else {
    FRowStride = 0;
  }
}

void TCorvex::SetPenColor(TColor Color) {
  FPenColor = (ColorToPixel(Color) & 0x00FFFFFC) | FPenLevel;
}

void TCorvex::SetPenLevel(int Level) {
  FPenLevel = ToUInt8(Level) & 3;
  FPenColor = (FPenColor & 0x00FFFFFC) | FPenLevel;
}

void TCorvex::SetBrushColor(TColor Color) {
  FBrushColor = (ColorToPixel(Color) & 0x00FFFFFC) | FBrushLevel;
}

void TCorvex::SetBrushLevel(int Level) {
  FBrushLevel = ToUInt8(Level) & 3;
  FBrushColor = (FBrushColor & 0x00FFFFFC) | FBrushLevel;
}

void TCorvex::SetClipRect(const TRect& Rect) {
  TRect r = Rect;
  const int32_t w = Width(), h = Height();
  if (r.Left < 0 || r.Left > w) r.Left = 0;
  if (r.Right < 0 || r.Right > w) r.Right = w;
  if (r.Top < 0 || r.Top > h) r.Top = 0;
  if (r.Bottom < 0 || r.Bottom > h) r.Bottom = h;
  if (r.Bottom < r.Top) std::swap(r.Top, r.Bottom);
  if (r.Right < r.Left) std::swap(r.Left, r.Right);
  // A degenerate request means no clipping at all.
  if (r.Left == r.Right || r.Top == r.Bottom) r = TRect{0, 0, std::max(w, 0), std::max(h, 0)};
  FClipRect = r;
}

void SpanOf(TCorvex& Surface, int x1, int y, int x2, uint32_t Color, SpanKernel Kernel) {
  int16_t a = ToInt16(x1), b = ToInt16(x2);
  const int16_t row = ToInt16(y);
  if (a > b) std::swap(a, b);
  const uint32_t word = Color & kColourBits;  // the top byte stays zero
  PixelGrid::Of(Surface).Span(a, row, b, word, Kernel);
}

void TCorvex::HSpan(int x1, int y, int x2, uint32_t Color) {
  WithPath([&](auto path) { SpanOf(*this, x1, y, x2, Color, path.Span()); });
}

void TCorvex::VSpan(int x, int y1, int y2, uint32_t Color) {
  const int16_t col = ToInt16(x);
  int16_t a = ToInt16(y1), b = ToInt16(y2);
  if (a > b) std::swap(a, b);
  PixelGrid::Of(*this).Column(col, a, b, Color & kColourBits);
}

void TCorvex::SetChangedRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int Margin) {
  const int32_t m = ToUInt8(Margin);
  const TRect r{Sub(std::min(x1, x2), m), Sub(std::min(y1, y2), m), Add(std::max(x1, x2), m),
                Add(std::max(y1, y2), m)};
  IntersectRects(r, FClipRect, FChangedRect);
}
