#include "toolkit/imageio/DecodeWork.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace imageio {
namespace {

uint32_t U16BE(const uint8_t* p) { return uint32_t(p[0]) << 8 | uint32_t(p[1]); }
uint32_t U32BE(const uint8_t* p) { return U16BE(p) << 16 | U16BE(p + 2); }

// The start-of-scan markers up to the end of the picture, counted up to one
// past `cap`. Segment payloads are skipped by their length, entropy-coded
// data up to the next marker.
int JpegScans(const uint8_t* d, size_t n, int cap) {
  int scans = 0;
  size_t pos = 2;
  while (pos < n && scans <= cap) {
    if (d[pos] != 0xFF) return scans;
    while (pos < n && d[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= n) return scans;
    const uint8_t marker = d[pos++];
    if (marker == 0xD9) return scans;  // end of image
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (pos + 2 > n) return scans;
    pos += U16BE(d + pos);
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

// Whether the pixel stream of the IDAT chunks inflates to more than `limit`
// bytes. A stream that is damaged is the reader's to report.
bool InflatesBeyond(const uint8_t* d, size_t n, uint64_t limit) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  std::vector<uint8_t> scratch(64 * 1024);
  uint64_t total = 0;
  bool beyond = false, done = false;
  for (uint64_t pos = 8; !done && !beyond && pos + 8 <= n;) {
    const uint64_t length = U32BE(d + pos);
    const bool idat =
        d[pos + 4] == 'I' && d[pos + 5] == 'D' && d[pos + 6] == 'A' && d[pos + 7] == 'T';
    const uint64_t data = pos + 8;
    pos = data + length + 4;
    if (!idat) continue;
    z.next_in = const_cast<uint8_t*>(d + data);
    z.avail_in = uInt(std::min<uint64_t>(length, n > data ? n - data : 0));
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
  }
  inflateEnd(&z);
  return beyond;
}

std::string PngWork(const uint8_t* d, size_t n) {
  // The signature, then IHDR: width, height, depth, colour type,
  // compression, filter, interlace.
  if (n < 8 + 8 + 13 || U32BE(d + 8) != 13) return {};
  const uint8_t* h = d + 16;
  const uint64_t width = U32BE(h), height = U32BE(h + 4);
  const uint64_t limit = PngRowBytes(width, height, h[8], h[9], h[12] == 1) + kPngStreamMargin;
  if (!InflatesBeyond(d, n, limit)) return {};
  return "its PNG pixel data inflates to more than a picture of " + std::to_string(width) + " x " +
         std::to_string(height) + " pixels takes";
}

}  // namespace

std::string ExcessiveWork(std::string_view format, const uint8_t* data, size_t size) {
  if (format == "jpeg" && size >= 2 && JpegScans(data, size, kMaxJpegScans) > kMaxJpegScans)
    return "it has more than " + std::to_string(kMaxJpegScans) + " JPEG scans";
  if (format == "png") return PngWork(data, size);
  return {};
}

}  // namespace imageio
