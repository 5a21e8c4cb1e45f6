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
