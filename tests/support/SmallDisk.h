#pragma once
// A real small disk for the tests of full-disk faults: a tmpfs of a few
// kilobytes mounted on a folder of its own. Mounting needs root (or the
// right to mount); where it is not allowed, Reason() says why and the test
// skips.
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace testsupport {

class SmallDisk {
 public:
  explicit SmallDisk(size_t kib) {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvex-disk-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      FReason = std::string("no folder to mount on: ") + std::strerror(errno);
      return;
    }
    Path = pattern;
    const std::string options = "size=" + std::to_string(kib) + "k,mode=0777";
    if (::mount("tmpfs", Path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
      FReason = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    else
      FMounted = true;
  }
  ~SmallDisk() {
    if (FMounted) ::umount2(Path.c_str(), MNT_DETACH);
    if (!Path.empty()) ::rmdir(Path.c_str());
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return FMounted; }
  const std::string& Reason() const { return FReason; }
  std::string File(const std::string& name) const { return Path + "/" + name; }
  std::string Path;

 private:
  bool FMounted = false;
  std::string FReason;
};

}  // namespace testsupport
