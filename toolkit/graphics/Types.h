#pragma once
// Basic value types of the toolkit: rectangles, points and colours.
#include <cstdint>

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Left and Top inclusive, Right and Bottom exclusive unless an operation
// says otherwise.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TPoint Point(int32_t x, int32_t y) { return TPoint{x, y}; }
inline TRect Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return TRect{l, t, r, b}; }

// A toolkit colour: $00BBGGRR, red in the low byte.
using TColor = uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
// The desktop's face colour of buttons and dialogs, fixed on this toolkit.
constexpr TColor clBtnFace = 0xF0F0F0;

// The colour bits of a pixel word (and of a TColor); every pixel a bitmap
// or its canvas writes has a zero top byte.
constexpr uint32_t kColourBits = 0x00FFFFFF;

// $00BBGGRR -> pixel word $00RRGGBB.
constexpr uint32_t TColorToPixelWord(TColor c) {
  return ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16);
}
// pixel word $00RRGGBB -> $00BBGGRR (the same swap both ways).
constexpr TColor PixelWordToTColor(uint32_t p) { return TColorToPixelWord(p); }
