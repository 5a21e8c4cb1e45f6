// Replacing a file through a temporary file beside it and a rename.
#include "toolkit/graphics/FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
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
// part-way.
void RemoveLeftovers(const std::string& folder, const std::string& prefix) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const size_t length = prefix.size() + 6;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() != length || name.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode))
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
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

// Writes the parts; 0, or the errno of the failed write. A write past the
// file size limit fails with EFBIG and raises SIGXFSZ, which would kill the
// program: the signal is blocked meanwhile and the one raised is taken.
int WriteParts(int fd, std::initializer_list<std::span<const uint8_t>> parts) {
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
    if (FFd >= 0) ::close(FFd);
    if (!FPath.empty()) ::unlink(FPath.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  int Fd() const { return FFd; }
  const std::string& Path() const { return FPath; }
  int Close() {
    const int result = ::close(FFd);
    FFd = -1;
    return result;
  }
  void Placed() { FPath.clear(); }

 private:
  int FFd;
  std::string FPath;
};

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
  const std::string target = FollowLinks(fileName);
  struct stat old {};
  const bool exists = ::lstat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) SaveFailed(fileName, FileErrorReason(errno));
  if (exists && !S_ISREG(old.st_mode))
    SaveFailed(fileName, "it is " + FileKind(old.st_mode) + ", not a regular file");
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    SaveFailed(fileName, FileErrorReason(errno) + ": the file may not be written");

  const std::string folder = FolderOf(target);
  const std::string prefix = TempPrefix(NameOf(target));
  RemoveLeftovers(folder, prefix);
  std::string path = folder + "/" + prefix + "XXXXXX";
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) SaveFailed(fileName, "the folder does not exist");
    if (err == EACCES) SaveFailed(fileName, "permission denied: the folder may not be written");
    SaveFailed(fileName, FileErrorReason(err));
  }
  TempFile temp(fd, path);

  if (const int err = WriteParts(temp.Fd(), parts)) SaveFailed(fileName, FileErrorReason(err));
  GiveAttributes(temp.Fd(), exists ? &old : nullptr);
  if (::fsync(temp.Fd()) != 0 || temp.Close() != 0) SaveFailed(fileName, FileErrorReason(errno));
  if (::rename(temp.Path().c_str(), target.c_str()) != 0)
    SaveFailed(fileName, FileErrorReason(errno));
  temp.Placed();
  SyncFolder(folder);
}
