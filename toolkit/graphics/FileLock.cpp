// Locking the file a name stands for, not a file that name once stood for.
#include "toolkit/graphics/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int LockNamedFile(const std::string& path, int how, bool create) {
  // O_NONBLOCK and O_NOCTTY: the caller has seen a regular file, but the
  // name may stand for a FIFO or a terminal by now; opening must not wait
  // or take it over.
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (create ? O_CREAT : 0);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return -1;
    if (::flock(fd, how | LOCK_NB) != 0) {
      const int err = errno;
      ::close(fd);
      errno = err;
      return -1;
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
      return fd;
    ::close(fd);  // replaced between the open and the lock: lock the new one
  }
  errno = EAGAIN;
  return -1;
}
