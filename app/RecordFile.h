#pragma once
// The file a session records its script to. Opening it replaces it with
// the script so far, as a save does, and keeps it open under a lock that
// refuses a second window and every save as long as it records. It grows
// and shrinks by whole steps only: a write that fails (a full disk, the
// file size limit) is rolled back, so the file holds exactly what it held
// before that write.
#include <string>
#include <string_view>

class TRecordFile {
 public:
  // Raises EFileError naming the file, among them when another window
  // records to it.
  TRecordFile(const std::string& fileName, std::string_view text);
  ~TRecordFile();
  TRecordFile(const TRecordFile&) = delete;
  TRecordFile& operator=(const TRecordFile&) = delete;

  const std::string& Name() const { return FName; }
  size_t Size() const { return FSize; }

  // Writes `text` at the end. Returns 0, or the errno of the failure; the
  // file is then as it was, unless it could not be shortened again
  // (Broken).
  int Append(std::string_view text);
  // Shortens the file to `size` bytes; 0, or the errno of the failure
  // (Broken).
  int Truncate(size_t size);
  // The file no longer holds whole steps.
  bool Broken() const { return FBroken; }

 private:
  int FFd = -1;
  std::string FName;
  size_t FSize = 0;
  bool FBroken = false;
};
