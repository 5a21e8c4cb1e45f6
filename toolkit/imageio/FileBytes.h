#pragma once
// The bytes of an open picture file as the walkers over its structure see
// them: read on demand through a window of 64 KiB, so that walking a file
// takes bounded memory however large it is, and only the parts that the
// walk looks at are read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/imageio/InputFile.h"

namespace imageio {

class FileBytes {
 public:
  static constexpr size_t kWindow = 64 * 1024;

  // The first `size` bytes of `file` (at most its size).
  FileBytes(InputFile& file, uint64_t size);

  uint64_t Size() const { return FSize; }
  // The byte at `pos`, which lies below Size().
  uint8_t operator[](uint64_t pos) {
    if (pos - FStart >= FWindow.size()) Fill(pos);
    return FWindow[size_t(pos - FStart)];
  }
  // Little- and big-endian words at `pos`; they lie below Size().
  uint32_t U16LE(uint64_t pos) { return uint32_t((*this)[pos]) | uint32_t((*this)[pos + 1]) << 8; }
  uint32_t U32LE(uint64_t pos) { return U16LE(pos) | U16LE(pos + 2) << 16; }
  uint32_t U16BE(uint64_t pos) { return uint32_t((*this)[pos]) << 8 | uint32_t((*this)[pos + 1]); }
  uint32_t U32BE(uint64_t pos) { return U16BE(pos) << 16 | U16BE(pos + 2); }
  // `size` bytes (at most kWindow) from `pos`, all below Size(); valid until
  // the next call.
  const uint8_t* At(uint64_t pos, size_t size);

  InputFile& File() { return FFile; }

 private:
  void Fill(uint64_t pos);

  InputFile& FFile;
  uint64_t FSize;
  uint64_t FStart = 0;
  std::vector<uint8_t> FWindow;
};

// A run of a file's bytes.
struct FileRange {
  uint64_t offset = 0, size = 0;
};
// The parts of a file that its decoder is given, in order; bytes of a
// structure that the decoder reads but the file leaves out (a GIF's
// trailer) come after them.
struct DecoderView {
  std::vector<FileRange> ranges;
  std::vector<uint8_t> tail;

  void Add(uint64_t offset, uint64_t size);
};

}  // namespace imageio
