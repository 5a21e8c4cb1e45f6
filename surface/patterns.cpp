// patterns
#include "surface/Corvex.h"
#include "toolkit/graphics/Checked.h"

void TCorvex::SetFillStyle(int Style) {
  const uint8_t s = checked::ToUInt8(Style);
  if (s == FFillStyle) return;
  FFillStyle = s;
}
