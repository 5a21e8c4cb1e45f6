// Picture copies in scripts: the file is found beside the script, checked
// against its SHA-256 and loaded with the toolkit's loader; a file that is
// missing, changed or unreadable stops the replay at its line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>

#include "ScratchFolder.h"
#include "Sheet.h"
#include "script/Script.h"
#include "toolkit/graphics/RegularFile.h"

namespace {

// Each call builds a fresh option set, so a test may swap LoadPicture or add a picture store
// without touching another replay. Folder is where a script's bare file name is looked up.
script::TReplayOptions Options(const ScratchFolder& folder) {
  script::TReplayOptions o;
  o.Folder = folder.Path;
  o.LoadPicture = [](TBitmap& b, const std::string& file) { b.LoadFromFile(file); };
  return o;
}

class PictureScript : public ::testing::Test {
 protected:
  void SetUp() override {
    TBitmap picture(7, 5);
    // The 35 pixels all differ: a step in x adds 0x200000, while the y part reaches at most 0xC018
    // at x=6, y=4. A copy that is shifted, mirrored or transposed therefore can't pass for the
    // right one.
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x)
        picture.ScanLine(y)[x] = uint32_t(x * 0x200000 + y * 0x3000 + x * y);
    picture.SaveToFile(folder.File("pic.bmp"));
    // The digest covers the bytes of the saved file, not the pixels, so it must be taken after
    // SaveToFile.
    sha = script::FileSha256(folder.File("pic.bmp"));
  }
  std::string Line(const std::string& file, const std::string& digest) const {
    return "corvex-script 1\npicture 10 5 80 40 stretch=1 file=\"" + file + "\" sha256=" + digest +
           "\n";
  }
  ScratchFolder folder;
  std::string sha;
};

TEST_F(PictureScript, CopiesTheFileBesideTheScriptAsThePictureToolDoes) {
  auto direct = Sheet(90, 50);
  TCorvex picture;
  picture.LoadFromFile(folder.File("pic.bmp"));
  picture.UpdateScanInfo();
  direct->StretchMode = 1;
  // The 7 by 5 source is stretched to 70 by 35. Rect(0, 0, 7, 5) is the whole picture, which the
  // script asks for by leaving out "src"; StretchMode must match its stretch=1.
  direct->PutPicture(Rect(10, 5, 80, 40), picture, Rect(0, 0, 7, 5));

  auto replayed = Sheet(90, 50);
  script::Replay(script::ReadScript(Line("pic.bmp", sha)), *replayed, Options(folder));
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 90; ++x)
      ASSERT_EQ(replayed->GetPixel(x, y), direct->GetPixel(x, y)) << x << "," << y;
}

TEST_F(PictureScript, RefusesAMissingChangedOrUnreadableFileAtItsLine) {
  folder.Write("text.bmp", "not a picture");
  struct Case {
    std::string script;
    std::string message;
  };
  // Each case fails at a later stage than the one before: no file to read, then a well-formed
  // digest that doesn't match, then a matching digest on bytes that are no bitmap. The last
  // message is left empty, so only its line number and prefix are checked.
  const Case cases[] = {
      {Line("gone.bmp", sha), "line 2: cannot read the picture file \"gone.bmp\": Cannot read \"" +
                                  folder.File("gone.bmp") + "\": the file does not exist"},
      {Line("pic.bmp", std::string(64, '0')), "line 2: a picture file whose SHA-256 differs"},
      {Line("text.bmp", script::FileSha256(folder.File("text.bmp"))), ""},
  };
  for (const Case& c : cases) {
    auto s = Sheet(90, 50);
    try {
      script::Replay(script::ReadScript(c.script), *s, Options(folder));
      ADD_FAILURE() << c.script;
    } catch (const script::EScriptError& e) {
      if (!c.message.empty()) {
        EXPECT_EQ(e.Message, c.message);
      }
      EXPECT_EQ(e.Line, 2);
      EXPECT_NE(e.Message.find("line 2: "), std::string::npos);
    }
  }
}

// The checksum reads what the loader would read, and refuses what it would
// refuse, for the same reason: a FIFO does not block, a device or a huge
// sparse file is not read to its end.
TEST_F(PictureScript, RefusesTheFilesThatTheLoaderRefusesWithoutReadingThem) {
  const std::string fifo = folder.File("fifo.bmp");
  // Opening a FIFO for reading normally waits for a writer, and none exists here, so a reader that
  // opened it plainly would hang the test rather than fail it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", folder.File("zero.bmp"));
  std::filesystem::create_directory(folder.File("folder.bmp"));
  // One size lies far over the limit and one a single byte over it, which pins the boundary. The
  // shift is done in int64_t because 20 << 30 overflows a 32-bit int.
  for (const auto& [name, size] : {std::pair<const char*, int64_t>{"huge.bmp", int64_t(20) << 30},
                                   {"over.bmp", MaxPictureFileBytes + 1}}) {
    // Extending an empty file gives it the length without writing its data, so 20 GiB costs next
    // to no disk space.
    ASSERT_EQ(::truncate(folder.Write(name, "").c_str(), off_t(size)), 0);
  }
  // One reason serves both checks below: the loader puts "Cannot load" before it, the replay's
  // checksum "Cannot read".
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      {"fifo.bmp", "it is a FIFO (named pipe), not a regular file"},
      {"zero.bmp", "it links to a device, not a regular file"},
      {"folder.bmp", "it is a folder, not a regular file"},
      {"huge.bmp", "the file is too large: at most 1 GiB is read"},
      {"over.bmp", "the file is too large: at most 1 GiB is read"},
  };
  for (const auto& c : cases) {
    const std::string path = folder.File(c.file);
    TBitmap b;
    try {
      b.LoadFromFile(path);
      ADD_FAILURE() << c.file << " loads";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, "Cannot load \"" + path + "\": " + c.reason);
    }
    auto s = Sheet(90, 50);
    try {
      // The digest is that of pic.bmp and matches none of these files, yet the expected error is
      // the read failure: the refusal comes before digests are compared.
      script::Replay(script::ReadScript(Line(c.file, sha)), *s, Options(folder));
      ADD_FAILURE() << c.file << " replays";
    } catch (const script::EScriptError& e) {
      EXPECT_EQ(e.Message, "line 2: cannot read the picture file \"" + std::string(c.file) +
                               "\": Cannot read \"" + path + "\": " + c.reason);
    }
  }
}

// Every name is checked, each checksum decoded once: the same bytes under
// another name are the same picture. Pictures that do not fit the bound
// are decoded again, to the same pixels.
TEST_F(PictureScript, DecodesEachPictureOnceHoweverManyLinesCopyIt) {
  folder.Write("copy.bmp", ScratchFolder::Read(folder.File("pic.bmp")));
  TBitmap other(3, 9);
  other.SaveToFile(folder.File("other.bmp"));
  const std::string otherSha = script::FileSha256(folder.File("other.bmp"));
  std::string text = "corvex-script 1\n";
  // The source 0,1,3,4 lies inside both the 7 by 5 and the 3 by 9 picture, so one form of line
  // serves each file.
  const auto picture = [&](int at, const char* file, const std::string& digest) {
    text += "picture " + std::to_string(at) + " 2 " + std::to_string(at + 30) +
            " 40 stretch=1 src=0,1,3,4 file=\"" + file + "\" sha256=" + digest + "\n";
  };
  for (int i = 0; i < 6; ++i)
    picture(i * 10, i % 2 ? "other.bmp" : "pic.bmp", i % 2 ? otherSha : sha);
  picture(2, "copy.bmp", sha);
  picture(5, "pic.bmp", sha);

  const auto replay = [&](size_t keepBytes, std::map<std::string, int>& loads) {
    script::TReplayOptions o = Options(folder);
    o.LoadPicture = [&](TBitmap& b, const std::string& file) {
      // The loader is given a path; the counts are kept by the part after the last slash.
      ++loads[file.substr(file.rfind('/') + 1)];
      b.LoadFromFile(file);
    };
    // Every replay gets its own store, so the second run can't profit from pictures decoded in the
    // first.
    o.Pictures = std::make_shared<script::TPictures>(keepBytes);
    auto s = Sheet(90, 50);
    script::Replay(script::TCheckedScript(text), *s, o);
    return s;
  };
  std::map<std::string, int> once, again;
  const auto kept = replay(script::DefaultPictureBytes, once);
  // copy.bmp is missing from the counts because its bytes have the checksum of pic.bmp, which is
  // already decoded.
  EXPECT_EQ(once, (std::map<std::string, int>{{"pic.bmp", 1}, {"other.bmp", 1}}));
  const auto unkept = replay(0, again);
  EXPECT_EQ(again, (std::map<std::string, int>{{"pic.bmp", 3}, {"other.bmp", 3}, {"copy.bmp", 1}}));
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 90; ++x) ASSERT_EQ(kept->GetPixel(x, y), unkept->GetPixel(x, y));

  // A name is checked even when its checksum's picture is at hand.
  folder.Write("copy.bmp", "changed");
  try {
    replay(script::DefaultPictureBytes, once);
    ADD_FAILURE() << "a changed file replays";
  } catch (const script::EScriptError& e) {
    EXPECT_EQ(e.Message, "line 8, column 1: a picture file whose SHA-256 differs");
  }
}

TEST_F(PictureScript, TheRecorderNamesTheFileAndItsChecksum) {
  auto s = Sheet(90, 50);
  TCorvex picture;
  picture.LoadFromFile(folder.File("pic.bmp"));
  picture.UpdateScanInfo();
  script::TRecorder rec(*s);
  // The source rectangle covers the whole 7 by 5 picture, and the expected line has no "src" word
  // for it.
  rec.PutPicture(Rect(0, 0, 90, 50), picture, Rect(0, 0, 7, 5), "pic.bmp", sha);
  EXPECT_EQ(script::WriteCall(rec.Script().Calls[0]),
            "picture 0 0 90 50 file=\"pic.bmp\" sha256=" + sha);
}

}  // namespace
