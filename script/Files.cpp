// Reading the files a script names, and script files themselves: only
// regular files (a pipe or a device could be endless or block), read with
// bounded memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "script/Script.h"

namespace script {

namespace {

// Hands the bytes of a regular file to `take`, a chunk at a time. `fail`
// makes the error for a reason; the file is closed on every way out.
void ReadRegularFile(const std::string& fileName,
                     const std::function<EFileError(const std::string&)>& fail,
                     const std::function<void(const uint8_t*, size_t)>& take) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw fail(std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw fail("not a regular file");
  std::vector<uint8_t> chunk(size_t(1) << 16);
  for (;;) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw fail(std::strerror(errno));
    if (n == 0) return;
    take(chunk.data(), size_t(n));
  }
}

}  // namespace

std::string FileSha256(const std::string& fileName) {
  const auto fail = [&](const std::string& why) {
    return EFileError("Cannot read \"" + fileName + "\": " + why);
  };
  TSha256 h;
  ReadRegularFile(fileName, fail, [&](const uint8_t* data, size_t size) {
    h.Update({data, size});
  });
  return ToHex(h.Final());
}

std::string ReadScriptFile(const std::string& name) {
  const auto fail = [&](const std::string& why) {
    return EFileError("Cannot read the script \"" + name + "\": " + why);
  };
  std::string text;
  ReadRegularFile(name, fail, [&](const uint8_t* data, size_t size) {
    text.append(reinterpret_cast<const char*>(data), size);
    if (text.size() > MaxScriptBytes)
      throw fail("larger than " + std::to_string(MaxScriptBytes >> 20) + " MiB");
  });
  return text;
}

}  // namespace script
