// TBitmap::LoadFromFile: any BMP variant that Qt's reader knows (1, 4, 8,
// 16, 24 and 32 bits, RLE, bit fields, top-down, the old core header), PNG,
// JPEG and GIF (its first picture), into the 32-bit store with zero top
// bytes. Colour channels are taken as the file stores them; an alpha channel
// is dropped.
//
// The whole file is read and checked before the bitmap is touched: on any
// failure it keeps its old size and pixels. Limits: at most 32767 pixels on
// each side (the surface's 16-bit coordinates) and at most kMaxPixels pixels
// in all, i.e. a store of 256 MiB; files above kMaxFileBytes are not read.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "toolkit/graphics/Bitmap.h"
#include "toolkit/graphics/Exceptions.h"
#include "toolkit/graphics/Types.h"
#include "toolkit/imageio/FileCompleteness.h"

namespace {

constexpr int64_t kMaxSide = 32767;
constexpr int64_t kMaxPixels = int64_t(1) << 26;     // 64 Mi pixels: a 256 MiB store
constexpr int64_t kMaxFileBytes = int64_t(1) << 30;  // 1 GiB
// Qt's decoder may hold up to 8 bytes per pixel (16-bit PNG) before the
// conversion; its allocation limit (in MiB) allows that for kMaxPixels.
constexpr int kDecodeLimitMiB = int(kMaxPixels * 8 >> 20);

std::string Quoted(const std::string& fileName) { return "\"" + fileName + "\""; }

[[noreturn]] void FileFailed(const std::string& fileName, const std::string& reason) {
  throw EFileError("Cannot load " + Quoted(fileName) + ": " + reason);
}
[[noreturn]] void PictureFailed(const std::string& fileName, const std::string& reason) {
  throw EInvalidGraphic("Cannot load " + Quoted(fileName) + ": " + reason);
}

std::string SizeText(int64_t w, int64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

void CheckSize(const std::string& fileName, int64_t w, int64_t h) {
  if (w < 1 || h < 1) PictureFailed(fileName, "the picture has no pixels");
  if (w > kMaxSide || h > kMaxSide)
    PictureFailed(fileName, "the picture is " + SizeText(w, h) +
                                " pixels; a bitmap takes at most 32767 pixels on each side");
  if (w * h > kMaxPixels)
    PictureFailed(fileName, "the picture is " + SizeText(w, h) + " pixels, more than the " +
                                std::to_string(kMaxPixels) + " pixels (256 MiB) a bitmap loads");
}

// Reads the whole file; the bitmap is not touched.
QByteArray ReadWholeFile(const std::string& fileName) {
  const QString path = QFile::decodeName(QByteArray::fromStdString(fileName));
  const QFileInfo info(path);
  if (!info.exists()) FileFailed(fileName, "the file does not exist");
  if (info.isDir()) FileFailed(fileName, "it is a folder, not a file");
  if (info.size() > kMaxFileBytes) PictureFailed(fileName, "the file is larger than 1 GiB");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) FileFailed(fileName, file.errorString().toStdString());
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) FileFailed(fileName, file.errorString().toStdString());
  if (bytes.isEmpty()) PictureFailed(fileName, "the file is empty");
  return bytes;
}

// Qt's allocation limit is process-wide; it is set for one read only.
class DecodeLimit {
 public:
  DecodeLimit() : FOld(QImageReader::allocationLimit()) {
    QImageReader::setAllocationLimit(kDecodeLimitMiB);
  }
  ~DecodeLimit() { QImageReader::setAllocationLimit(FOld); }
  DecodeLimit(const DecodeLimit&) = delete;
  DecodeLimit& operator=(const DecodeLimit&) = delete;

 private:
  int FOld;
};

QImage Decode(const std::string& fileName, QByteArray& bytes) {
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  const QByteArray format = reader.format();
  if (format != "bmp" && format != "png" && format != "jpeg" && format != "gif")
    PictureFailed(fileName, "it is not a BMP, PNG, JPEG or GIF picture");

  // The size comes from the header, before anything is decoded; then the
  // file must hold all the data that the header announces. (A top-down BMP
  // reports a negative height.)
  const std::string missing = imageio::MissingData(
      format.toStdString(), reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
  const QSize size = reader.size();
  if (size == QSize()) {
    if (!missing.empty()) PictureFailed(fileName, missing);
    PictureFailed(fileName, "its " + format.toUpper().toStdString() +
                                " header is damaged or of a kind that cannot be read");
  }
  CheckSize(fileName, std::abs(int64_t(size.width())), std::abs(int64_t(size.height())));
  if (!missing.empty()) PictureFailed(fileName, missing);

  QImage image;
  {
    const DecodeLimit limit;
    image = reader.read();
  }
  if (image.isNull())
    PictureFailed(fileName, "the " + format.toUpper().toStdString() +
                                " data cannot be decoded (" + reader.errorString().toStdString() + ")");
  CheckSize(fileName, image.width(), image.height());
  return image;
}

}  // namespace

void TBitmap::LoadFromFile(const std::string& fileName) {
  QByteArray bytes = ReadWholeFile(fileName);
  std::vector<uint32_t> store;
  int32_t width = 0, height = 0;
  try {
    QImage image = Decode(fileName, bytes);
    bytes.clear();
    // Straight (not premultiplied) colours, so that the channels stay as
    // the file stores them; the alpha byte is then dropped.
    image.convertTo(QImage::Format_ARGB32);
    if (image.isNull()) throw std::bad_alloc();
    width = image.width();
    height = image.height();
    store.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
      const auto* from = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
      uint32_t* to = store.data() + size_t(height - 1 - y) * size_t(width);  // bottom-up
      for (int32_t x = 0; x < width; ++x) to[x] = from[x] & kColourBits;
    }
  } catch (const std::bad_alloc&) {
    throw EOutOfResources("Cannot load " + Quoted(fileName) + ": not enough memory for the picture");
  }
  AssignBitmapStore(*this, width, height, std::move(store));
  // A derived bitmap caches row addresses in its size setters (a drawing
  // surface does). Running the virtual setter with the width it already has
  // resizes nothing and lets it refresh that cache at once, so no stale row
  // address survives a load even when the client forgets to refresh it.
  SetWidth(width);
}
