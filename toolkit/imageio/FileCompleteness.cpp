// Walkers over the structure of BMP, JPEG, GIF and PNG files, far enough to
// know that the pixel data of the first picture is all there.
#include "toolkit/imageio/FileCompleteness.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace imageio {
namespace {

const std::string kComplete;
enum { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

std::string CutOff(const char* where) { return std::string("the file is cut off ") + where; }

}  // namespace

// Qt's reader takes the old core header (12 bytes), the Windows headers of
// 40, 108 and 124 bytes and the OS/2 header of 64, whose first 40 bytes are
// laid out alike.
bool ReadBmpHeader(FileBytes& d, BmpHeader& h) {
  const uint64_t n = d.Size();
  if (n < 18) return false;
  h.infoSize = d.U32LE(14);
  const bool core = h.infoSize == 12;
  h.known = core || h.infoSize == 40 || h.infoSize == 64 || h.infoSize == 108 || h.infoSize == 124;
  if (n < 14 + uint64_t(h.infoSize)) return false;
  const uint64_t offset = d.U32LE(10);
  h.start = offset;
  if (!h.known) return true;
  uint32_t colours = 0;
  if (core) {
    h.width = d.U16LE(18);
    h.height = int16_t(d.U16LE(20));
    h.bpp = d.U16LE(24);
    h.compression = 0;
  } else {
    h.width = int32_t(d.U32LE(18));
    h.height = int32_t(d.U32LE(22));
    h.bpp = d.U16LE(28);
    h.compression = d.U32LE(30);
    colours = d.U32LE(46);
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
// reaches its end marker (or its last row). The caller gives the file only
// as far as the header says that its pixels reach.
std::string MissingBmpData(FileBytes& d, DecoderView& view) {
  const uint64_t n = d.Size();
  view.Add(0, n);
  BmpHeader h;
  if (!ReadBmpHeader(d, h)) return CutOff("inside its header");
  // A header of another size is the reader's to judge; but the reader reads
  // on from the header when the pixel offset lies past the end of the file,
  // and such a file would load as pixels that it does not hold.
  if (!h.known) return h.start >= n ? CutOff("before its pixel data") : kComplete;

  if (h.compression == kRgb || h.compression == kBitFields || h.compression == kAlphaBitFields) {
    if (n < h.start + BmpPixelBytes(h)) return CutOff("inside its pixel rows");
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

// What a JPEG frame header says about the picture's blocks.
struct JpegFrame {
  bool seen = false, progressive = false, arithmetic = false;
  uint64_t width = 0, height = 0;
  unsigned hMax = 1, vMax = 1;
  std::vector<std::array<unsigned, 3>> components;  // id, h, v
};

bool IsFrameHeader(uint8_t m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// `pos` is where the frame header's fields begin: precision, height,
// width, the number of components, then id, sampling and table of each.
void ReadFrame(FileBytes& d, uint64_t pos, uint8_t marker, JpegFrame& f) {
  if (pos + 6 > d.Size()) return;
  f = JpegFrame();
  f.seen = true;
  f.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
  f.arithmetic = marker >= 0xC9;
  f.height = d.U16BE(pos + 1);
  f.width = d.U16BE(pos + 3);
  const unsigned count = d[pos + 5];
  for (unsigned i = 0; i < count && pos + 6 + 3 * i + 3 <= d.Size(); ++i) {
    const uint8_t sampling = d[pos + 7 + 3 * i];
    const unsigned h = std::max(1u, unsigned(sampling >> 4)), v = std::max(1u, sampling & 15u);
    f.components.push_back({d[pos + 6 + 3 * i], h, v});
    f.hMax = std::max(f.hMax, h);
    f.vMax = std::max(f.vMax, v);
  }
}

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// The 8 x 8 blocks that a scan codes, and the fewest bits of Huffman-coded
// data that code them: a code is at least one bit, so a sequential block
// takes two (its DC difference and its end of block), a block of a
// progressive DC scan one, and an AC scan at least one end-of-band run per
// 32767 blocks. Arithmetic-coded data has no such floor.
struct ScanNeeds {
  uint64_t blocks = 0, fewestBits = 0;
};
ScanNeeds Needs(FileBytes& d, uint64_t pos, const JpegFrame& f) {
  ScanNeeds s;
  if (!f.seen || f.width == 0 || f.height == 0 || pos + 1 > d.Size()) return s;
  const unsigned count = d[pos];
  auto sampling = [&](unsigned id) -> std::array<unsigned, 3> {
    for (const auto& c : f.components)
      if (c[0] == id) return c;
    return {id, 1, 1};
  };
  if (count == 1 && pos + 2 <= d.Size()) {
    const auto c = sampling(d[pos + 1]);
    s.blocks =
        CeilDiv(CeilDiv(f.width * c[1], f.hMax), 8) * CeilDiv(CeilDiv(f.height * c[2], f.vMax), 8);
  } else {
    uint64_t perMcu = 0;
    for (unsigned i = 0; i < count && pos + 2 + 2 * i <= d.Size(); ++i) {
      const auto c = sampling(d[pos + 1 + 2 * i]);
      perMcu += uint64_t(c[1]) * c[2];
    }
    s.blocks = CeilDiv(f.width, 8 * f.hMax) * CeilDiv(f.height, 8 * f.vMax) * perMcu;
  }
  const uint64_t spectralStart = pos + 1 + 2 * count < d.Size() ? d[pos + 1 + 2 * count] : 0;
  if (f.arithmetic) return s;
  s.fewestBits = !f.progressive       ? 2 * s.blocks
                 : spectralStart == 0 ? s.blocks
                                      : CeilDiv(s.blocks, 32767);
  return s;
}

// Segments that leave the pixels as they are: comments and the application
// segments other than JFIF (APP0) and Adobe's (APP14), which tell the
// colour transform.
bool IsMetadata(uint8_t m) { return m == 0xFE || (m >= 0xE1 && m <= 0xEF && m != 0xEE); }

// Tables and headers that a decoder may be given, in all: far more than any
// encoder writes (a progressive picture has a few kB).
constexpr uint64_t kMaxJpegTableBytes = 1 << 20;
// Bytes of coded data that an 8 x 8 block can take in one scan: 64 codes of
// at most 16 bits with at most 11 extra bits, every byte stuffed; a restart
// marker per block on top.
constexpr uint64_t kMaxBytesPerBlock = 2 * 64 * 27 / 8 + 2;

// JPEG: the markers up to the end-of-image marker, skipping segment payloads
// by their length and entropy-coded data up to the next marker.
std::string MissingJpegData(FileBytes& d, DecoderView& view) {
  const uint64_t n = d.Size();
  if (n < 2 || d[0] != 0xFF || d[1] != 0xD8) {
    view.Add(0, n);
    return kComplete;
  }
  view.Add(0, 2);
  const std::string cut = CutOff("before the end of its JPEG data");
  JpegFrame frame;
  uint64_t pos = 2, tableBytes = 0;
  for (;;) {
    if (pos >= n) return cut;
    if (d[pos] != 0xFF) {  // malformed: the reader reports it
      view.Add(pos, 1);
      return kComplete;
    }
    while (pos < n && d[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= n) return cut;
    const uint64_t markerAt = pos - 1;
    const uint8_t marker = d[pos++];
    if (marker == 0xD9 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      view.Add(markerAt, 2);
      if (marker == 0xD9) return kComplete;  // end of image
      continue;                              // no payload
    }
    if (pos + 2 > n) return cut;
    const uint64_t payload = pos;
    pos += d.U16BE(pos);
    if (pos > n) return cut;
    if (!IsMetadata(marker)) {
      view.Add(markerAt, pos - markerAt);
      tableBytes += pos - markerAt;
      if (tableBytes > kMaxJpegTableBytes)
        return "its JPEG headers and tables take more than " +
               std::to_string(kMaxJpegTableBytes >> 20) + " MiB";
    }
    if (IsFrameHeader(marker)) ReadFrame(d, payload + 2, marker, frame);
    if (marker != 0xDA) continue;
    // Entropy-coded data after a start of scan: FF 00 is a data byte and
    // FF D0..D7 a restart; anything else is the next marker.
    const ScanNeeds needs = Needs(d, payload + 2, frame);
    const uint64_t most = needs.blocks * kMaxBytesPerBlock + 64 * 1024;
    const uint64_t data = pos;
    for (;;) {
      if (pos + 1 >= n) return cut;
      if (d[pos] == 0xFF && d[pos + 1] != 0 && !(d[pos + 1] >= 0xD0 && d[pos + 1] <= 0xD7)) break;
      if (needs.blocks && pos - data > most)
        return "its JPEG scan holds more data than a picture of " + std::to_string(frame.width) +
               " x " + std::to_string(frame.height) + " pixels takes";
      ++pos;
    }
    if (pos - data < CeilDiv(needs.fewestBits, 8)) return CutOff("inside its pixel data");
    view.Add(data, pos - data);
  }
}

// How far the LZW data of a GIF picture was walked.
enum class LzwEnd {
  kDecided,     // the end code, or the wanted pixels, came in the sub-block before `pos`
  kTerminated,  // `pos` lies past the data's terminating block
  kCut,         // the file ended first
};

// The pixels that the LZW codes of a GIF picture give, counted as Qt's
// decoder counts them (a code past the table stands for the next entry),
// up to `wanted`. The walk stops at the sub-block where they are decided:
// what data follows does not change the picture and is not read.
uint64_t LzwPixels(FileBytes& d, uint64_t& pos, unsigned minCodeSize, uint64_t wanted,
                   LzwEnd& how) {
  const unsigned clear = 1u << minCodeSize, end = clear + 1;
  std::vector<uint16_t> lengths(4096, 1);
  unsigned width = minCodeSize + 1, next = clear + 2;
  int previous = -1;
  uint64_t pixels = 0;
  uint32_t bits = 0;
  unsigned count = 0;
  bool ended = false;
  how = LzwEnd::kCut;
  while (pos < d.Size()) {
    const uint8_t length = d[pos++];
    if (length == 0) {
      how = LzwEnd::kTerminated;
      return pixels;
    }
    if (pos + length > d.Size()) break;  // a sub-block cut off
    for (uint64_t i = 0; i < length && !ended && pixels < wanted; ++i) {
      bits |= uint32_t(d[pos + i]) << count;
      count += 8;
      while (count >= width && !ended) {
        const unsigned code = bits & ((1u << width) - 1);
        bits >>= width;
        count -= width;
        if (code == clear) {
          width = minCodeSize + 1;
          next = clear + 2;
          previous = -1;
        } else if (code == end) {
          ended = true;
        } else if (previous < 0) {
          pixels += 1;
          previous = int(code);
        } else {
          pixels += code < next ? lengths[code] : lengths[size_t(previous)] + 1u;
          if (next < 4096) {
            lengths[next] = uint16_t(std::min(4096u, lengths[size_t(previous)] + 1u));
            if (++next == (1u << width) && width < 12) ++width;
          }
          previous = int(code);
        }
      }
    }
    pos += length;
    if (ended || pixels >= wanted) {
      how = LzwEnd::kDecided;
      return pixels;
    }
  }
  return pixels;
}

// GIF: the blocks up to the end of the first picture's data, which must
// give every pixel of the picture.
std::string MissingGifData(FileBytes& d, DecoderView& view) {
  const uint64_t n = d.Size();
  if (n < 13) {
    view.Add(0, n);
    return CutOff("inside its header");
  }
  auto tableBytes = [](uint8_t flags) -> uint64_t {
    return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0;
  };
  uint64_t pos = 13 + tableBytes(d[10]);
  view.Add(0, std::min(pos, n));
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
    const uint64_t start = pos;
    const uint8_t introducer = d[pos++];
    if (introducer == 0x21) {  // extension: a label, then sub-blocks
      if (pos >= n) return cut;
      const uint8_t label = d[pos++];
      if (!skipSubBlocks()) return cut;
      // Only the graphic control (its transparent colour) acts on the
      // picture; comments, text and application data are left out.
      if (label == 0xF9) view.Add(start, pos - start);
    } else if (introducer == 0x2C) {  // image descriptor, local table, code size, data
      if (pos + 9 > n) return cut;
      // The reader leaves the part of the screen (whose size the file
      // header gives) that the first picture does not cover unwritten.
      const uint64_t w = d.U16LE(pos + 4), h = d.U16LE(pos + 6);
      if (d.U16LE(pos) != 0 || d.U16LE(pos + 2) != 0 || w != d.U16LE(6) || h != d.U16LE(8))
        return "its first picture does not cover the screen size in its header";
      pos += 9 + tableBytes(d[pos + 8]);
      if (pos >= n) return cut;
      const unsigned minCodeSize = d[pos++];
      if (minCodeSize < 1 || minCodeSize > 11) {
        view.Add(start, std::min(pos, n) - start);
        return kComplete;  // the reader refuses it
      }
      LzwEnd how = LzwEnd::kCut;
      const uint64_t pixels = LzwPixels(d, pos, minCodeSize, w * h, how);
      pos = std::min(pos, n);
      view.Add(start, pos - start);
      // The data's terminating block where the walk stopped short of it, and
      // the trailer: the reader looks no further.
      view.tail =
          how == LzwEnd::kDecided ? std::vector<uint8_t>{0x00, 0x3B} : std::vector<uint8_t>{0x3B};
      if (how == LzwEnd::kCut) return cut;
      return pixels < w * h ? CutOff("inside its pixel data") : kComplete;
    } else {
      view.Add(start, 1);
      return kComplete;  // a trailer before any picture, or garbage: the reader reports it
    }
  }
}

// The chunks that the decoder reads: the header, the palette and its
// transparency, the pixel data and the end. Text, colour profiles, gamma
// and the rest leave the stored colours as they are.
bool IsDecodedChunk(FileBytes& d, uint64_t pos) {
  const uint8_t* t = d.At(pos + 4, 4);
  for (const char* kept : {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"})
    if (std::equal(t, t + 4, kept)) return true;
  return false;
}

// PNG: the chunks, each a length, a type, its data and a checksum, up to the
// end chunk. (libpng refuses cut-off image data itself; this also names the
// reason.)
std::string MissingPngData(FileBytes& d, DecoderView& view) {
  const uint64_t n = d.Size();
  view.Add(0, std::min<uint64_t>(8, n));  // the signature
  uint64_t pos = 8;
  for (;;) {
    if (pos + 8 > n) return CutOff("before its end chunk");
    const uint64_t length = d.U32BE(pos);
    const bool end =
        d[pos + 4] == 'I' && d[pos + 5] == 'E' && d[pos + 6] == 'N' && d[pos + 7] == 'D';
    const uint64_t chunk = pos;
    pos += 8 + length + 4;
    if (pos > n) return CutOff(end ? "inside its end chunk" : "before its end chunk");
    if (IsDecodedChunk(d, chunk)) view.Add(chunk, pos - chunk);
    if (end) return kComplete;
  }
}

}  // namespace

std::string MissingData(std::string_view format, FileBytes& file, DecoderView& view) {
  if (format == "bmp") return MissingBmpData(file, view);
  if (format == "jpeg" || format == "jpg") return MissingJpegData(file, view);
  if (format == "gif") return MissingGifData(file, view);
  if (format == "png") return MissingPngData(file, view);
  view.Add(0, file.Size());
  return kComplete;
}

}  // namespace imageio
