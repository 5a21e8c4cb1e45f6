// Walkers over the structure of BMP, JPEG, GIF and PNG files, far enough to
// know that the pixel data of the first picture is all there.
#include "toolkit/imageio/FileCompleteness.h"

#include <cstdlib>

namespace imageio {
namespace {

const std::string kComplete;

uint32_t U16LE(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t U32LE(const uint8_t* p) { return U16LE(p) | U16LE(p + 2) << 16; }
uint32_t U16BE(const uint8_t* p) { return uint32_t(p[0]) << 8 | uint32_t(p[1]); }

std::string CutOff(const char* where) { return std::string("the file is cut off ") + where; }

// BMP: the pixel rows that the header announces, or an RLE stream that
// reaches its end marker (or its last row).
std::string MissingBmpData(const uint8_t* d, size_t n) {
  if (n < 18) return CutOff("inside its header");
  const uint32_t infoSize = U32LE(d + 14);
  const bool core = infoSize == 12;
  const bool info = infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 108 ||
                    infoSize == 124;
  if (n < 14 + uint64_t(infoSize)) return CutOff("inside its header");
  // A header of another size is the reader's to judge; but the reader reads
  // on from the header when the pixel offset lies past the end of the file,
  // and such a file would load as pixels that it does not hold.
  if (!core && !info) return U32LE(d + 10) >= n ? CutOff("before its pixel data") : kComplete;

  int64_t width, height;
  uint32_t bpp, compression = 0, colours = 0;
  if (core) {
    width = U16LE(d + 18);
    height = int16_t(U16LE(d + 20));
    bpp = U16LE(d + 24);
  } else {
    width = int32_t(U32LE(d + 18));
    height = int32_t(U32LE(d + 22));
    bpp = U16LE(d + 28);
    compression = U32LE(d + 30);
    colours = U32LE(d + 46);
  }
  width = std::llabs(width);
  height = std::llabs(height);

  // The pixel data starts at the offset in the file header; a file that
  // leaves it 0 has it right after the header, the masks and the palette.
  uint64_t start = U32LE(d + 10);
  if (start < 14 + uint64_t(infoSize)) {
    const uint64_t entries = colours ? colours : bpp <= 8 ? (uint64_t(1) << bpp) : 0;
    start = 14 + uint64_t(infoSize) + (infoSize == 40 && compression == 3 ? 12 : 0) +
            entries * (core ? 3 : 4);
  }

  enum { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };
  if (compression == kRgb || compression == kBitFields || compression == kAlphaBitFields) {
    const uint64_t rowBytes = (uint64_t(width) * bpp + 31) / 32 * 4;
    if (uint64_t(n) < start + rowBytes * uint64_t(height)) return CutOff("inside its pixel rows");
    return kComplete;
  }
  if ((compression == kRle8 && bpp == 8) || (compression == kRle4 && bpp == 4)) {
    uint64_t pos = start;
    int64_t row = 0;
    while (row < height) {
      if (pos + 2 > n) return CutOff("inside its run-length data");
      const uint8_t count = d[pos], value = d[pos + 1];
      pos += 2;
      if (count != 0) continue;  // a run of one value
      if (value == 0) {          // end of line
        ++row;
      } else if (value == 1) {   // end of bitmap
        return kComplete;
      } else if (value == 2) {   // delta: skip right and down
        if (pos + 2 > n) return CutOff("inside its run-length data");
        row += d[pos + 1];
        pos += 2;
      } else {                   // a literal run of `value` pixels, padded to a word
        const uint64_t bytes = compression == kRle8 ? value : (value + 1u) / 2;
        pos += (bytes + 1) & ~uint64_t(1);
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
    if (d[pos] != 0xFF) return kComplete;  // malformed: the reader reports it
    while (pos < n && d[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= n) return cut;
    const uint8_t marker = d[pos++];
    if (marker == 0xD9) return kComplete;  // end of image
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
  auto tableBytes = [](uint8_t flags) -> size_t { return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0; };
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
    const uint64_t length = uint64_t(d[pos]) << 24 | uint64_t(d[pos + 1]) << 16 | U16BE(d + pos + 2);
    const bool end = d[pos + 4] == 'I' && d[pos + 5] == 'E' && d[pos + 6] == 'N' && d[pos + 7] == 'D';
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
