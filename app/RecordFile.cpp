// Writing a record file by whole steps, and rolling a failed write back.
#include "app/RecordFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <span>

#include "toolkit/graphics/FileReplace.h"

namespace {
std::span<const uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}
}  // namespace

TRecordFile::TRecordFile(const std::string& fileName, std::string_view text)
    : FFd(ReplaceFileContentsAndLock(fileName, {Bytes(text)})),
      FName(fileName),
      FSize(text.size()) {}

TRecordFile::~TRecordFile() { ::close(FFd); }

int TRecordFile::Append(std::string_view text) {
  if (::lseek(FFd, off_t(FSize), SEEK_SET) < 0) return errno;
  const int err = WriteWithoutSizeSignal(FFd, {Bytes(text)});
  if (err == 0) {
    FSize += text.size();
    return 0;
  }
  // A part of the step may be in: the file goes back to its last whole step.
  if (::ftruncate(FFd, off_t(FSize)) != 0) FBroken = true;
  return err;
}

int TRecordFile::Truncate(size_t size) {
  if (::ftruncate(FFd, off_t(size)) != 0) {
    FBroken = true;
    return errno;
  }
  FSize = size;
  return 0;
}
