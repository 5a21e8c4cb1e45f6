// Draws on a TCorvex through the installed headers and libraries, and checks
// the pixels that changed and one that must not; with the image library,
// loads a PNG file into a TCorvex and checks its pixels.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "script/Script.h"
#include "surface/Corvex.h"
#include "toolkit/graphics/Types.h"

namespace {
// Both Expect and LoadsAPng add to this count instead of ending the run, and main turns it into
// the exit status.
int failures = 0;

// Only ok decides the result; got is there for the message, so a caller passes the value that best
// explains a failure.
void Expect(bool ok, const char* what, uint32_t got) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s (got %08X)\n", what, unsigned(got));
    ++failures;
  }
}
#ifdef CORVEX_CLIENT_LOADS_PICTURES
// A 2 x 2 RGB PNG: red, (0, 128, 255) / black, (16, 32, 48).
const unsigned char kPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xFD, 0xD4, 0x9A,
    0x73, 0x00, 0x00, 0x00, 0x13, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0xF8, 0xCF, 0xC0, 0xC0,
    0xD0, 0x00, 0x22, 0x18, 0x04, 0x14, 0x0C, 0x00, 0x1A, 0x19, 0x02, 0xDF, 0x64, 0x3A, 0x62, 0xAA,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

void LoadsAPng() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvex-client-picture.png";
  FILE* f = std::fopen(path.c_str(), "wb");
  // The conditions run left to right, so nothing is written when the file did not open. The result
  // of fclose counts too, since buffered bytes may reach the disk only then.
  if (!f || std::fwrite(kPng, 1, sizeof kPng, f) != sizeof kPng || std::fclose(f) != 0) {
    std::fprintf(stderr, "FAILED: cannot write %s\n", path.c_str());
    ++failures;
    return;
  }
  TCorvex picture;
  try {
    picture.LoadFromFile(path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "FAILED: LoadFromFile: %s\n", e.what());
    ++failures;
  }
  // The catch above does not return, so the file is removed after a failed load as well.
  std::remove(path.c_str());
  picture.UpdateScanInfo();
  Expect(picture.Width() == 2 && picture.Height() == 2, "the picture is 2 x 2",
         uint32_t(picture.Width()));
  // A wrong size is already counted by now; returning here keeps the checks below from reading
  // pixels the picture may not have.
  if (picture.Width() != 2 || picture.Height() != 2) return;
  Expect(picture.GetPixel(0, 0) == 0x00FF0000, "pixel (0, 0) is red", picture.GetPixel(0, 0));
  // A pixel is 0x00RRGGBB, so (0, 128, 255) gives the bytes 00, 80, FF.
  Expect(picture.GetPixel(1, 0) == 0x000080FF, "pixel (1, 0)", picture.GetPixel(1, 0));
  Expect(picture.GetPixel(0, 1) == 0x00000000, "pixel (0, 1) is black", picture.GetPixel(0, 1));
  Expect(picture.GetPixel(1, 1) == 0x00102030, "pixel (1, 1)", picture.GetPixel(1, 1));
}
#endif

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

  // TColor holds red in its low byte and a pixel holds it in the third, so 0x000000FF becomes
  // 0x00FF0000.
  const uint32_t red = ColorToPixel(0x000000FF);
  Expect(surface.GetPixel(5, 3) == surface.PenColor(), "the dot has the pen's pixel",
         surface.GetPixel(5, 3));
  // The mask leaves out the top byte and the two low bits of blue, so 0x00FF0003 would still pass
  // as red.
  Expect((surface.GetPixel(5, 3) & 0x00FFFFFCu) == (red & 0x00FFFFFCu), "the dot is red",
         surface.GetPixel(5, 3));
  Expect(surface.GetPixel(7, 3) == 0x00FFFFFF, "a pixel beside the dot stays white",
         surface.GetPixel(7, 3));

  // A recorded call, written as a script and replayed on a white surface.
  script::TRecorder recorder(surface);
  // Row 6 is clear of the dot at (5, 3), so the two drawings do not mix.
  recorder.Line(0, 6, 11, 6);
  TCorvex replayed;
  replayed.SetWidth(12);
  replayed.SetHeight(8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) replayed.PutPixel(x, y, 0x00FFFFFF);
  // The call goes through the text form and back before it is drawn. No pen was set on the
  // replayed surface, so the red must travel with the call.
  script::Replay(script::ReadScript(script::WriteScript(recorder.Script())), replayed);
  Expect(replayed.GetPixel(3, 6) == surface.GetPixel(3, 6), "the replayed line",
         replayed.GetPixel(3, 6));
#ifdef CORVEX_CLIENT_LOADS_PICTURES
  LoadsAPng();
#endif
  if (failures == 0) std::puts("corvex client: ok");
  return failures == 0 ? 0 : 1;
}
