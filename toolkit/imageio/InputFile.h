#pragma once
// Opening a picture file for reading: only a regular file (after following
// links) is opened, so a FIFO cannot block the open and a device cannot feed
// an endless read; the reads are bounded by the caller. Names are bytes, as
// the file system takes them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "toolkit/graphics/RegularFile.h"

namespace imageio {

class InputFile {
 public:
  // Opens `fileName`, or raises EFileError "Cannot load "<file>": <reason>"
  // with the real cause: no such file, a link loop, no permission, not a
  // regular file (and what it is instead).
  explicit InputFile(const std::string& fileName) : FFile(fileName, "Cannot load") {}

  // The file's size when it was opened.
  int64_t Size() const { return FFile.Size(); }

  // Reads `size` bytes at `offset` into `to`, or fewer where the file ends;
  // gives how many. Raises EFileError on a read error.
  size_t ReadAt(void* to, size_t size, int64_t offset);
  // Like ReadAt, but a file that ends early (it shrank after it was opened)
  // raises EFileError.
  void ReadAll(void* to, size_t size, int64_t offset);

 private:
  TRegularFile FFile;
};

}  // namespace imageio
