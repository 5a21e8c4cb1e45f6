// Draws on a TCorvex through the installed headers and libraries, and checks
// the pixels that changed and one that must not.
#include <cstdio>

#include "script/Script.h"
#include "surface/Corvex.h"
#include "toolkit/graphics/Types.h"

namespace {
int failures = 0;

void Expect(bool ok, const char* what, uint32_t got) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s (got %08X)\n", what, unsigned(got));
    ++failures;
  }
}
}  // namespace

int main() {
  TCorvex surface;
  surface.SetWidth(12);
  surface.SetHeight(8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) surface.PutPixel(x, y, 0x00FFFFFF);

  surface.SetPenColor(0x000000FF);  // red, as a TColor ($00BBGGRR)
  surface.SetPenWidth(1);
  surface.Dot(5, 3);

  const uint32_t red = ColorToPixel(0x000000FF);
  Expect(surface.GetPixel(5, 3) == surface.PenColor(), "the dot has the pen's pixel",
         surface.GetPixel(5, 3));
  Expect((surface.GetPixel(5, 3) & 0x00FFFFFCu) == (red & 0x00FFFFFCu),
         "the dot is red", surface.GetPixel(5, 3));
  Expect(surface.GetPixel(7, 3) == 0x00FFFFFF, "a pixel beside the dot stays white",
         surface.GetPixel(7, 3));

  // A recorded call, written as a script and replayed on a white surface.
  script::TRecorder recorder(surface);
  recorder.Line(0, 6, 11, 6);
  TCorvex replayed;
  replayed.SetWidth(12);
  replayed.SetHeight(8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) replayed.PutPixel(x, y, 0x00FFFFFF);
  script::Replay(script::ReadScript(script::WriteScript(recorder.Script())), replayed);
  Expect(replayed.GetPixel(3, 6) == surface.GetPixel(3, 6), "the replayed line", replayed.GetPixel(3, 6));
  if (failures == 0) std::puts("corvex client: ok");
  return failures == 0 ? 0 : 1;
}
