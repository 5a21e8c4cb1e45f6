// Lines and pen styles: the dash patterns and the styled line with its
// arrow heads.
#include <cmath>

#include "surface/Corvex.h"
#include "surface/CorvexInternal.h"
#include "toolkit/graphics/Checked.h"

using namespace checked;

float DashStepRatio(int PenWidth) {
  if (PenWidth == 0) throw EZeroDivide();
  return float(1.0L / PenWidth);
}

bool DashStepDown(uint16_t StyleMask, float r, uint32_t i) {
  const long double at = (long double)i * r;
  const uint32_t p = Trunc<uint32_t>(at) & 15;
  const uint32_t q = Trunc<uint32_t>(at + 0.9L) & 15;  // looks ahead 0.9 of a position
  return (StyleMask >> (15 - p) & 1) && (StyleMask >> (15 - q) & 1);
}

void TCorvex::SetPenStyle(int Index) {
  const uint8_t i = ToUInt8(Index);
  FStyleMask = i < PenStyleMasks.size() ? PenStyleMasks[i] : PenStyleMasks[0];
}
