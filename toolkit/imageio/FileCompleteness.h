#pragma once
// Whether an image file holds all the data that its headers announce. Qt's
// BMP, JPEG and GIF readers hand back a partly black or grey picture for a
// file that was cut off; these walkers catch that before anything is
// decoded; for PNG, whose reader refuses a cut-off file itself, the walker
// gives the clearer reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace imageio {

// The reason why `data` (the whole file, of the format Qt detected: "bmp",
// "jpeg", "gif", "png") is incomplete, or an empty string when nothing is
// missing. A file that is malformed in another way is left to the reader.
std::string MissingData(std::string_view format, const uint8_t* data, size_t size);

}  // namespace imageio
