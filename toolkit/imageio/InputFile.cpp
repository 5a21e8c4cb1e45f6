/*
 * Positioned reads that gather partial results until the request is filled or the file ends;
 * ReadAll builds on ReadAt and treats a short count as failure.
 */
#include "toolkit/imageio/InputFile.h"

#include <unistd.h>

#include <cerrno>

#include "toolkit/graphics/FileReplace.h"

namespace imageio {

size_t InputFile::ReadAt(void* to, size_t size, int64_t offset) {
  size_t have = 0;
  while (have < size) {
    // One call may give fewer bytes than asked: after 3 of 10, the next asks for 7 at offset + 3.
    const ssize_t n = ::pread(FFile.Fd(), static_cast<char*>(to) + have, size - have,
                              off_t(offset + int64_t(have)));
    if (n < 0) {
      if (errno == EINTR) continue;
      FFile.Fail("it cannot be read: " + FileErrorReason(errno));
    }
    if (n == 0) break;
    have += size_t(n);
  }
  return have;
}

void InputFile::ReadAll(void* to, size_t size, int64_t offset) {
  if (ReadAt(to, size, offset) < size) FFile.Fail("it was made shorter while it was read");
}

}  // namespace imageio
