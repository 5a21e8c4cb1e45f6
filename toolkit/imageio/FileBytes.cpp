/*
 * Serves reads from one cached window, reloaded at the position asked for, and joins adjoining
 * ranges for a decoder.
 */
#include "toolkit/imageio/FileBytes.h"

#include <algorithm>
#include <stdexcept>

namespace imageio {

FileBytes::FileBytes(InputFile& file, uint64_t size)
    : FFile(file), FSize(std::min<uint64_t>(size, uint64_t(file.Size()))) {}

void FileBytes::Fill(uint64_t pos) {
  // The walkers look only below Size(); anything else is a fault of theirs.
  if (pos >= FSize) throw std::out_of_range("a picture file was read past the part walked");
  FStart = pos;
  // The last window is shorter: FSize 70000 and pos 65536 give 4464 bytes.
  FWindow.resize(size_t(std::min<uint64_t>(kWindow, FSize - pos)));
  FFile.ReadAll(FWindow.data(), FWindow.size(), int64_t(pos));
}

const uint8_t* FileBytes::At(uint64_t pos, size_t size) {
  // A span that straddles the window's end reloads from `pos`, so its bytes lie contiguous.
  if (pos < FStart || pos + size > FStart + FWindow.size()) Fill(pos);
  return FWindow.data() + (pos - FStart);
}

void DecoderView::Add(uint64_t offset, uint64_t size) {
  if (size == 0) return;
  // Only the last range is compared, which keeps call order: {0, 2} then (2, 5) becomes {0, 7}.
  if (!ranges.empty() && ranges.back().offset + ranges.back().size == offset)
    ranges.back().size += size;
  else
    ranges.push_back({offset, size});
}

}  // namespace imageio
