#pragma once
// The flood fill's marks in the top byte of each pixel word, during one
// call only, and its two paths: the reference (surface/floodfill.cpp) and
// the fast one (surface/fast/floodfill.cpp). Both take a seed inside
// ClipRect.
#include <cstdint>

#include "surface/Corvex.h"

constexpr uint32_t kArrivalMask = 0x03000000u;  // direction of the step that entered the pixel
constexpr int kArrivalShift = 24;
constexpr uint32_t SeedBit = 0x08000000u;
constexpr uint32_t BlockedBit = 0x10000000u;  // a wall, or already reached
constexpr uint32_t FilledBit = 0x20000000u;   // reached: part of the filled area

void ReferenceFloodFill(TCorvex& Surface, int seedX, int seedY);
void FastFloodFill(TCorvex& Surface, int seedX, int seedY);
