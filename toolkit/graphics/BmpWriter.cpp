// Writing a 32-bit Windows bitmap file. The store is bottom-up, exactly the
// row order of the file, so the rows go out as they are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/graphics/Bitmap.h"
#include "toolkit/graphics/Exceptions.h"

namespace {

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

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

void TBitmap::SaveToFile(const std::string& fileName) const {
  if (FWidth < 1 || FHeight < 1) SaveFailed(fileName, "the bitmap is empty");
  constexpr uint32_t kHeaderSize = 14 + 40;
  const uint64_t imageSize = uint64_t(FWidth) * uint64_t(FHeight) * 4;
  std::vector<uint8_t> header;
  header.reserve(kHeaderSize);
  // BITMAPFILEHEADER
  PutU16(header, 0x4D42);  // "BM"
  PutU32(header, uint32_t(kHeaderSize + imageSize));
  PutU16(header, 0);
  PutU16(header, 0);
  PutU32(header, kHeaderSize);
  // BITMAPINFOHEADER: positive height = bottom-up rows.
  PutU32(header, 40);
  PutU32(header, uint32_t(FWidth));
  PutU32(header, uint32_t(FHeight));
  PutU16(header, 1);   // planes
  PutU16(header, 32);  // bits per pixel
  PutU32(header, 0);   // BI_RGB
  PutU32(header, uint32_t(imageSize));
  PutU32(header, 3780);  // 96 dpi in pixels per metre
  PutU32(header, 3780);
  PutU32(header, 0);
  PutU32(header, 0);

  std::string temp = FolderOf(fileName) + "/.corvex-save-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) SaveFailed(fileName, std::strerror(errno));
  const bool written =
      WriteAll(fd, header.data(), header.size()) &&
      WriteAll(fd, reinterpret_cast<const uint8_t*>(FPixels.data()), size_t(imageSize));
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
