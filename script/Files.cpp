// Reading the files a script names, and script files themselves: only
// regular files (a pipe or a device could be endless or block), read with
// bounded memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "script/Script.h"

namespace script {

std::string FileSha256(const std::string& fileName) {
  const auto fail = [&](const std::string& why) {
    return EFileError("Cannot read \"" + fileName + "\": " + why);
  };
  // Only a regular file: a pipe or a device could be endless or block.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw fail("not a regular file");
  }
  TSha256 h;
  std::vector<uint8_t> chunk(size_t(1) << 16);
  for (;;) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      throw fail(std::strerror(err));
    }
    if (n == 0) break;
    h.Update({chunk.data(), size_t(n)});
  }
  ::close(fd);
  return ToHex(h.Final());
}

std::string ReadScriptFile(const std::string& name) {
  const auto fail = [&](const std::string& why) {
    return EFileError("Cannot read the script \"" + name + "\": " + why);
  };
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw fail("not a regular file");
  }
  std::string text;
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      throw fail(std::strerror(err));
    }
    if (n == 0) break;
    text.append(chunk, size_t(n));
    if (text.size() > MaxScriptBytes) {
      ::close(fd);
      throw fail("larger than " + std::to_string(MaxScriptBytes >> 20) + " MiB");
    }
  }
  ::close(fd);
  return text;
}

}  // namespace script
