#pragma once
// Whether an image file holds all the data that its headers announce, and
// which of its bytes the decoder needs. Qt's BMP, JPEG and GIF readers hand
// back a partly black or grey picture for a file that was cut off; these
// walkers catch that before anything is decoded; for PNG, whose decoder
// refuses a cut-off file itself, the walker gives the clearer reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/imageio/FileBytes.h"

namespace imageio {

// The reason why `file` (of the format Qt detected: "bmp", "jpeg", "gif",
// "png") is incomplete, or an empty string when nothing is missing. A file
// that is malformed in another way is left to the reader. On the way, the
// parts of the file that its first picture's decoder needs go to `view`:
// what lies after the picture, and metadata that leaves the pixels as they
// are (comments, EXIF, colour profiles, text), are left out.
std::string MissingData(std::string_view format, FileBytes& file, DecoderView& view);

// What a BMP file's headers say about its pixels.
struct BmpHeader {
  uint32_t infoSize = 0;
  bool known = false;  // a header that the reader takes; the fields below are only then set
  int64_t width = 0, height = 0;  // absolute values
  uint32_t bpp = 0, compression = 0;
  uint64_t start = 0;  // where the reader takes the pixel data from
};
// Reads the headers of a BMP file; false when they are cut off.
bool ReadBmpHeader(FileBytes& file, BmpHeader& header);
// The bytes of pixel data that the header's picture takes: exactly, for
// rows; at most, for run-length data.
uint64_t BmpPixelBytes(const BmpHeader& header);

}  // namespace imageio
