#pragma once
// Helpers shared by the surface's own .cpp files; not part of the unit's
// interface.
#include <array>
#include <cstdint>

#include "surface/Corvex.h"

// The dash rule of styled outlines (lines and arcs). Step i of a stroke,
// counted from 0 at its start, is pen-down when the pattern position it
// belongs to and the position 0.9 of a position further on are both set in
// StyleMask (position 0 = bit 15). r is 1 / PenWidth rounded to a float;
// i * r is taken in extended precision, so at widths where r falls below
// 1 / PenWidth (25, 29, 31) a position starts one step late.
bool DashStepDown(uint16_t StyleMask, float r, uint32_t i);

// 1 / PenWidth as the dash rule uses it: computed in extended precision,
// stored as a float.
float DashStepRatio(int PenWidth);

// The fit test of arrow heads, shared by lines and arcs: with Length from
// GetArrowSize and len the stroke's length, an end head is drawn only when
// 1.2 * Length < len, a begin head only when 2.2 * Length < len (whether or
// not an end head is drawn).
bool EndHeadFits(float Length, long double len);
bool BeginHeadFits(float Length, long double len);

// The heads of a line from (x1, y1) to (x2, y2), prepared before its body is
// drawn. dx and dy are the line's differences as floats.
struct LineHeads {
  bool Begin = false, End = false;  // the requested heads that fit
  int16_t sx = 0, sy = 0;           // how far a drawn end moves back along the line
  float ox = 0, oy = 0;             // offset of the base corners across the line
  int Margin = 0;                   // allowance for the changed rectangle
};
LineHeads PrepareLineHeads(const TCorvex& Surface, float dx, float dy);

// A head's triangle: the tip, then the two base corners around Base.
std::array<TPoint, 3> HeadTriangle(TPoint Tip, TPoint Base, float ox, float oy);
