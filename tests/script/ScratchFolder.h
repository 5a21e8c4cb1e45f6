/*
 * Makes a uniquely named folder under the system's temporary directory, writes and reads whole
 * files in it byte for byte, and deletes it when the object goes out of scope.
 */
#pragma once
// A scratch folder for the tests' files, removed with everything in it.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvex-script-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable string.
    Path = mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    // With an error code, remove_all reports a failed removal without throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  std::string File(const std::string& name) const { return Path + "/" + name; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    // The unnamed stream closes at the end of this statement, before the path is returned.
    std::ofstream(File(name), std::ios::binary) << bytes;
    return File(name);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string Path;
};
