#pragma once
// Opening a file for reading: only a regular file (after following links)
// is opened, so that a FIFO cannot block the open and a device cannot feed
// an endless read. The picture loader and the checksums of picture files
// share these checks and the bound on what is read of a picture file.
#include <cstdint>
#include <string>

// The most bytes of a picture file that are read: a larger file is refused.
inline constexpr int64_t MaxPictureFileBytes = int64_t(1) << 30;  // 1 GiB

// A file open for reading, closed when it goes.
class TRegularFile {
 public:
  // Opens `fileName`, or raises EFileError "<failure> "<file>": <reason>"
  // with the real cause: no such file, a link loop, no permission, not a
  // regular file (and what it is instead). `failure` is, for instance,
  // "Cannot load".
  TRegularFile(const std::string& fileName, const std::string& failure);
  ~TRegularFile();
  TRegularFile(const TRegularFile&) = delete;
  TRegularFile& operator=(const TRegularFile&) = delete;

  int Fd() const { return FFd; }
  // The file's size when it was opened.
  int64_t Size() const { return FSize; }
  // Raises EFileError "<failure> "<file>": <reason>".
  [[noreturn]] void Fail(const std::string& reason) const;

 private:
  std::string FName, FFailure;
  int FFd = -1;
  int64_t FSize = 0;
};
