// PNG files go through Qt's writer into memory, then through the same
// replace-on-success path as the bitmap writer.
#include "toolkit/imageio/SavePicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cctype>
#include <span>

#include "toolkit/graphics/Bitmap.h"
#include "toolkit/graphics/Exceptions.h"
#include "toolkit/graphics/FileReplace.h"

namespace imageio {

// The length test keeps the subtraction below from wrapping round on names under four characters;
// ".png" by itself passes.
bool NamesPng(const std::string& fileName) {
  if (fileName.size() < 4) return false;
  std::string end = fileName.substr(fileName.size() - 4);
  // The lambda takes unsigned char because tolower is undefined for negative values, which a plain
  // char can hold for non-ASCII bytes.
  std::transform(end.begin(), end.end(), end.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return end == ".png";
}

void SavePictureFile(const TBitmap& bitmap, const std::string& fileName) {
  if (!NamesPng(fileName)) {
    bitmap.SaveToFile(fileName);
    return;
  }
  const int32_t w = bitmap.Width(), h = bitmap.Height();
  // QImage is also null for a zero size, so without this test an empty bitmap would be reported as
  // a lack of memory.
  if (w < 1 || h < 1) throw EFileError("Cannot save \"" + fileName + "\": the bitmap is empty");
  // Opaque RGB: the store's top byte is zero, not an alpha channel.
  QImage image(w, h, QImage::Format_RGB32);
  if (image.isNull())
    throw EOutOfResources("Cannot save \"" + fileName + "\": not enough memory for the picture");
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* from = bitmap.ScanLine(y);
    auto* to = reinterpret_cast<uint32_t*>(image.scanLine(y));
    // Format_RGB32 expects 0xFF in the top byte: a stored 0x00112233 goes out as 0xFF112233.
    for (int32_t x = 0; x < w; ++x) to[x] = 0xFF000000u | from[x];
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG"))
    throw EFileError("Cannot save \"" + fileName + "\": the PNG writer failed");
  // Reached only once the whole PNG is encoded in memory, so a failed encoder leaves an existing
  // file untouched.
  ReplaceFileContents(fileName,
                      {std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                size_t(bytes.size()))});
}

}  // namespace imageio
