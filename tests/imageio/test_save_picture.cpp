// imageio::SavePictureFile: the name's extension picks PNG or the 32-bit
// Windows bitmap; either way the file loads back to the same pixels.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "toolkit/graphics/Bitmap.h"
#include "toolkit/graphics/Exceptions.h"
#include "toolkit/imageio/SavePicture.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    std::string t = (fs::temp_directory_path() / "corvex-save-picture-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

std::string FirstBytes(const fs::path& file, size_t n) {
  std::ifstream in(file, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), std::streamsize(n));
  return s.substr(0, size_t(in.gcount()));
}

// A 5 x 3 bitmap with a different colour in every pixel.
void Fill(TBitmap& b) {
  b.SetSize(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      b.ScanLine(y)[x] = uint32_t(0x00102030u * (x + 1) + 0x00010101u * y * 7);
}

TEST(SavePicture, TheNamePicksTheKindAndThePixelsComeBack) {
  struct Case {
    const char* name;
    std::string magic;
  };
  const Case cases[] = {{"a.png", "\x89PNG"}, {"b.PNG", "\x89PNG"}, {"c.bmp", "BM"},
                        {"d.png.bmp", "BM"},  {"e", "BM"},          {"f.pn", "BM"}};
  TempDir dir;
  TBitmap b;
  Fill(b);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir.path / c.name;
    imageio::SavePictureFile(b, file.string());
    EXPECT_EQ(FirstBytes(file, c.magic.size()), c.magic);
    TBitmap back;
    back.LoadFromFile(file.string());
    ASSERT_EQ(back.Width(), 5);
    ASSERT_EQ(back.Height(), 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(back.ScanLine(y)[x], b.ScanLine(y)[x]) << x << "," << y;
  }
}

TEST(SavePicture, AFailedPngSaveKeepsTheOldFile) {
  TempDir dir;
  TBitmap b;
  Fill(b);
  const fs::path file = dir.path / "missing" / "x.png";
  EXPECT_THROW(imageio::SavePictureFile(b, file.string()), EFileError);
  TBitmap empty;
  const fs::path kept = dir.path / "kept.png";
  std::ofstream(kept) << "old";
  EXPECT_THROW(imageio::SavePictureFile(empty, kept.string()), EFileError);
  EXPECT_EQ(FirstBytes(kept, 10), "old");
}

}  // namespace

namespace {

// A PNG save goes through the same replacement as a BMP save: through a
// link to its target, keeping the link and the target's mode; never onto a
// FIFO.
TEST(SavePicture, APngSaveKeepsTheLinkAndTheModeAndRefusesAFifo) {
  TempDir dir;
  TBitmap b;
  Fill(b);
  const fs::path target = dir.path / "target.png", link = dir.path / "link.png";
  std::ofstream(target) << "old";
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("target.png", link);
  imageio::SavePictureFile(b, link.string());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(FirstBytes(target, 4), "\x89PNG");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  const fs::path fifo = dir.path / "fifo.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_THROW(imageio::SavePictureFile(b, fifo.string()), EFileError);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

}  // namespace
