#pragma once
// The unit Corvex: TCorvex, a 32-bit bitmap that draws with its own pixel
// engine, and its unit-level rectangle functions.
//
// Pixel word: $00RRGGBB; the two lowest bits (the low bits of blue) are the
// pixel's level 0..3. A primitive writes colour word C over pixel P only when
// (C and 3) <= (P and 3): level 0 is the top layer, and a flood fill stops at
// level-0 pixels. Every operation but PutPicture is clipped to ClipRect.
//
// Coordinates that the pixel routines take are 16-bit signed; every routine
// takes int and checks its values itself (ERangeError), and coordinate
// arithmetic is overflow-checked (EIntOverflow). Pixels written before an
// error stay written.
#include <array>
#include <cstdint>
#include <span>

#include "toolkit/graphics/Bitmap.h"
#include "toolkit/graphics/Types.h"

// The dash patterns of SetPenStyle; position 0 is bit 15, a set bit = pen down.
inline constexpr std::array<uint16_t, 20> PenStyleMasks = {
    0xFFFF, 0xAAAA, 0xCCCC, 0xEEEE, 0xF0F0, 0xF8F8, 0xFCFC, 0xFEFE, 0x8888, 0xC0C0,
    0xE0E0, 0xFF00, 0x8080, 0xBEBE, 0x9C9C, 0xDEDE, 0xFF18, 0xFF88, 0xFFE4, 0xFFFA};

// Length of an arrow head relative to its width, indexed by the shape bits.
inline constexpr std::array<float, 4> ArrowLengthFactors = {2.5f, 1.0f, 0.5f, 0.25f};

// ArrowFlags bits.
inline constexpr uint8_t ArrowBegin = 0x40;
inline constexpr uint8_t ArrowEnd = 0x80;

class TWorkers;  // surface/Workers.h

class TCorvex : public TBitmap {
 public:
  // Create: a 10 x 10 surface with the defaults listed in the field comments.
  TCorvex();

  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;
  // Forces 32-bit pixels and refreshes RowZero, RowStride and ClipRect (the
  // whole bitmap). Call it after replacing the pixels by other means.
  void UpdateScanInfo();

  // --- Fields that clients write directly ---
  uint8_t ArrowFlags = 0;    // bits 0-1 size, 2-3 shape, $40 begin head, $80 end head
  bool BrushEnabled = true;  // closed shapes are filled with the brush
  uint8_t FillSize = 0;      // 0 = 8-pixel pattern, 1 = 24-pixel pattern
  uint8_t StretchMode = 0;   // 0 = "full source", other = "full dest"

  // --- Fields read through same-named accessors, changed by operations only ---
  uint8_t PenWidth() const { return FPenWidth; }
  uint32_t PenColor() const { return FPenColor; }
  uint8_t PenLevel() const { return FPenLevel; }
  uint32_t BrushColor() const { return FBrushColor; }
  uint8_t BrushLevel() const { return FBrushLevel; }
  const TRect& ClipRect() const { return FClipRect; }
  uint8_t FillStyle() const { return FFillStyle; }
  const TRect& ChangedRect() const { return FChangedRect; }
  const std::array<uint8_t, 8>& Pattern8() const { return FPattern8; }
  const std::array<uint32_t, 24>& Pattern24() const { return FPattern24; }
  const std::array<uint32_t, 32>& PenMask() const { return FPenMask; }
  uint16_t StyleMask() const { return FStyleMask; }
  uint8_t PenRadius() const { return FPenRadius; }
  const uint8_t* RowZero() const { return FRowZero; }
  int32_t RowStride() const { return FRowStride; }

  // --- Colours and levels (surface core) ---
  void SetPenColor(TColor Color);
  void SetPenLevel(int Level);  // 8-bit; reduced to Level and 3
  void SetBrushColor(TColor Color);
  void SetBrushLevel(int Level);  // 8-bit; reduced to Level and 3

  // --- Clipping and the span layer (surface core) ---
  void SetClipRect(const TRect& Rect);
  void HSpan(int x1, int y, int x2, uint32_t Color);
  void VSpan(int x, int y1, int y2, uint32_t Color);
  void SetChangedRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int Margin);

  // --- Pen and dots ---
  void SetPenWidth(int Width);  // 8-bit; 0 raises ERangeError, above 32 gives 32
  void StampPen(int x, int y);
  void Dot(int32_t x, int32_t y);
  void PenLine(int x1, int y1, int x2, int y2);

  // --- Lines and pen styles ---
  void SetPenStyle(int Index);  // 8-bit; 20 and above select solid
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

  // --- Polygons ---
  // High = Points.size() - 1; counts outside 3..40 draw nothing.
  void FillPolygon(std::span<const TPoint> Points);
  void Polygon(std::span<const TPoint> Points);

  // --- Arrow heads ---
  void GetArrowSize(float& Length, float& HalfWidth) const;

  // --- Ellipses and arcs ---
  void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
           int32_t y4);

  // --- Rounded rectangles ---
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int Radius);

  // --- Fill styles and flood fill ---
  void SetFillStyle(int Style);  // 8-bit; above 15 builds empty patterns
  void FloodFill(int X, int Y);

  // --- Pixels and picture copy ---
  uint32_t GetPixel(int X, int Y) const;
  void PutPixel(int X, int Y, uint32_t Value);
  void PutPicture(const TRect& Dest, const TCorvex& Source, const TRect& Src);

  // --- Workers (surface/Workers.h) ---
  // Threads that share the rows of one large call: the union writer's
  // flush, the flood fill's marking and painting, the picture copy's rows.
  // None by default (null): every call runs on the caller's thread.
  void SetWorkers(TWorkers* Workers) { FWorkers = Workers; }
  TWorkers* Workers() const { return FWorkers; }

 private:
  uint8_t FPenWidth = 0;
  uint32_t FPenColor = 0;
  uint8_t FPenLevel = 0;
  uint32_t FBrushColor = 0x00FFFFFF;
  uint8_t FBrushLevel = 3;
  TRect FClipRect{};
  uint8_t FFillStyle = 100;
  TRect FChangedRect{-1, -1, -1, -1};
  std::array<uint8_t, 8> FPattern8{};
  std::array<uint32_t, 24> FPattern24{};
  std::array<uint32_t, 32> FPenMask{};
  uint16_t FStyleMask = 0xFFFF;
  uint8_t FPenRadius = 0;
  uint8_t* FRowZero = nullptr;
  int32_t FRowStride = 0;
  TWorkers* FWorkers = nullptr;
};

// Unit-level functions.
void UnionRects(const TRect& A, const TRect& B, TRect& R);
void IntersectRects(const TRect& A, const TRect& B, TRect& R);
void OrderedRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TRect& R);
uint32_t ColorToPixel(TColor Color);
// Index functions of the picture copy: v >= 0, 16-bit unsigned results.
uint16_t TruncIndex(float v);
uint16_t CeilIndex(float v);
