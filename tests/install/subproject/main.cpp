// Draws two dots on a TCorvex built as a subproject and checks its pixels.
#include <cstdio>

#include "surface/Corvex.h"

int main() {
  TCorvex surface;
  surface.SetWidth(12);
  surface.SetHeight(8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) surface.PutPixel(x, y, 0x00FFFFFF);

  // Black is 0 in both the TColor and the pixel byte order.
  surface.SetPenColor(0);
  surface.SetPenWidth(1);
  surface.Dot(2, 4);
  surface.Dot(9, 4);

  int failures = 0;
  // Each dot is compared with the pen colour the surface itself reports, not with a literal.
  for (int x : {2, 9})
    if (surface.GetPixel(x, 4) != surface.PenColor()) {
      std::fprintf(stderr, "FAILED: pixel (%d, 4) is %08X\n", x, unsigned(surface.GetPixel(x, 4)));
      ++failures;
    }
  // Column 5 lies three or more pixels from either dot, so a pen of width 1 must leave it white.
  if (surface.GetPixel(5, 4) != 0x00FFFFFF) {
    std::fprintf(stderr, "FAILED: pixel (5, 4) between the dots changed\n");
    ++failures;
  }
  if (failures == 0) std::puts("corvex subproject client: ok");
  return failures == 0 ? 0 : 1;
}
