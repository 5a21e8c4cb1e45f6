// Writing a 32-bit Windows bitmap file. The store is bottom-up, exactly the
// row order of the file, so the rows go out as they are.
#include <span>
#include <string>
#include <vector>

#include "toolkit/graphics/Bitmap.h"
#include "toolkit/graphics/Exceptions.h"
#include "toolkit/graphics/FileReplace.h"

namespace {

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

void TBitmap::SaveToFile(const std::string& fileName) const {
  if (FWidth < 1 || FHeight < 1)
    throw EFileError("Cannot save \"" + fileName + "\": the bitmap is empty");
  constexpr uint32_t kHeaderSize = 14 + 40;
  const uint64_t imageSize = uint64_t(FWidth) * uint64_t(FHeight) * 4;
  std::vector<uint8_t> header;
  header.reserve(kHeaderSize);
  // BITMAPFILEHEADER
  PutU16(header, 0x4D42);  // "BM"
  PutU32(header, uint32_t(kHeaderSize + imageSize));
  PutU16(header, 0);
  PutU16(header, 0);
  PutU32(header, kHeaderSize);
  // BITMAPINFOHEADER: positive height = bottom-up rows.
  PutU32(header, 40);
  PutU32(header, uint32_t(FWidth));
  PutU32(header, uint32_t(FHeight));
  PutU16(header, 1);   // planes
  PutU16(header, 32);  // bits per pixel
  PutU32(header, 0);   // BI_RGB
  PutU32(header, uint32_t(imageSize));
  PutU32(header, 3780);  // 96 dpi in pixels per metre
  PutU32(header, 3780);
  PutU32(header, 0);
  PutU32(header, 0);

  ReplaceFileContents(fileName,
                      {std::span<const uint8_t>(header),
                       std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(FPixels.data()),
                                                size_t(imageSize))});
}
