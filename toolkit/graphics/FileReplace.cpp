// Replacing a file through a temporary file beside it and a rename.
#include "toolkit/graphics/FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstring>
#include <utility>

#include "toolkit/graphics/Exceptions.h"
#include "toolkit/graphics/FileLock.h"

namespace {

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".<name>.corvex-save-": the name is cut so that the temporary name with
// its six random letters stays within the 255 bytes of a file name.
std::string TempPrefix(const std::string& name) {
  std::string prefix = ".";
  prefix.append(name, 0, 200);
  return prefix.append(kSaveTempMark);
}

[[noreturn]] void SaveFailed(const std::string& fileName, const std::string& reason) {
  throw EFileError("Cannot save \"" + fileName + "\": " + reason);
}

// The file that a save of `fileName` replaces: the name itself, or the end
// of its chain of symlinks (which need not exist yet).
std::string FollowLinks(const std::string& fileName) {
  std::string path = fileName;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n < 0) SaveFailed(fileName, FileErrorReason(errno));
    if (size_t(n) == sizeof target) SaveFailed(fileName, FileErrorReason(ENAMETOOLONG));
    const std::string next(target, size_t(n));
    path = next[0] == '/' ? next : FolderOf(path) + "/" + next;
  }
  SaveFailed(fileName, FileErrorReason(ELOOP));
}

// Temporary files of earlier saves of the same file that were killed
// part-way. A running save holds a lock on its temporary file from the
// moment it made it until it is renamed into place, so only a file no save
// owns is taken away (one that is renamed meanwhile is no longer there).
void RemoveLeftovers(const std::string& folder, const std::string& prefix) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const size_t length = prefix.size() + 6;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() != length || name.compare(0, prefix.size(), prefix) != 0) continue;
    const int fd = ::openat(::dirfd(dir), entry->d_name,
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
        ::fstatat(::dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(named.st_mode) && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

// A temporary file of this save, locked, from the template `path` (whose
// X's are replaced); -1 with errno when none can be made. A sweep of
// another save may take the file away in the moment between making and
// locking it: then it is made again.
int MakeOwnedTemp(std::string& path) {
  const std::string pattern = path;
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = pattern;
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

// Writes all bytes, retrying short writes; false with errno on failure.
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

int WriteWithoutSizeSignal(int fd, std::initializer_list<std::span<const uint8_t>> parts) {
  // A write past the file size limit fails with EFBIG and raises SIGXFSZ,
  // which would kill the program: the signal is blocked meanwhile and the
  // one raised is taken.
  sigset_t fileSize, old;
  sigemptyset(&fileSize);
  sigaddset(&fileSize, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &fileSize, &old);
  int err = 0;
  for (const auto part : parts) {
    if (!WriteAll(fd, part.data(), part.size())) {
      err = errno;
      break;
    }
  }
  if (!sigismember(&old, SIGXFSZ)) {
    const timespec now{};
    while (sigtimedwait(&fileSize, nullptr, &now) == SIGXFSZ) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return err;
}

namespace {

// The mode, owner and group of the replaced file, as far as the process may
// set them; a new file gets the usual mode.
void GiveAttributes(int fd, const struct stat* old) {
  if (!old) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    return;
  }
  // Owner and group first: a change of owner clears the set-ID bits, which
  // the mode then restores. A user who may not give the file away may still
  // give it one of his groups.
  if (::fchown(fd, old->st_uid, old->st_gid) != 0) (void)::fchown(fd, uid_t(-1), old->st_gid);
  ::fchmod(fd, old->st_mode & 07777);
}

// The rename is durable once the folder is flushed too. A file system that
// cannot flush a folder has nothing more to make durable.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The temporary file: closed and removed unless it was renamed into place.
class TempFile {
 public:
  TempFile(int fd, std::string path) : FFd(fd), FPath(std::move(path)) {}
  ~TempFile() {
    if (!FPath.empty()) ::unlink(FPath.c_str());
    if (FFd >= 0) ::close(FFd);  // after the unlink: no sweep can take it for a leftover
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  int Fd() const { return FFd; }
  const std::string& Path() const { return FPath; }
  // Renamed into place: the caller takes the descriptor, and its lock.
  int Placed() {
    FPath.clear();
    return std::exchange(FFd, -1);
  }

 private:
  int FFd;
  std::string FPath;
};

// The descriptor that holds a lock on the replaced file, closed at the end.
struct LockHolder {
  int Fd = -1;
  ~LockHolder() {
    if (Fd >= 0) ::close(Fd);
  }
};

// A file of the kernel (/proc, /sys) looks like a regular file, but its
// folder takes no new file and a rename cannot replace it.
bool OnKernelFileSystem(const std::string& folder) {
#ifdef __linux__
  constexpr long kProcMagic = 0x9fa0, kSysfsMagic = 0x62656572;
  struct statfs fs {};
  return ::statfs(folder.c_str(), &fs) == 0 &&
         (fs.f_type == kProcMagic || fs.f_type == kSysfsMagic);
#else
  (void)folder;
  return false;
#endif
}

[[noreturn]] void TempFailed(const std::string& fileName, const std::string& folder, int err) {
  if (err == ENOENT) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      SaveFailed(fileName, "its folder does not take new files");
    SaveFailed(fileName, "the folder does not exist");
  }
  if (err == EACCES) SaveFailed(fileName, "permission denied: the folder may not be written");
  SaveFailed(fileName, FileErrorReason(err));
}

// A window records to the file: no save may replace it meanwhile.
void LockAgainstRecorders(const std::string& fileName, const std::string& target,
                          LockHolder& lock) {
  lock.Fd = LockNamedFile(target, LOCK_SH, false);
  if (lock.Fd < 0 && errno == EWOULDBLOCK)
    SaveFailed(fileName, "a window is recording its script to it");
  // Otherwise the file has gone, or may not be read: there is no recorder
  // to keep out that this process could see either.
}

// The empty file a recorder made for its lock, when it could not start.
void RemoveIfEmpty(const std::string& path, int fd) {
  struct stat held {};
  struct stat named {};
  if (::fstat(fd, &held) == 0 && held.st_size == 0 && ::stat(path.c_str(), &named) == 0 &&
      held.st_dev == named.st_dev && held.st_ino == named.st_ino)
    ::unlink(path.c_str());
}

// The steps of a save. `callerLocked`: the caller holds the lock on the
// target (a recorder starting). Returns the new file's descriptor, locked.
int Replace(const std::string& fileName, std::initializer_list<std::span<const uint8_t>> parts,
            bool callerLocked) {
  const std::string target = FollowLinks(fileName);
  struct stat old {};
  const bool exists = ::lstat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) SaveFailed(fileName, FileErrorReason(errno));
  if (exists && !S_ISREG(old.st_mode))
    SaveFailed(fileName, "it is " + FileKind(old.st_mode) + ", not a regular file");
  const std::string folder = FolderOf(target);
  if (exists && OnKernelFileSystem(folder))
    SaveFailed(fileName, "it is a file of the kernel (/proc or /sys), not a file on a disk");
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    SaveFailed(fileName, FileErrorReason(errno) + ": the file may not be written");
  LockHolder lock;
  if (exists && !callerLocked) LockAgainstRecorders(fileName, target, lock);

  const std::string prefix = TempPrefix(NameOf(target));
  RemoveLeftovers(folder, prefix);
  std::string path = folder + "/" + prefix + "XXXXXX";
  const int fd = MakeOwnedTemp(path);
  if (fd < 0) TempFailed(fileName, folder, errno);
  TempFile temp(fd, path);

  if (const int err = WriteWithoutSizeSignal(temp.Fd(), parts))
    SaveFailed(fileName, FileErrorReason(err));
  GiveAttributes(temp.Fd(), exists ? &old : nullptr);
  if (::fsync(temp.Fd()) != 0) SaveFailed(fileName, FileErrorReason(errno));
  // Still open, and locked: until it is in place no sweep may take it.
  if (::rename(temp.Path().c_str(), target.c_str()) != 0)
    SaveFailed(fileName, FileErrorReason(errno));
  const int placed = temp.Placed();
  SyncFolder(folder);
  return placed;
}

}  // namespace

std::string FileErrorReason(int err) {
  switch (err) {
    case EACCES:
    case EPERM: return "permission denied";
    case ENOENT: return "the file does not exist";
    case ELOOP: return "too many levels of symbolic links (a link loop)";
    case ENOTDIR: return "a part of its path is not a folder";
    case ENAMETOOLONG: return "the name is too long";
    case EISDIR: return "it is a folder, not a file";
    case EFBIG: return "the file would exceed the file size limit";
    case ENOSPC:
    case EDQUOT: return "no space left on the device";
    case EROFS: return "the file system is read-only";
    default: return std::strerror(err);
  }
}

std::string FileKind(unsigned mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symlink";
  return "not a regular file";
}

void ReplaceFileContents(const std::string& fileName,
                         std::initializer_list<std::span<const uint8_t>> parts) {
  // The descriptor is closed after the rename: a close that fails there
  // cannot lose bytes that fsync has already put on the disk.
  ::close(Replace(fileName, parts, false));
}

int ReplaceFileContentsAndLock(const std::string& fileName,
                               std::initializer_list<std::span<const uint8_t>> parts) {
  // The file that is there, or an empty one made for the lock, is held
  // until the new one is in place: two windows that start at once cannot
  // both get there.
  const std::string target = FollowLinks(fileName);
  struct stat st {};
  const bool existed = ::stat(target.c_str(), &st) == 0;
  if (existed && !S_ISREG(st.st_mode))
    SaveFailed(fileName, "it is " + FileKind(st.st_mode) + ", not a regular file");
  LockHolder lock;
  lock.Fd = LockNamedFile(target, LOCK_EX, true);
  if (lock.Fd < 0 && errno == EWOULDBLOCK)
    SaveFailed(fileName, "another window records its script to it, or a save of it is under way");
  if (lock.Fd < 0 && errno == ENOENT) TempFailed(fileName, FolderOf(target), ENOENT);
  if (lock.Fd < 0) SaveFailed(fileName, FileErrorReason(errno));
  try {
    return Replace(fileName, parts, true);
  } catch (...) {
    if (!existed) RemoveIfEmpty(target, lock.Fd);
    throw;
  }
}
