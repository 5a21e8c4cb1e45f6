/*
 * Saves small bitmaps into a temporary folder and reads the files back byte by byte, checking
 * headers, row order and pixel order. Failing saves must raise EFileError, leave an existing file
 * intact and create no new one. Each test owns its folder through TempDir, which removes it at the
 * end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "toolkit/graphics/Bitmap.h"
#include "toolkit/graphics/Exceptions.h"

namespace fs = std::filesystem;

namespace {
std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
// Reads a little-endian value. The top byte is widened to unsigned first, as shifting it as an int
// could reach the sign bit.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp replaces the XXXXXX in place, so it needs a writable string.
    std::string t = (fs::temp_directory_path() / "corvex-bmp-XXXXXX").string();
    path = ::mkdtemp(t.data());
  }
  ~TempDir() {
    std::error_code ec;
    // A test may end while the folder is read-only, which would block the removal. The error_code
    // forms keep the destructor from throwing.
    fs::permissions(path, fs::perms::owner_all, ec);
    fs::remove_all(path, ec);
  }
};
}  // namespace

TEST(BmpWriter, WritesA32BitBottomUpFile) {
  TempDir dir;
  TBitmap b(3, 2);
  b.ScanLine(0)[0] = 0x00112233;
  b.ScanLine(0)[2] = 0x00ABCDEF;
  b.ScanLine(1)[1] = 0x00010203;
  const fs::path file = dir.path / "out.bmp";
  b.SaveToFile(file.string());
  const auto bytes = ReadAll(file);
  ASSERT_EQ(bytes.size(), 54u + 3 * 2 * 4);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(U32(bytes, 2), 78u);   // file size
  EXPECT_EQ(U32(bytes, 10), 54u);  // offset of the pixels
  EXPECT_EQ(U32(bytes, 14), 40u);  // BITMAPINFOHEADER
  EXPECT_EQ(int32_t(U32(bytes, 18)), 3);
  EXPECT_EQ(int32_t(U32(bytes, 22)), 2);  // positive: bottom-up
  EXPECT_EQ(U16(bytes, 26), 1);
  EXPECT_EQ(U16(bytes, 28), 32);
  EXPECT_EQ(U32(bytes, 30), 0u);  // BI_RGB
  EXPECT_EQ(U32(bytes, 34), 24u);
  // The file's first row is the bitmap's bottom row (row 1).
  EXPECT_EQ(U32(bytes, 54 + 4), 0x00010203u);
  // A row takes 3 x 4 = 12 bytes without padding, so row 0 starts at 54 + 12.
  EXPECT_EQ(U32(bytes, 54 + 12), 0x00112233u);
  EXPECT_EQ(U32(bytes, 54 + 20), 0x00ABCDEFu);
  // Memory order of a pixel: blue, green, red, zero.
  EXPECT_EQ(bytes[54 + 12], 0x33);
  EXPECT_EQ(bytes[54 + 15], 0x00);
  // No temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 1);
}

TEST(BmpWriter, AFailedSaveRaisesAndKeepsTheOldFile) {
  TempDir dir;
  TBitmap b(2, 2);
  EXPECT_THROW(b.SaveToFile((dir.path / "missing" / "x.bmp").string()), EFileError);
  // EXPECT_THROW discards the exception, so a second attempt catches it to check that the message
  // names the file.
  try {
    b.SaveToFile((dir.path / "missing" / "x.bmp").string());
  } catch (const EFileError& e) {
    EXPECT_NE(e.Message.find("x.bmp"), std::string::npos) << e.Message;
  }
  if (::geteuid() != 0) {  // root writes into read-only folders anyway
    const fs::path file = dir.path / "old.bmp";
    std::ofstream(file) << "old content";
    fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(b.SaveToFile(file.string()), EFileError);
    // Writing is allowed again before the empty bitmap is tried below, so that failure can't come
    // from the folder's permissions.
    fs::permissions(dir.path, fs::perms::owner_all);
    EXPECT_EQ(ReadAll(file).size(), 11u);
  }
  TBitmap empty;
  EXPECT_THROW(empty.SaveToFile((dir.path / "e.bmp").string()), EFileError);
  EXPECT_FALSE(fs::exists(dir.path / "e.bmp"));
}
