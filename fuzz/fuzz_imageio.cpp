// Fuzz target: image loading. The input is written to a file that
// TBitmap::LoadFromFile reads into a TCorvex, as the exerciser's picture tool
// does, then read again through a symlink to it, and a truncated copy of it
// is read too; a picture that loads is then read through UpdateScanInfo and
// copied into a small surface with PutPicture.
//
// A load may succeed or raise EFileError, EInvalidGraphic or EOutOfResources
// whose message names the file; anything else is a finding, and so is:
//   - a loaded bitmap outside 1..MaxSide on a side, or with a top byte set;
//   - a failed load that changed the bitmap's size or pixels;
//   - a load through the symlink that differs from the load of the file;
//   - a loaded pixel that came from uninitialised memory: every allocation
//     of up to 64 KiB (a picture of up to 128 x 128 pixels) is filled with a
//     pattern first, a different one for each of two loads of the same file,
//     and the two pictures must be equal;
//   - a load slower than a bound proportional to the picture's size.
// Inputs up to 64 KiB are tried (a JPEG scan list takes a few KB), unless
// -max_len says otherwise.
#include <QImageReader>
#include <QtCore/QtGlobal>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "surface/Corvex.h"
#include "toolkit/graphics/Exceptions.h"

namespace {

std::string gFolder, gFileName, gLinkName, gCutName;
const bool kTrace = std::getenv("CORVEX_FUZZ_TRACE") != nullptr;

// The byte that fills every allocation, 0 for none.
volatile int gFillByte = 0;

}  // namespace

// AddressSanitizer calls this after every allocation. Larger blocks come
// straight from the system, zeroed, and calloc counts on that: they are
// left alone.
extern "C" void __sanitizer_malloc_hook(const volatile void* pointer, size_t size) {
  if (gFillByte && size <= 64 * 1024) std::memset(const_cast<void*>(pointer), gFillByte, size);
}

namespace {

// A load's time may be 1 s plus 200 ns per pixel of the picture (with the
// sanitizers' slowdown).
constexpr double kBaseSeconds = 1.0;
constexpr double kSecondsPerPixel = 200e-9;

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

std::vector<uint32_t> Store(const TBitmap& b) {
  std::vector<uint32_t> all;
  if (b.Width() > 0)
    for (int32_t y = 0; y < b.Height(); ++y)
      all.insert(all.end(), b.ScanLine(y), b.ScanLine(y) + b.Width());
  return all;
}

void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
    std::perror(name.c_str());
    std::abort();
  }
}

// What one load gave: the picture's size and pixels, or the error.
struct Outcome {
  bool loaded = false;
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  std::string error;  // kind: message, with the file's name taken out
};

std::string WithoutName(std::string message, const std::string& fileName) {
  const size_t at = message.find(fileName);
  if (at == std::string::npos) Finding("the error does not name the file: " + message);
  return message.replace(at, fileName.size(), "<file>");
}

Outcome Load(const std::string& fileName, int fillByte, double pixels) {
  TCorvex picture;
  picture.SetWidth(3);
  picture.SetHeight(2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x)
      picture.ScanLine(y)[x] = uint32_t(0x00102030 * (1 + x + 3 * y)) & 0x00FFFFFF;
  const std::vector<uint32_t> before = Store(picture);
  Outcome out;
  const auto start = std::chrono::steady_clock::now();
  gFillByte = fillByte;
  try {
    picture.LoadFromFile(fileName);
    out.loaded = true;
  } catch (const EFileError& e) {
    out.error = "EFileError: " + WithoutName(e.Message, fileName);
  } catch (const EInvalidGraphic& e) {
    out.error = "EInvalidGraphic: " + WithoutName(e.Message, fileName);
  } catch (const EOutOfResources& e) {
    out.error = "EOutOfResources: " + WithoutName(e.Message, fileName);
  } catch (const std::exception& e) {
    gFillByte = 0;
    Finding(std::string("LoadFromFile raised ") + typeid(e).name() + ": " + e.what());
  } catch (...) {
    gFillByte = 0;
    Finding("LoadFromFile raised an unknown exception");
  }
  gFillByte = 0;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.width = picture.Width();
  out.height = picture.Height();
  if (out.loaded) pixels = double(out.width) * out.height;
  if (seconds > kBaseSeconds + kSecondsPerPixel * pixels)
    Finding("a load of a picture of " + std::to_string(pixels) + " pixels took " +
            std::to_string(seconds) + " s");
  if (kTrace)
    std::fprintf(stderr, "%s: %s (%.3f s)\n", fileName.c_str(),
                 out.loaded ? "loaded" : out.error.c_str(), seconds);
  if (!out.loaded) {
    if (picture.Width() != 3 || picture.Height() != 2 || Store(picture) != before)
      Finding("a failed load changed the bitmap (" + out.error + ")");
    return out;
  }
  const int32_t w = out.width, h = out.height;
  if (w < 1 || h < 1 || w > TBitmap::MaxSide || h > TBitmap::MaxSide)
    Finding("loaded a picture of " + std::to_string(w) + " x " + std::to_string(h));
  out.pixels = Store(picture);
  for (uint32_t p : out.pixels)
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
  return out;
}

std::string Describe(const Outcome& o) {
  return o.loaded ? "loaded " + std::to_string(o.width) + " x " + std::to_string(o.height)
                  : o.error;
}

// Loads `fileName` twice, each time with a different pattern in every
// allocation: a pixel taken from memory that the decoder never wrote
// differs between the two.
Outcome LoadTwice(const std::string& fileName, const std::string& twin, double pixels) {
  Outcome first = Load(fileName, 0xA5, pixels);
  Outcome second = Load(twin, 0x3C, pixels);
  if (first.loaded != second.loaded || first.error != second.error)
    Finding("two loads of one file differ: " + Describe(first) + " / " + Describe(second));
  if (first.loaded && (first.width != second.width || first.height != second.height))
    Finding("two loads of one file differ in size: " + Describe(first) + " / " + Describe(second));
  for (size_t i = 0; i < first.pixels.size(); ++i)
    if (first.pixels[i] != second.pixels[i])
      Finding("pixel " + std::to_string(i % size_t(first.width)) + "," +
              std::to_string(i / size_t(first.width)) + " comes from uninitialised memory (" +
              std::to_string(first.pixels[i]) + " / " + std::to_string(second.pixels[i]) + ")");
  return first;
}

// The picture's size as its header gives it, within the bitmap's limit.
double DeclaredPixels(const std::string& fileName) {
  QImageReader reader(QString::fromLocal8Bit(fileName.c_str()));
  const QSize size = reader.size();
  const double pixels = double(std::abs(size.width())) * std::abs(size.height());
  return std::min(pixels, double(TBitmap::MaxPixels));
}

void SilenceQt(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvex-fuzz-imageio-XXXXXX";
  if (!::mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  gFolder = dir;
  gFileName = dir + "/picture.bmp";
  gLinkName = dir + "/link.bmp";
  gCutName = dir + "/cut.bmp";
  if (::symlink("picture.bmp", gLinkName.c_str()) != 0) {
    std::perror("symlink");
    std::abort();
  }
  std::atexit([] {
    for (const std::string* name : {&gFileName, &gLinkName, &gCutName}) ::unlink(name->c_str());
    ::rmdir(gFolder.c_str());
  });
  // Corrupt files make Qt's readers complain on every input.
  if (!kTrace) qInstallMessageHandler(SilenceQt);

  // Room for a JPEG scan list, unless the command line sets a length.
  bool hasMaxLen = false;
  for (int i = 1; i < *argc; ++i)
    hasMaxLen = hasMaxLen || std::strncmp((*argv)[i], "-max_len=", 9) == 0;
  if (!hasMaxLen) {
    static std::vector<char*> args(*argv, *argv + *argc);
    static char maxLen[] = "-max_len=65536";
    args.insert(args.begin() + 1, maxLen);
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteFile(gFileName, data, size);
  const double pixels = DeclaredPixels(gFileName);
  // The file, then the link to it: the same outcome, and the same pixels.
  LoadTwice(gFileName, gLinkName, pixels);
  // A truncated copy, cut at a point the input picks: refused, or loaded
  // without a pixel it does not hold.
  if (size > 1) {
    const size_t cut = size - 1 - size_t(data[size - 1]) * (size - 1) / 256;
    WriteFile(gCutName, data, cut);
    LoadTwice(gCutName, gCutName, pixels);
  }
  return 0;
}
