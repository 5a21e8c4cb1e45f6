// Walkers over the structure of BMP, JPEG, GIF and PNG files, far enough to
// know that the pixel data of the first picture is all there.
#include "toolkit/imageio/FileCompleteness.h"

#include <algorithm>
#include <cstdlib>

namespace imageio {
namespace {

const std::string kComplete;
enum { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

uint32_t U16LE(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t U32LE(const uint8_t* p) { return U16LE(p) | U16LE(p + 2) << 16; }
uint32_t U16BE(const uint8_t* p) { return uint32_t(p[0]) << 8 | uint32_t(p[1]); }

std::string CutOff(const char* where) { return std::string("the file is cut off ") + where; }

}  // namespace

// Qt's reader takes the old core header (12 bytes), the Windows headers of
// 40, 108 and 124 bytes and the OS/2 header of 64, whose first 40 bytes are
// laid out alike.
bool ReadBmpHeader(const uint8_t* d, size_t n, BmpHeader& h) {
  if (n < 18) return false;
  h.infoSize = U32LE(d + 14);
  const bool core = h.infoSize == 12;
  h.known = core || h.infoSize == 40 || h.infoSize == 64 || h.infoSize == 108 || h.infoSize == 124;
  if (n < 14 + uint64_t(h.infoSize)) return false;
  const uint64_t offset = U32LE(d + 10);
  h.start = offset;
  if (!h.known) return true;
  uint32_t colours = 0;
  if (core) {
    h.width = U16LE(d + 18);
    h.height = int16_t(U16LE(d + 20));
    h.bpp = U16LE(d + 24);
    h.compression = 0;
  } else {
    h.width = int32_t(U32LE(d + 18));
    h.height = int32_t(U32LE(d + 22));
    h.bpp = U16LE(d + 28);
    h.compression = U32LE(d + 30);
    colours = U32LE(d + 46);
  }
  h.width = std::llabs(h.width);
  h.height = std::llabs(h.height);
  // The reader takes the masks and the palette that follow the header, then
  // the pixel data from the offset in the file header, but only when that
  // lies further on: an offset of 0 or one inside the palette is read from
  // where the palette ends.
  const uint64_t entries = colours ? colours : h.bpp <= 8 ? (uint64_t(1) << h.bpp) : 0;
  const uint64_t masks = h.infoSize != 40                   ? 0
                         : h.compression == kBitFields      ? 12
                         : h.compression == kAlphaBitFields ? 16
                                                            : 0;
  const uint64_t paletteEnd = 14 + uint64_t(h.infoSize) + masks + entries * (core ? 3 : 4);
  h.start = std::max(offset, paletteEnd);
  return true;
}

uint64_t BmpPixelBytes(const BmpHeader& h) {
  if (h.compression == kRgb || h.compression == kBitFields || h.compression == kAlphaBitFields)
    return (uint64_t(h.width) * h.bpp + 31) / 32 * 4 * uint64_t(h.height);
  // Run-length data: an encoder that writes every pixel as a run of its own
  // and ends every row takes 2 bytes a pixel and 2 a row; twice that covers
  // any encoder.
  return 4 * (uint64_t(h.width) * uint64_t(h.height) + uint64_t(h.height) + 1);
}

namespace {

// BMP: the pixel rows that the header announces, or an RLE stream that
// reaches its end marker (or its last row).
std::string MissingBmpData(const uint8_t* d, size_t n) {
  BmpHeader h;
  if (!ReadBmpHeader(d, n, h)) return CutOff("inside its header");
  // A header of another size is the reader's to judge; but the reader reads
  // on from the header when the pixel offset lies past the end of the file,
  // and such a file would load as pixels that it does not hold.
  if (!h.known) return h.start >= n ? CutOff("before its pixel data") : kComplete;

  if (h.compression == kRgb || h.compression == kBitFields || h.compression == kAlphaBitFields) {
    if (uint64_t(n) < h.start + BmpPixelBytes(h)) return CutOff("inside its pixel rows");
    return kComplete;
  }
  if ((h.compression == kRle8 && h.bpp == 8) || (h.compression == kRle4 && h.bpp == 4)) {
    // The reader leaves the pixels that the data skips unwritten, so they
    // would load as whatever the memory held: the data must write every
    // pixel, row by row, without a skip, a short line or an early end.
    const std::string gap =
        "its run-length data leaves pixels out (a skip, a short line or an early end)";
    uint64_t pos = h.start;
    int64_t row = 0, x = 0;
    while (row < h.height) {
      if (pos + 2 > n) return CutOff("inside its run-length data");
      const uint8_t count = d[pos], value = d[pos + 1];
      pos += 2;
      if (count != 0) {  // a run of one value
        x += count;
      } else if (value == 0) {  // end of line
        if (x < h.width) return gap;
        ++row;
        x = 0;
      } else if (value == 1) {  // end of bitmap
        return row == h.height - 1 && x >= h.width ? kComplete : gap;
      } else if (value == 2) {  // delta: skip right and down
        if (pos + 2 > n) return CutOff("inside its run-length data");
        if (d[pos] != 0 || d[pos + 1] != 0) return gap;
        pos += 2;
      } else {  // a literal run of `value` pixels, padded to a word
        const uint64_t bytes = h.compression == kRle8 ? value : (value + 1u) / 2;
        pos += (bytes + 1) & ~uint64_t(1);
        x += value;
      }
    }
    return kComplete;
  }
  return kComplete;  // compressions the reader refuses or judges itself
}

// JPEG: the markers up to the end-of-image marker, skipping segment payloads
// by their length and entropy-coded data up to the next marker.
std::string MissingJpegData(const uint8_t* d, size_t n) {
  if (n < 2 || d[0] != 0xFF || d[1] != 0xD8) return kComplete;
  const std::string cut = CutOff("before the end of its JPEG data");
  size_t pos = 2;
  for (;;) {
    if (pos >= n) return cut;
    if (d[pos] != 0xFF) return kComplete;     // malformed: the reader reports it
    while (pos < n && d[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= n) return cut;
    const uint8_t marker = d[pos++];
    if (marker == 0xD9) return kComplete;                                // end of image
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no payload
    if (pos + 2 > n) return cut;
    pos += U16BE(d + pos);
    if (marker != 0xDA) continue;
    // Entropy-coded data after a start of scan: FF 00 is a data byte and
    // FF D0..D7 a restart; anything else is the next marker.
    for (;;) {
      if (pos + 1 >= n) return cut;
      if (d[pos] == 0xFF && d[pos + 1] != 0 && !(d[pos + 1] >= 0xD0 && d[pos + 1] <= 0xD7)) break;
      ++pos;
    }
  }
}

// GIF: the blocks up to the end of the first picture's data.
std::string MissingGifData(const uint8_t* d, size_t n) {
  if (n < 13) return CutOff("inside its header");
  auto tableBytes = [](uint8_t flags) -> size_t {
    return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0;
  };
  size_t pos = 13 + tableBytes(d[10]);
  // Sub-blocks: a length byte and that many bytes, up to a length of 0.
  auto skipSubBlocks = [&]() {
    while (pos < n) {
      const uint8_t length = d[pos++];
      if (length == 0) return true;
      pos += length;
    }
    return false;
  };
  const std::string cut = CutOff("before the end of its first picture");
  for (;;) {
    if (pos >= n) return cut;
    const uint8_t introducer = d[pos++];
    if (introducer == 0x21) {  // extension: a label, then sub-blocks
      ++pos;
      if (!skipSubBlocks()) return cut;
    } else if (introducer == 0x2C) {  // image descriptor, local table, code size, data
      if (pos + 9 > n) return cut;
      // The reader leaves the part of the screen (whose size the file
      // header gives) that the first picture does not cover unwritten.
      if (U16LE(d + pos) != 0 || U16LE(d + pos + 2) != 0 || U16LE(d + pos + 4) != U16LE(d + 6) ||
          U16LE(d + pos + 6) != U16LE(d + 8))
        return "its first picture does not cover the screen size in its header";
      pos += 9 + tableBytes(d[pos + 8]) + 1;
      return skipSubBlocks() ? kComplete : cut;
    } else {
      return kComplete;  // a trailer before any picture, or garbage: the reader reports it
    }
  }
}

// PNG: the chunks, each a length, a type, its data and a checksum, up to the
// end chunk. (libpng refuses cut-off image data itself; this also names the
// reason.)
std::string MissingPngData(const uint8_t* d, size_t n) {
  uint64_t pos = 8;  // the signature
  for (;;) {
    if (pos + 8 > n) return CutOff("before its end chunk");
    const uint64_t length =
        uint64_t(d[pos]) << 24 | uint64_t(d[pos + 1]) << 16 | U16BE(d + pos + 2);
    const bool end =
        d[pos + 4] == 'I' && d[pos + 5] == 'E' && d[pos + 6] == 'N' && d[pos + 7] == 'D';
    pos += 8 + length + 4;
    if (pos > n) return CutOff(end ? "inside its end chunk" : "before its end chunk");
    if (end) return kComplete;
  }
}

}  // namespace

std::string MissingData(std::string_view format, const uint8_t* data, size_t size) {
  if (format == "bmp") return MissingBmpData(data, size);
  if (format == "jpeg" || format == "jpg") return MissingJpegData(data, size);
  if (format == "gif") return MissingGifData(data, size);
  if (format == "png") return MissingPngData(data, size);
  return kComplete;
}

}  // namespace imageio
