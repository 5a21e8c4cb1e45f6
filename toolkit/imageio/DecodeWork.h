#pragma once
// Bounds on the work of decoding, so that it follows the picture's size and
// not the file's tricks: a JPEG file may hold only so many scans (each scan
// goes over the whole picture), and a PNG file's pixel stream may inflate to
// at most what the picture's rows take, plus a margin (its reader inflates
// all of it, however long).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace imageio {

// Scans that a JPEG picture may have; a progressive encoder writes about ten.
inline constexpr int kMaxJpegScans = 64;
// Bytes that a PNG pixel stream may inflate to beyond the picture's rows.
inline constexpr uint64_t kPngStreamMargin = 64 * 1024;

// The reason why decoding `data` (the whole file, of the format Qt detected)
// would take more work than its picture needs, or an empty string.
std::string ExcessiveWork(std::string_view format, const uint8_t* data, size_t size);

}  // namespace imageio
