#pragma once
// TCanvas: drawing on a TBitmap with the toolkit's own rasterizer. Colours
// are TColor ($00BBGGRR); every pixel written has a zero top byte. Text is
// the one operation that goes to a font engine, behind the ITextEngine seam,
// so this library builds without any GUI toolkit.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "toolkit/graphics/Types.h"

class TBitmap;

struct TPen {
  TColor Color = clBlack;
  int32_t Width = 1;
};

enum class TBrushStyle { bsSolid, bsClear };

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
};

struct TFont {
  std::string Name = "MS Sans Serif";
  // Character height in pixels; Size is the same height in points at 96 dpi.
  int32_t Height = 11;
  bool Bold = false;
  TColor Color = clBlack;
  int32_t Size() const { return (Height * 72 + 48) / 96; }
  void SetSize(int32_t points) { Height = (points * 96 + 36) / 72; }
};

// Only plain source copy exists; the mode is recorded for clients that set it.
enum class TCopyMode { cmSrcCopy };

// The font engine behind TextOut/TextWidth/TextHeight. Without one, text
// draws nothing and measures 0.
class ITextEngine {
 public:
  virtual ~ITextEngine() = default;
  // Draws `text` with its top-left corner at (x, y) onto `target`, clipped to
  // the bitmap; `background` is filled behind the text when not null.
  virtual void TextOut(TBitmap& target, int32_t x, int32_t y, std::string_view text,
                       const TFont& font, const TColor* background) = 0;
  virtual int32_t TextWidth(std::string_view text, const TFont& font) = 0;
  virtual int32_t TextHeight(std::string_view text, const TFont& font) = 0;
};
void SetTextEngine(ITextEngine* engine);

class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap) : FBitmap(bitmap) {}

  TPen Pen;
  TBrush Brush;
  TFont Font;
  TCopyMode CopyMode = TCopyMode::cmSrcCopy;
  // Called after every operation that changed pixels, with the rectangle of
  // the bitmap that the operation may have changed (the whole bitmap where
  // an operation does not say); controls show their screen image at once
  // through it.
  std::function<void(const TRect&)> OnChangeRect;

  TBitmap& Bitmap() { return FBitmap; }

  // Fills Left <= x < Right, Top <= y < Bottom with the brush colour
  // (nothing with a clear brush), clipped to the bitmap.
  void FillRect(const TRect& rect);
  // Copies `source` of `canvas` into `dest` of this canvas: a plain copy when
  // both have the same size, nearest-pixel scaling otherwise; clipped to both
  // bitmaps. An inverted or empty rectangle copies nothing.
  void CopyRect(const TRect& dest, TCanvas& canvas, const TRect& source);
  // Copies the whole of `bitmap` with its top-left corner at (x, y).
  void Draw(int32_t x, int32_t y, const TBitmap& bitmap);

  // Pixel access in TColor; reads outside the bitmap give 0xFFFFFFFF and
  // writes outside are ignored.
  TColor GetPixel(int32_t x, int32_t y) const;
  void SetPixel(int32_t x, int32_t y, TColor color);

  // Outline in the pen, filled with the brush unless it is clear. Right and
  // Bottom are exclusive: the outline's right and bottom lines are at
  // Right - 1 and Bottom - 1.
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  // The ellipse inscribed in the box x1 <= x < x2, y1 <= y < y2.
  void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // A rectangle whose corners are quarter ellipses of size x3 by y3.
  void RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);
  // Lines in the pen; LineTo includes the start point and excludes the end.
  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t x, int32_t y);
  TPoint PenPos() const { return FPenPos; }

  // Text with its top-left corner at (x, y), in Font; the background is
  // filled with the brush colour unless the brush is clear.
  void TextOut(int32_t x, int32_t y, std::string_view text);
  int32_t TextWidth(std::string_view text) const;
  int32_t TextHeight(std::string_view text) const;

 private:
  void Changed();                     // the whole bitmap may have changed
  void Changed(const TRect& bounds);  // only `bounds` (clipped to the bitmap)
  TBitmap& FBitmap;
  TPoint FPenPos;
};
