#include "toolkit/imageio/DecodeWork.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace imageio {
namespace {

// The start-of-scan markers up to the end of the picture, counted up to one
// past `cap`. Segment payloads are skipped by their length, entropy-coded
// data up to the next marker.
int JpegScans(FileBytes& d, int cap) {
  const uint64_t n = d.Size();
  int scans = 0;
  uint64_t pos = 2;
  while (pos < n && scans <= cap) {
    if (d[pos] != 0xFF) return scans;
    while (pos < n && d[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= n) return scans;
    const uint8_t marker = d[pos++];
    if (marker == 0xD9) return scans;  // end of image
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (pos + 2 > n) return scans;
    pos += d.U16BE(pos);
    if (marker != 0xDA) continue;
    ++scans;
    while (pos + 1 < n &&
           !(d[pos] == 0xFF && d[pos + 1] != 0 && !(d[pos + 1] >= 0xD0 && d[pos + 1] <= 0xD7)))
      ++pos;
  }
  return scans;
}

// The bytes of filtered rows that a PNG picture's pixel stream holds: a
// filter byte and the packed pixels per row, per pass when interlaced.
uint64_t PngRowBytes(uint64_t width, uint64_t height, unsigned depth, unsigned colourType,
                     bool interlaced) {
  const unsigned channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
  const uint64_t bits = uint64_t(channels) * depth;
  auto rows = [&](uint64_t w, uint64_t h) { return w && h ? h * (1 + (w * bits + 7) / 8) : 0; };
  if (!interlaced) return rows(width, height);
  static constexpr unsigned kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  uint64_t total = 0;
  for (const auto& p : kPasses) {
    const uint64_t w = width > p[0] ? (width - p[0] + p[2] - 1) / p[2] : 0;
    const uint64_t h = height > p[1] ? (height - p[1] + p[3] - 1) / p[3] : 0;
    total += rows(w, h);
  }
  return total;
}

// The compressed bytes that a PNG pixel stream may take for `rows` bytes of
// rows: a quarter more covers the worst encoder (literals in fixed codes
// of 9 bits, or stored blocks).
uint64_t MostCompressed(uint64_t rows) { return rows + rows / 4 + kPngStreamMargin; }

// Whether the pixel stream of the IDAT chunks (up to the end chunk)
// inflates to more than `limit` bytes; `compressed` gets their length. A stream that is damaged is the
// reader's to report.
bool InflatesBeyond(FileBytes& d, uint64_t limit, uint64_t& compressed) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  std::vector<uint8_t> scratch(64 * 1024);
  uint64_t total = 0;
  bool beyond = false, done = false;
  const uint64_t n = d.Size();
  compressed = 0;
  for (uint64_t pos = 8; !beyond && pos + 8 <= n;) {
    const uint64_t length = d.U32BE(pos);
    const uint8_t* type = d.At(pos + 4, 4);
    const bool idat = type[0] == 'I' && type[1] == 'D' && type[2] == 'A' && type[3] == 'T';
    if (type[0] == 'I' && type[1] == 'E' && type[2] == 'N' && type[3] == 'D') break;
    uint64_t data = pos + 8;
    pos = data + length + 4;
    if (!idat) continue;
    compressed += length;
    for (uint64_t left = std::min(length, n > data ? n - data : 0); !done && left > 0;) {
      const size_t piece = size_t(std::min<uint64_t>(left, FileBytes::kWindow));
      z.next_in = const_cast<uint8_t*>(d.At(data, piece));
      z.avail_in = uInt(piece);
      data += piece;
      left -= piece;
      while (z.avail_in > 0) {
        z.next_out = scratch.data();
        z.avail_out = uInt(scratch.size());
        const int result = inflate(&z, Z_NO_FLUSH);
        total += scratch.size() - z.avail_out;
        if (total > limit) {
          beyond = true;
          break;
        }
        if (result != Z_OK) {
          done = true;  // the end of the stream, or damage
          break;
        }
      }
      if (beyond) break;
    }
  }
  inflateEnd(&z);
  return beyond;
}

std::string PngWork(FileBytes& d) {
  // The signature, then IHDR: width, height, depth, colour type,
  // compression, filter, interlace.
  if (d.Size() < 8 + 8 + 13 || d.U32BE(8) != 13) return {};
  const uint8_t* h = d.At(16, 13);
  const uint64_t width = uint64_t(h[0]) << 24 | uint64_t(h[1]) << 16 | uint64_t(h[2]) << 8 | h[3];
  const uint64_t height = uint64_t(h[4]) << 24 | uint64_t(h[5]) << 16 | uint64_t(h[6]) << 8 | h[7];
  const uint64_t rows = PngRowBytes(width, height, h[8], h[9], h[12] == 1);
  const std::string picture =
      "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels takes";
  uint64_t compressed = 0;
  if (InflatesBeyond(d, rows + kPngStreamMargin, compressed))
    return "its PNG pixel data inflates to more than " + picture;
  if (compressed > MostCompressed(rows)) return "its PNG pixel data is longer than " + picture;
  return {};
}

}  // namespace

std::string ExcessiveWork(std::string_view format, FileBytes& file) {
  if (format == "jpeg" && file.Size() >= 2 && JpegScans(file, kMaxJpegScans) > kMaxJpegScans)
    return "it has more than " + std::to_string(kMaxJpegScans) + " JPEG scans";
  if (format == "png") return PngWork(file);
  return {};
}

}  // namespace imageio
