// The image library's picture reader, which TBitmap::LoadFromFile calls:
// any BMP variant that Qt's reader knows (1, 4, 8, 16, 24 and 32 bits, RLE,
// bit fields, top-down, the old core header), PNG, JPEG and GIF (its first
// picture), into the 32-bit store with zero top bytes. Colour channels are
// taken as the file stores them; an alpha channel is dropped.
//
// Only a regular file is read, of at most 1 GiB, a BMP only as far as its
// header says its pixels reach; the headers are checked against the bitmap's
// limits before the rest is read, and the file must hold all the data they
// announce before anything is decoded. The file is never held in memory:
// walkers read its structure through a small window, and the decoder reads
// only the parts it needs (see FileCompleteness.h). The work of decoding is
// bounded by the picture's size (see DecodeWork.h). Memory: the decoded
// picture and the store, converted a band of rows at a time; a PNG is
// decoded into the store itself (PngDecoder.h).
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "toolkit/graphics/Bitmap.h"
#include "toolkit/graphics/Exceptions.h"
#include "toolkit/graphics/Types.h"
#include "toolkit/imageio/DecodeWork.h"
#include "toolkit/imageio/FileBytes.h"
#include "toolkit/imageio/FileCompleteness.h"
#include "toolkit/imageio/InputFile.h"
#include "toolkit/imageio/PngDecoder.h"
#include "toolkit/imageio/ViewDevice.h"

namespace {

constexpr int64_t kMaxFileBytes = MaxPictureFileBytes;  // 1 GiB
// The first bytes of a file, from which Qt tells its format.
constexpr int64_t kHeadBytes = 64 * 1024;
// Qt's BMP, JPEG and GIF readers decode into at most 4 bytes a pixel; their
// allocation limit (in MiB) allows twice that for MaxPixels.
constexpr int kDecodeLimitMiB = int(TBitmap::MaxPixels * 8 >> 20);
// Rows converted to the store at a time.
constexpr int kBandRows = 64;

std::string Quoted(const std::string& fileName) { return "\"" + fileName + "\""; }

[[noreturn]] void PictureFailed(const std::string& fileName, const std::string& reason) {
  throw EInvalidGraphic("Cannot load " + Quoted(fileName) + ": " + reason);
}

std::string SizeText(int64_t w, int64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

void CheckSize(const std::string& fileName, int64_t w, int64_t h) {
  if (w < 1 || h < 1) PictureFailed(fileName, "the picture has no pixels");
  if (w > TBitmap::MaxSide || h > TBitmap::MaxSide)
    PictureFailed(fileName, "the picture is " + SizeText(w, h) +
                                " pixels, too large: a bitmap takes at most " +
                                std::to_string(TBitmap::MaxSide) + " pixels on each side");
  if (w * h > TBitmap::MaxPixels)
    PictureFailed(fileName, "the picture is " + SizeText(w, h) +
                                " pixels, too large: a bitmap takes at most " +
                                std::to_string(TBitmap::MaxPixels) + " pixels (256 MiB)");
}

QByteArray FormatOf(QByteArray& bytes) {
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  return reader.format();
}

// A picture file as the loader sees it: its format, and how far it is read.
struct PictureFile {
  explicit PictureFile(const std::string& fileName) : file(fileName) {}
  imageio::InputFile file;
  QByteArray format;
  uint64_t readable = 0;     // the bytes that the walkers and the decoder may look at
  bool shortOfFile = false;  // the file goes on past them
};

// The format from the first bytes; a BMP is read only as far as its pixel
// data reaches.
void Examine(const std::string& fileName, PictureFile& in) {
  const int64_t size = in.file.Size();
  if (size > kMaxFileBytes) PictureFailed(fileName, "the file is too large: at most 1 GiB is read");
  if (size == 0) PictureFailed(fileName, "the file is empty");
  QByteArray head(qsizetype(std::min(size, kHeadBytes)), '\0');
  head.resize(qsizetype(in.file.ReadAt(head.data(), size_t(head.size()), 0)));
  if (head.isEmpty()) PictureFailed(fileName, "the file is empty");
  in.format = FormatOf(head);
  in.readable = uint64_t(size);
  imageio::FileBytes bytes(in.file, in.readable);
  imageio::BmpHeader bmp;
  if (in.format == "bmp" && imageio::ReadBmpHeader(bytes, bmp) && bmp.known) {
    CheckSize(fileName, bmp.width, bmp.height);
    in.readable = std::min<uint64_t>(bmp.start + imageio::BmpPixelBytes(bmp), in.readable);
  }
  in.shortOfFile = in.readable < uint64_t(size);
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

// The format that Qt's reader decodes a picture of this header into; an
// invalid one when it is not known before decoding.
QImage::Format GuessedFormat(const QByteArray& format, imageio::FileBytes& bytes,
                             QImageReader& reader) {
  if (format == "jpeg") return reader.imageFormat();
  imageio::BmpHeader bmp;
  if (format == "bmp" && imageio::ReadBmpHeader(bytes, bmp) && bmp.known) {
    if (bmp.bpp == 1) return QImage::Format_Mono;
    if (bmp.bpp <= 8) return QImage::Format_Indexed8;
    return QImage::Format_RGB32;
  }
  return QImage::Format_Invalid;
}

// Decodes into a picture filled with zeros first, so that a pixel the data
// leaves out is black, never what the memory held before. Qt's BMP and JPEG
// readers decode into a given picture when it has their size and format;
// when the reader chose another format than the guess, it decodes once more
// into a picture of that one. (The GIF reader makes a picture of its own;
// the completeness check covers it.)
QImage ReadIntoZeros(QImageReader& reader, QIODevice& device, QSize size, QImage::Format guess) {
  QImage image;
  if (guess != QImage::Format_Invalid) {
    image = QImage(size, guess);
    if (image.isNull()) throw std::bad_alloc();
    image.fill(0);
  }
  const uchar* zeros = image.constBits();
  if (!reader.read(&image)) return QImage();
  if (!zeros && reader.format() == "gif") return image;
  if (image.constBits() == zeros) return image;
  const QImage::Format chosen = image.format();
  image = QImage();
  image = QImage(size, chosen);
  if (image.isNull()) throw std::bad_alloc();
  image.fill(0);
  device.seek(0);
  QImageReader again(&device, reader.format());
  if (!again.read(&image)) return QImage();
  return image;
}

// The bytes of a view, for a decoder that must see the bytes that were
// checked, whatever happens to the file meanwhile (Qt's GIF reader leaves
// what its data does not reach unwritten).
QByteArray ViewBytes(imageio::InputFile& file, const imageio::DecoderView& view) {
  imageio::ViewDevice device(file, view);
  QByteArray bytes(qsizetype(device.size()), '\0');
  if (device.read(bytes.data(), bytes.size()) != bytes.size())
    file.ReadAll(bytes.data(), size_t(bytes.size()), 0);  // raises the read error
  return bytes;
}

[[noreturn]] void DecodingFailed(const std::string& fileName, const QByteArray& format,
                                 const std::string& reason, int64_t w, int64_t h) {
  // A decoder that could not get the memory for the picture fails like
  // one that met damaged data.
  if (QImage(int(w), int(h), QImage::Format_ARGB32).isNull()) throw std::bad_alloc();
  PictureFailed(fileName, "the " + format.toUpper().toStdString() + " data cannot be decoded (" +
                              reason + ")");
}

// Decodes the picture: a PNG into the store, another format into a Qt
// picture that `image` gets.
TBitmap::TPictureStore Decode(const std::string& fileName, PictureFile& in, QImage& image) {
  imageio::FileBytes bytes(in.file, in.readable);
  imageio::DecoderView view;
  const QByteArray& format = in.format;
  if (format != "bmp" && format != "png" && format != "jpeg" && format != "gif")
    PictureFailed(fileName, "it is not a BMP, PNG, JPEG or GIF picture");

  // The size comes from the header, before anything is decoded; then the
  // file must hold all the data that the header announces, and no more work
  // than its picture needs. (A top-down BMP reports a negative height.)
  std::string missing = imageio::MissingData(format.toStdString(), bytes, view);
  if (!missing.empty() && in.shortOfFile)
    missing = "its run-length data runs on past what a picture of its size can take";
  // Qt's GIF reader makes a picture of the screen size to tell its size:
  // that size is checked first.
  if (format == "gif" && bytes.Size() >= 10) CheckSize(fileName, bytes.U16LE(6), bytes.U16LE(8));
  QByteArray gifBytes;
  std::unique_ptr<QIODevice> device;
  if (format == "gif") {
    gifBytes = ViewBytes(in.file, view);
    auto buffer = std::make_unique<QBuffer>(&gifBytes);
    buffer->open(QIODevice::ReadOnly);
    device = std::move(buffer);
  } else {
    device = std::make_unique<imageio::ViewDevice>(in.file, view);
  }
  QImageReader reader(device.get(), format);
  const QSize declared = reader.size();
  if (declared == QSize()) {
    if (!missing.empty()) PictureFailed(fileName, missing);
    PictureFailed(fileName, "its " + format.toUpper().toStdString() +
                                " header is damaged or of a kind that cannot be read");
  }
  const int64_t w = std::abs(int64_t(declared.width())), h = std::abs(int64_t(declared.height()));
  CheckSize(fileName, w, h);
  if (!missing.empty()) PictureFailed(fileName, missing);
  const std::string excess = imageio::ExcessiveWork(format.toStdString(), bytes);
  if (!excess.empty()) PictureFailed(fileName, excess);

  TBitmap::TPictureStore store;
  if (format == "png") {
    std::string error;
    if (!imageio::DecodePng(in.file, view, int32_t(w), int32_t(h), store, error))
      DecodingFailed(fileName, format, error, w, h);
    return store;
  }
  {
    const DecodeLimit limit;
    image =
        ReadIntoZeros(reader, *device, QSize(int(w), int(h)), GuessedFormat(format, bytes, reader));
  }
  if (image.isNull()) DecodingFailed(fileName, format, reader.errorString().toStdString(), w, h);
  CheckSize(fileName, image.width(), image.height());
  return store;
}

// The picture in the bottom-up store with zero top bytes. Straight (not
// premultiplied) colours, so that the channels stay as the file stores
// them; the alpha byte is then dropped.
TBitmap::TPictureStore ToStore(const QImage& image) {
  TBitmap::TPictureStore store;
  store.Width = image.width();
  store.Height = image.height();
  store.Pixels.resize(size_t(store.Width) * size_t(store.Height));
  const bool direct =
      image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32;
  for (int32_t top = 0; top < store.Height; top += kBandRows) {
    const int32_t rows = std::min(kBandRows, store.Height - top);
    const QImage band =
        direct ? image
               : image.copy(0, top, store.Width, rows).convertToFormat(QImage::Format_ARGB32);
    if (band.isNull()) throw std::bad_alloc();
    for (int32_t y = top; y < top + rows; ++y) {
      const auto* from =
          reinterpret_cast<const uint32_t*>(band.constScanLine(direct ? y : y - top));
      uint32_t* to = store.Pixels.data() + size_t(store.Height - 1 - y) * size_t(store.Width);
      for (int32_t x = 0; x < store.Width; ++x) to[x] = from[x] & kColourBits;
    }
  }
  return store;
}

TBitmap::TPictureStore ReadPicture(const std::string& fileName) {
  try {
    QImage image;
    {
      PictureFile in(fileName);
      Examine(fileName, in);
      TBitmap::TPictureStore store = Decode(fileName, in, image);
      if (image.isNull()) return store;
    }
    return ToStore(image);
  } catch (const std::bad_alloc&) {
    throw EOutOfResources("Cannot load " + Quoted(fileName) +
                          ": not enough memory for the picture");
  }
}

}  // namespace

// Linking the image library installs its reader: the library's target asks
// the linker for this symbol, so this file is part of every program that
// links it, and its initialisation installs the reader before main().
extern "C" const bool corvex_imageio_reader_installed = [] {
  TBitmap::SetPictureReader(&ReadPicture);
  return true;
}();
