#include "toolkit/graphics/Bitmap.h"

#include <algorithm>

#include "toolkit/graphics/Canvas.h"
#include "toolkit/graphics/Exceptions.h"

namespace {
// Each side may reach 32767 pixels, but not both at once: the message names
// the bound that was passed.
[[noreturn]] void TooLarge(int32_t width, int32_t height) {
  throw EOutOfResources("Not enough storage for a bitmap of " + std::to_string(width) + " x " +
                        std::to_string(height) + " pixels: a bitmap holds at most " +
                        std::to_string(TBitmap::MaxPixels) +
                        " pixels (256 MiB), such as 8192 x 8192 or 32767 x 2048");
}
}  // namespace

TBitmap::TBitmap() : FCanvas(std::make_unique<TCanvas>(*this)) {}

TBitmap::TBitmap(int32_t width, int32_t height) : TBitmap() { Resize(width, height); }

TBitmap::~TBitmap() = default;

void TBitmap::SetWidth(int32_t value) { Resize(value, FHeight); }
void TBitmap::SetHeight(int32_t value) { Resize(FWidth, value); }

void TBitmap::SetSize(int32_t width, int32_t height) {
  if (int64_t(std::max(width, 0)) * std::max(height, 0) > MaxPixels) TooLarge(width, height);
  SetWidth(width);
  SetHeight(height);
}

void TBitmap::Resize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == FWidth && height == FHeight) return;
  if (int64_t(width) * height > MaxPixels) TooLarge(width, height);
  // A store with no rows or no columns holds nothing; the other side is kept.
  std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0u);
  const int32_t keepW = std::min(width, FWidth);
  const int32_t keepH = keepW > 0 ? std::min(height, FHeight) : 0;  // no columns, nothing to keep
  for (int32_t y = 0; y < keepH; ++y) {
    const uint32_t* from = &FPixels[size_t(FHeight - 1 - y) * FWidth];
    std::copy(from, from + keepW, &pixels[size_t(height - 1 - y) * width]);
  }
  FPixels = std::move(pixels);
  FWidth = width;
  FHeight = height;
}

uint32_t* TBitmap::ScanLine(int32_t row) {
  if (row < 0 || row >= FHeight || FWidth < 1) throw ERangeError("Scan line index out of range");
  return FPixels.data() + size_t(FHeight - 1 - row) * FWidth;
}

const uint32_t* TBitmap::ScanLine(int32_t row) const {
  return const_cast<TBitmap*>(this)->ScanLine(row);
}

void TBitmap::AssignStore(int32_t width, int32_t height, std::vector<uint32_t> pixels) {
  if (width < 0 || height < 0 || pixels.size() != size_t(width) * size_t(height))
    throw ERangeError("Bitmap store does not match its size");
  FPixels = std::move(pixels);
  FWidth = width;
  FHeight = height;
}

namespace {
// Set once, by the image library's start-up, before any load.
TBitmap::TPictureReader gPictureReader = nullptr;
}  // namespace

void TBitmap::SetPictureReader(TPictureReader reader) { gPictureReader = reader; }
TBitmap::TPictureReader TBitmap::PictureReader() { return gPictureReader; }

void TBitmap::LoadFromFile(const std::string& fileName) {
  if (!gPictureReader)
    throw EFileError(
        "Cannot load \"" + fileName +
        "\": no picture reader is installed (link the image library, Corvex::imageio)");
  TPictureStore picture = gPictureReader(fileName);
  AssignStore(picture.Width, picture.Height, std::move(picture.Pixels));
  // A derived bitmap caches row addresses in its size setters (a drawing
  // surface does). Running the virtual setter with the width it already has
  // resizes nothing and lets it refresh that cache at once, so no stale row
  // address survives a load even when the client forgets to refresh it.
  SetWidth(picture.Width);
}
