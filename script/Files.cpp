// Reading the files a script names, and script files themselves: only
// regular files (a pipe or a device could be endless or block), and no more
// of them than their bound: a picture file as much as the picture loader
// would read, a script at most MaxScriptBytes.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include "script/Script.h"
#include "toolkit/graphics/FileReplace.h"
#include "toolkit/graphics/RegularFile.h"

namespace script {

namespace {

// Hands the bytes of an open file to `take`, a chunk at a time, and refuses
// a file of more than `most` bytes, also one that grows while it is read.
void ReadAtMost(const TRegularFile& file, int64_t most, const std::string& tooLarge,
                const std::function<void(const uint8_t*, size_t)>& take) {
  if (file.Size() > most) file.Fail(tooLarge);
  std::vector<uint8_t> chunk(size_t(1) << 16);
  int64_t have = 0;
  for (;;) {
    const ssize_t n = ::read(file.Fd(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) file.Fail("it cannot be read: " + FileErrorReason(errno));
    if (n == 0) return;
    have += n;
    if (have > most) file.Fail(tooLarge);
    take(chunk.data(), size_t(n));
  }
}

}  // namespace

std::string FileSha256(const std::string& fileName) {
  const TRegularFile file(fileName, "Cannot read");
  TSha256 h;
  ReadAtMost(file, MaxPictureFileBytes, "the file is too large: at most 1 GiB is read",
             [&](const uint8_t* data, size_t size) {
               h.Update({data, size});
             });
  return ToHex(h.Final());
}

std::string ReadScriptFile(const std::string& name) {
  const TRegularFile file(name, "Cannot read the script");
  std::string text;
  text.reserve(size_t(std::min<int64_t>(file.Size(), int64_t(MaxScriptBytes))));
  ReadAtMost(file, int64_t(MaxScriptBytes),
             "larger than " + std::to_string(MaxScriptBytes >> 20) + " MiB",
             [&](const uint8_t* data, size_t size) {
               text.append(reinterpret_cast<const char*>(data), size);
             });
  return text;
}

}  // namespace script
