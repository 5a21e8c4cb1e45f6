#pragma once
// Bounds on the work of decoding, so that it follows the picture's size and
// not the file's tricks: a JPEG file may hold only so many scans (each scan
// goes over the whole picture), and a PNG file's pixel stream may inflate to
// at most what the picture's rows take, plus a margin, and its compressed
// form may be at most a little longer than the rows (its decoder reads all
// of it, however long).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/imageio/FileBytes.h"

namespace imageio {

// Scans that a JPEG picture may have; a progressive encoder writes about ten.
inline constexpr int kMaxJpegScans = 64;
// Bytes that a PNG pixel stream may inflate to beyond the picture's rows.
inline constexpr uint64_t kPngStreamMargin = 64 * 1024;

// The reason why decoding `file` (of the format Qt detected) would take
// more work than its picture needs, or an empty string.
std::string ExcessiveWork(std::string_view format, FileBytes& file);

}  // namespace imageio
