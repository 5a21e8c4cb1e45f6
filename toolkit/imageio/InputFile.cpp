#include "toolkit/imageio/InputFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "toolkit/graphics/FileReplace.h"

namespace imageio {

void InputFile::ReadUpTo(QByteArray& bytes, int64_t total) {
  // One byte past the size it had tells a file that grew meanwhile.
  total = std::min(total, FFile.Size() + 1);
  int64_t have = bytes.size();
  if (have >= total) return;
  bytes.resize(qsizetype(total));
  while (have < total) {
    const ssize_t n = ::pread(FFile.Fd(), bytes.data() + have,
                              size_t(std::min<int64_t>(total - have, 1 << 24)), off_t(have));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      bytes.resize(qsizetype(have));
      FFile.Fail("it cannot be read: " + FileErrorReason(err));
    }
    if (n == 0) break;
    have += n;
  }
  bytes.resize(qsizetype(have));
}

}  // namespace imageio
