#pragma once
// Small surfaces for the drawing tests, and a legend for their pictures.
#include <cstdint>
#include <memory>

#include "support/AsciiPicture.h"
#include "surface/Corvex.h"

constexpr uint32_t kSheet = 0x00FFFFFF;  // white, level 3
constexpr uint32_t kInk = 0x00000000;    // black, level 0

// A width x height surface with every pixel set to `fill`.
inline std::unique_ptr<TCorvex> MakeSurface(int width, int height, uint32_t fill = kSheet) {
  auto s = std::make_unique<TCorvex>();
  s->SetWidth(width);
  s->SetHeight(height);
  FillBitmap(*s, fill);
  return s;
}

// The surface as '.' (sheet) and 'X' (ink), other words as '?'.
inline std::string Ink(const TCorvex& s) {
  return AsciiPicture(s, 0, 0, s.Width(), s.Height(), {{kSheet, '.'}, {kInk, 'X'}});
}

inline uint32_t& At(TCorvex& s, int x, int y) { return s.ScanLine(y)[x]; }
