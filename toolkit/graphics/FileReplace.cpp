// Replacing a file through a temporary file beside it and a rename.
#include "toolkit/graphics/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "toolkit/graphics/Exceptions.h"

namespace {

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

[[noreturn]] void SaveFailed(const std::string& fileName, const std::string& reason) {
  throw EFileError("Cannot save \"" + fileName + "\": " + reason);
}

// Writes all bytes, retrying short writes.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

}  // namespace

void ReplaceFileContents(const std::string& fileName,
                         std::initializer_list<std::span<const uint8_t>> parts) {
  std::string temp = FolderOf(fileName) + "/.corvex-save-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) SaveFailed(fileName, std::strerror(errno));
  bool written = true;
  for (const auto part : parts) written = written && WriteAll(fd, part.data(), part.size());
  const int writeErrno = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(temp.c_str());
    SaveFailed(fileName, std::strerror(written ? errno : writeErrno));
  }
  // mkstemp creates the file private to its owner; give it the usual mode.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(temp.c_str(), 0666 & ~mask);
  if (::rename(temp.c_str(), fileName.c_str()) != 0) {
    const int renameErrno = errno;
    ::unlink(temp.c_str());
    SaveFailed(fileName, std::strerror(renameErrno));
  }
}
