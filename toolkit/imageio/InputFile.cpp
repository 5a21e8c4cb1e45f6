#include "toolkit/imageio/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "toolkit/graphics/Exceptions.h"
#include "toolkit/graphics/FileReplace.h"

namespace imageio {
namespace {

[[noreturn]] void Failed(const std::string& fileName, const std::string& reason) {
  throw EFileError("Cannot load \"" + fileName + "\": " + reason);
}

// Why `fileName` cannot be looked at (stat failed with `err`).
std::string StatReason(const std::string& fileName, int err) {
  struct stat link {};
  if (err == ENOENT && ::lstat(fileName.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
    return "it is a link to a file that does not exist";
  if (err == EACCES) return "permission denied: a folder on its path may not be searched";
  return FileErrorReason(err);
}

// What the path is when it is not a regular file: "it is a FIFO (named
// pipe)", "it links to a device".
std::string NotRegular(const std::string& fileName, const struct stat& st) {
  struct stat link {};
  const bool linked = ::lstat(fileName.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  return std::string(linked ? "it links to " : "it is ") + FileKind(st.st_mode) +
         ", not a regular file";
}

}  // namespace

InputFile::InputFile(const std::string& fileName) : FName(fileName) {
  // Looked at before it is opened: opening a FIFO would wait for a writer,
  // and opening a device may do something to it.
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0) Failed(fileName, StatReason(fileName, errno));
  if (!S_ISREG(st.st_mode)) Failed(fileName, NotRegular(fileName, st));
  // Non-blocking, in case the name was switched to a FIFO meanwhile.
  FFd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (FFd < 0) {
    const int err = errno;
    Failed(fileName, err == EACCES ? "permission denied: the file may not be read"
                                   : StatReason(fileName, err));
  }
  if (::fstat(FFd, &st) != 0) {
    const int err = errno;
    ::close(FFd);
    Failed(fileName, FileErrorReason(err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(FFd);
    Failed(fileName, NotRegular(fileName, st));
  }
  FSize = int64_t(st.st_size);
}

InputFile::~InputFile() { ::close(FFd); }

void InputFile::ReadUpTo(QByteArray& bytes, int64_t total) {
  // One byte past the size it had tells a file that grew meanwhile.
  total = std::min(total, FSize + 1);
  int64_t have = bytes.size();
  if (have >= total) return;
  bytes.resize(qsizetype(total));
  while (have < total) {
    const ssize_t n = ::pread(FFd, bytes.data() + have,
                              size_t(std::min<int64_t>(total - have, 1 << 24)), off_t(have));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      bytes.resize(qsizetype(have));
      Failed(FName, "it cannot be read: " + FileErrorReason(err));
    }
    if (n == 0) break;
    have += n;
  }
  bytes.resize(qsizetype(have));
}

}  // namespace imageio
