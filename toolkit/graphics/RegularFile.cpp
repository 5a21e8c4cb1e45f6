#include "toolkit/graphics/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "toolkit/graphics/Exceptions.h"
#include "toolkit/graphics/FileReplace.h"

namespace {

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

void TRegularFile::Fail(const std::string& reason) const {
  throw EFileError(FFailure + " \"" + FName + "\": " + reason);
}

TRegularFile::TRegularFile(const std::string& fileName, const std::string& failure)
    : FName(fileName), FFailure(failure) {
  // Looked at before it is opened: opening a FIFO would wait for a writer,
  // and opening a device may do something to it.
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0) Fail(StatReason(fileName, errno));
  if (!S_ISREG(st.st_mode)) Fail(NotRegular(fileName, st));
  // Non-blocking, in case the name was switched to a FIFO meanwhile.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    Fail(err == EACCES ? "permission denied: the file may not be read" : StatReason(fileName, err));
  }
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    Fail(FileErrorReason(err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    Fail(NotRegular(fileName, st));
  }
  FFd = fd;
  FSize = int64_t(st.st_size);
}

TRegularFile::~TRegularFile() { ::close(FFd); }
