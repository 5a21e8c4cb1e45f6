// Fuzz target: image loading. The input is written to a file that
// TBitmap::LoadFromFile reads into a TCorvex, as the exerciser's picture tool
// does; a picture that loads is then read through UpdateScanInfo and copied
// into a small surface with PutPicture.
//
// A load may succeed or raise EFileError, EInvalidGraphic or EOutOfResources
// whose message names the file; anything else is a finding, and so is:
//   - a loaded bitmap outside 1..32767 on a side, or with a top byte set;
//   - a failed load that changed the bitmap's size or pixels.
#include <QtCore/QtGlobal>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#include "surface/Corvex.h"
#include "toolkit/graphics/Exceptions.h"

namespace {

std::string gFileName;
const bool kTrace = std::getenv("CORVEX_FUZZ_TRACE") != nullptr;

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

std::vector<uint32_t> Store(const TBitmap& b) {
  std::vector<uint32_t> all;
  if (b.Width() > 0)
    for (int32_t y = 0; y < b.Height(); ++y) all.insert(all.end(), b.ScanLine(y), b.ScanLine(y) + b.Width());
  return all;
}

void WriteInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(gFileName.c_str(), "wb");
  if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
    std::perror(gFileName.c_str());
    std::abort();
  }
}

void CheckFailure(const TCorvex& picture, const std::vector<uint32_t>& before, const Exception& e,
                  const char* kind) {
  if (kTrace) std::fprintf(stderr, "%s: %s\n", kind, e.Message.c_str());
  if (e.Message.find(gFileName) == std::string::npos)
    Finding(std::string(kind) + " does not name the file: " + e.Message);
  if (picture.Width() != 3 || picture.Height() != 2 || Store(picture) != before)
    Finding(std::string("a failed load changed the bitmap (") + kind + ": " + e.Message + ")");
}

void CheckPicture(TCorvex& picture) {
  const int32_t w = picture.Width(), h = picture.Height();
  if (kTrace) std::fprintf(stderr, "loaded %d x %d\n", w, h);
  if (w < 1 || h < 1 || w > 32767 || h > 32767)
    Finding("loaded a picture of " + std::to_string(w) + " x " + std::to_string(h));
  for (uint32_t p : Store(picture))
    if (p & 0xFF000000u) Finding("loaded a pixel with a top byte: " + std::to_string(p));
  picture.UpdateScanInfo();
  // The picture tool: the whole picture into the clip rectangle.
  TCorvex display;
  display.SetWidth(16);
  display.SetHeight(12);
  for (uint8_t mode : {0, 1}) {
    display.StretchMode = mode;
    try {
      display.PutPicture(display.ClipRect(), picture, TRect{0, 0, w, h});
    } catch (const ERangeError&) {  // proportions too extreme for the destination
    } catch (const EZeroDivide&) {
    }
  }
}

void SilenceQt(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvex-fuzz-imageio-XXXXXX";
  if (!::mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  gFileName = dir + "/picture.bmp";
  static const std::string folder = dir;
  std::atexit([] {
    ::unlink(gFileName.c_str());
    ::rmdir(folder.c_str());
  });
  // Corrupt files make Qt's readers complain on every input.
  if (!kTrace) qInstallMessageHandler(SilenceQt);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteInput(data, size);
  TCorvex picture;
  picture.SetWidth(3);
  picture.SetHeight(2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) picture.ScanLine(y)[x] = uint32_t(0x00102030 * (1 + x + 3 * y)) & 0x00FFFFFF;
  const std::vector<uint32_t> before = Store(picture);
  try {
    picture.LoadFromFile(gFileName);
  } catch (const EFileError& e) {
    CheckFailure(picture, before, e, "EFileError");
    return 0;
  } catch (const EInvalidGraphic& e) {
    CheckFailure(picture, before, e, "EInvalidGraphic");
    return 0;
  } catch (const EOutOfResources& e) {
    CheckFailure(picture, before, e, "EOutOfResources");
    return 0;
  } catch (const std::exception& e) {
    Finding(std::string("LoadFromFile raised ") + typeid(e).name() + ": " + e.what());
  } catch (...) {
    Finding("LoadFromFile raised an unknown exception");
  }
  CheckPicture(picture);
  return 0;
}
