// Saving under file-system faults: a folder that does not exist, a read-only
// folder, a file the user may not write, a file size limit that stops the
// write part-way, and destinations that are not regular files. Each save
// raises EFileError naming the file, leaves the bitmap as it was, keeps the
// content of a file that was there before, and what it is, and leaves no
// temporary file. A save through a symlink replaces the link's target and
// keeps the link; the replaced file keeps its mode, owner and group.
//
// The permission and size-limit cases run in a forked child: the child drops
// root privileges (root writes into read-only folders) or lowers its own
// RLIMIT_FSIZE, saves, and reports the outcome through a pipe.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/InChild.h"
#include "toolkit/graphics/Bitmap.h"
#include "toolkit/graphics/Exceptions.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

std::vector<uint32_t> Store(const TBitmap& b) {
  std::vector<uint32_t> all;
  for (int32_t y = 0; y < b.Height(); ++y)
    all.insert(all.end(), b.ScanLine(y), b.ScanLine(y) + b.Width());
  return all;
}

// A folder of its own under the system's temporary folder, open to every
// user so that a child without privileges can reach what lies inside.
struct Folder {
  fs::path path;
  Folder() {
    std::string t = (fs::temp_directory_path() / "corvex-save-faults-XXXXXX").string();
    path = ::mkdtemp(t.data());
    fs::permissions(path, fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
  }
  ~Folder() {
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(path, ec))
      if (entry.is_directory(ec) && !entry.is_symlink(ec))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
  }
};

// A 64 x 40 drawing of distinct pixels: its file is 54 + 10240 bytes.
struct Drawing {
  TBitmap bitmap{64, 40};
  Drawing() {
    for (int32_t y = 0; y < bitmap.Height(); ++y)
      for (int32_t x = 0; x < bitmap.Width(); ++x)
        bitmap.ScanLine(y)[x] = uint32_t(x * 0x010305 + y * 0x0A0000);
  }
};
constexpr size_t kFileSize = 54 + 64 * 40 * 4;

// What a save did: "saved", "EFileError: <message>", or another exception.
std::string SaveOutcome(const TBitmap& bitmap, const std::string& fileName) {
  const std::vector<uint32_t> before = Store(bitmap);
  std::string outcome;
  try {
    bitmap.SaveToFile(fileName);
    outcome = "saved";
  } catch (const EFileError& e) {
    outcome = "EFileError: " + e.Message;
  } catch (const std::exception& e) {
    outcome = std::string("unexpected exception: ") + e.what();
  }
  if (bitmap.Width() != 64 || bitmap.Height() != 40 || Store(bitmap) != before)
    outcome += " [bitmap changed]";
  return outcome;
}

using testsupport::InChild;

void ExpectFileError(const std::string& outcome, const fs::path& file) {
  EXPECT_EQ(outcome.rfind("EFileError: ", 0), 0u) << outcome;
  EXPECT_NE(outcome.find(file.string()), std::string::npos)
      << "the message names the file: " << outcome;
  EXPECT_EQ(outcome.find("[bitmap changed]"), std::string::npos) << outcome;
}

// The user without privileges: "nobody", or the usual number of it.
std::pair<uid_t, gid_t> Nobody() {
  if (const passwd* pw = ::getpwnam("nobody")) return {pw->pw_uid, pw->pw_gid};
  return {65534, 65534};
}

}  // namespace

TEST(SaveFaults, IntoAFolderThatDoesNotExist) {
  Folder dir;
  Drawing drawing;
  for (const fs::path& file :
       {dir.path / "missing" / "drawing.bmp", dir.path / "missing" / "deeper" / "d.bmp"}) {
    ExpectFileError(SaveOutcome(drawing.bitmap, file.string()), file);
    EXPECT_EQ(Listing(dir.path), std::set<std::string>{}) << file;
  }
}

TEST(SaveFaults, IntoAReadOnlyFolder) {
  Folder dir;
  Drawing drawing;
  const fs::path folder = dir.path / "read-only";
  fs::create_directory(folder);
  const fs::path old = folder / "old.bmp";
  std::ofstream(old, std::ios::binary) << "the old drawing";
  const auto [uid, gid] = Nobody();
  const bool root = ::geteuid() == 0;
  if (root) {
    // The child owns folder and file, so only the folder's mode stops it.
    ASSERT_EQ(::chown(folder.c_str(), uid, gid), 0);
    ASSERT_EQ(::chown(old.c_str(), uid, gid), 0);
  }
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);

  for (const fs::path& file : {old, folder / "new.bmp"}) {
    const std::string outcome = InChild([&, uid = uid, gid = gid] {
      if (root && (::setgid(gid) != 0 || ::setuid(uid) != 0))
        return std::string("SKIP: cannot drop root privileges to uid ") + std::to_string(uid);
      if (::access(old.c_str(), R_OK) != 0)
        return std::string("SKIP: the test folder cannot be reached by uid ") +
               std::to_string(::geteuid());
      if (::access(folder.c_str(), W_OK) == 0)
        return std::string("SKIP: the read-only folder is writable for uid ") +
               std::to_string(::geteuid());
      return SaveOutcome(drawing.bitmap, file.string());
    });
    if (outcome.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << outcome.substr(6);
    ExpectFileError(outcome, file);
    EXPECT_EQ(ReadAll(old),
              std::vector<uint8_t>(std::begin("the old drawing"), std::end("the old drawing") - 1));
    EXPECT_EQ(Listing(folder), std::set<std::string>{"old.bmp"}) << file;
  }
}

// The limit stops the header, the pixels, or the very last byte; at the
// file's own size the save goes through.
TEST(SaveFaults, WhenTheFileSizeLimitStopsTheWrite) {
  struct Case {
    rlim_t limit;
    bool saves;
  };
  const Case cases[] = {
      {0, false},       {20, false}, {54, false}, {1000, false}, {kFileSize - 1, false},
      {kFileSize, true}};
  Drawing drawing;
  for (const Case& c : cases) {
    for (const char* name : {"old.bmp", "new.bmp"}) {
      Folder dir;
      const fs::path old = dir.path / "old.bmp";
      const fs::path file = dir.path / name;
      std::ofstream(old, std::ios::binary) << "the old drawing";
      const std::vector<uint8_t> oldContent = ReadAll(old);
      // Whether the program ignores SIGXFSZ or not, the limit is an error
      // and does not kill it.
      const bool ignored = c.limit % 2 == 0;
      const std::string outcome = InChild([&] {
        if (ignored) ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{c.limit, c.limit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
        return SaveOutcome(drawing.bitmap, file.string());
      });
      SCOPED_TRACE("limit " + std::to_string(c.limit) + ", saving " + name +
                   (ignored ? ", SIGXFSZ ignored" : ""));
      if (c.saves) {
        EXPECT_EQ(outcome, "saved");
        EXPECT_EQ(ReadAll(file).size(), kFileSize);
      } else {
        ExpectFileError(outcome, file);
        EXPECT_EQ(ReadAll(old), oldContent);
      }
      std::set<std::string> expected{"old.bmp"};
      if (c.saves) expected.insert(name);
      EXPECT_EQ(Listing(dir.path), expected);
    }
  }
}

namespace {

struct stat StatOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st;
}

// The file a save writes: the header of a 64 x 40 drawing.
void ExpectSavedDrawing(const fs::path& file) {
  const std::vector<uint8_t> bytes = ReadAll(file);
  ASSERT_EQ(bytes.size(), kFileSize) << file;
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
}

}  // namespace

TEST(SaveFaults, ThroughASymlinkReplacesItsTargetAndKeepsTheLink) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> links;  // name, what it points to
    const char* saved;                                       // the name that is saved
    const char* target;                                      // the file that gets the drawing
  };
  const Case cases[] = {
      {"a link to a file", {{"link.bmp", "old.bmp"}}, "link.bmp", "old.bmp"},
      {"two links, relative, into a sub-folder",
       {{"a.bmp", "b.bmp"}, {"b.bmp", "sub/old.bmp"}},
       "a.bmp",
       "sub/old.bmp"},
      {"a link to a file that does not exist yet",
       {{"link.bmp", "new.bmp"}},
       "link.bmp",
       "new.bmp"},
  };
  Drawing drawing;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder dir;
    fs::create_directory(dir.path / "sub");
    for (const char* old : {"old.bmp", "sub/old.bmp"})
      std::ofstream(dir.path / old) << "the old drawing";
    for (const auto& [name, to] : c.links) fs::create_symlink(to, dir.path / name);
    EXPECT_EQ(SaveOutcome(drawing.bitmap, (dir.path / c.saved).string()), "saved");
    for (const auto& [name, to] : c.links) {
      EXPECT_TRUE(fs::is_symlink(dir.path / name)) << name;
      EXPECT_EQ(fs::read_symlink(dir.path / name), to) << name;
    }
    ExpectSavedDrawing(dir.path / c.target);
    std::set<std::string> names = Listing(dir.path), subNames = Listing(dir.path / "sub");
    for (const std::string& name : names)
      EXPECT_EQ(name.find("corvex-save"), std::string::npos) << name;
    for (const std::string& name : subNames)
      EXPECT_EQ(name.find("corvex-save"), std::string::npos) << name;
  }
}

TEST(SaveFaults, RefusesWhatIsNotARegularFile) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;  // makes `dest`
    const char* reason;
  };
  const Case cases[] = {
      {"a folder", [](const fs::path& p) { fs::create_directory(p); },
       "it is a folder, not a regular file"},
      {"a link to a folder",
       [](const fs::path& p) {
         fs::create_directory(p.parent_path() / "folder");
         fs::create_symlink("folder", p);
       },
       "it is a folder, not a regular file"},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       "it is a FIFO (named pipe), not a regular file"},
      {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
       "it is a device, not a regular file"},
      {"a socket",
       [](const fs::path& p) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::snprintf(address.sun_path, sizeof address.sun_path, "%s", p.c_str());
         ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << p;
         ::close(fd);
       },
       "it is a socket, not a regular file"},
      {"a link loop",
       [](const fs::path& p) {
         fs::create_symlink("other.bmp", p);
         fs::create_symlink(p.filename(), p.parent_path() / "other.bmp");
       },
       "too many levels of symbolic links (a link loop)"},
  };
  Drawing drawing;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder dir;
    const fs::path dest = dir.path / "d.bmp";
    c.make(dest);
    const std::set<std::string> before = Listing(dir.path);
    const struct stat was = StatOf(dest);
    const std::string outcome = SaveOutcome(drawing.bitmap, dest.string());
    ExpectFileError(outcome, dest);
    EXPECT_NE(outcome.find(c.reason), std::string::npos) << outcome;
    EXPECT_EQ(Listing(dir.path), before);
    const struct stat is = StatOf(dest);
    EXPECT_EQ(is.st_mode, was.st_mode);
    EXPECT_EQ(is.st_ino, was.st_ino);
  }
}

// The kernel's files look like regular files; the message says what they
// are instead of blaming a folder.
TEST(SaveFaults, RefusesAFileOfTheKernel) {
  Drawing drawing;
  for (const char* file : {"/proc/self/status", "/sys/kernel/profiling"}) {
    if (!fs::is_regular_file(file)) continue;
    const std::string outcome = SaveOutcome(drawing.bitmap, file);
    ExpectFileError(outcome, file);
    const bool named =
        outcome.find("it is a file of the kernel (/proc or /sys)") != std::string::npos ||
        outcome.find("permission denied") != std::string::npos;
    EXPECT_TRUE(named) << outcome;
  }
}

TEST(SaveFaults, TheReplacedFileKeepsItsModeOwnerAndGroup) {
  const auto [uid, gid] = Nobody();
  const bool root = ::geteuid() == 0;
  struct Case {
    mode_t mode;
    bool otherOwner;  // owned by nobody (root only)
  };
  const Case cases[] = {{0600, false}, {0640, false}, {0444, false}, {0604, true}, {02664, true}};
  Drawing drawing;
  for (const Case& c : cases) {
    if (c.otherOwner && !root) continue;
    SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.otherOwner ? ", owned by nobody" : ""));
    Folder dir;
    const fs::path file = dir.path / "old.bmp";
    std::ofstream(file) << "the old drawing";
    if (c.otherOwner) {
      ASSERT_EQ(::chown(file.c_str(), uid, gid), 0);
    }
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    const struct stat was = StatOf(file);
    if (!root && !(c.mode & 0200)) continue;  // a user may not write it
    EXPECT_EQ(SaveOutcome(drawing.bitmap, file.string()), "saved");
    ExpectSavedDrawing(file);
    const struct stat is = StatOf(file);
    EXPECT_EQ(is.st_mode, was.st_mode);
    EXPECT_EQ(is.st_uid, was.st_uid);
    EXPECT_EQ(is.st_gid, was.st_gid);
  }
  // A new file gets the usual mode.
  Folder dir;
  const mode_t mask = ::umask(022);
  EXPECT_EQ(SaveOutcome(drawing.bitmap, (dir.path / "new.bmp").string()), "saved");
  ::umask(mask);
  EXPECT_EQ(StatOf(dir.path / "new.bmp").st_mode & 07777, 0644u);
}

TEST(SaveFaults, RefusesAFileTheUserMayNotWrite) {
  Folder dir;
  Drawing drawing;
  // A folder everyone may write, with a file only its owner may.
  const fs::path folder = dir.path / "shared";
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::all);
  const fs::path file = folder / "old.bmp";
  std::ofstream(file) << "the old drawing";
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
  const auto [uid, gid] = Nobody();
  const bool root = ::geteuid() == 0;
  if (!root) {
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);  // the owner may not write it either
  }
  const std::string outcome = InChild([&, uid = uid, gid = gid] {
    if (root && (::setgid(gid) != 0 || ::setuid(uid) != 0))
      return std::string("SKIP: cannot drop root privileges to uid ") + std::to_string(uid);
    if (::access(file.c_str(), W_OK) == 0)
      return std::string("SKIP: the file is writable for uid ") + std::to_string(::geteuid());
    return SaveOutcome(drawing.bitmap, file.string());
  });
  if (outcome.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << outcome.substr(6);
  ExpectFileError(outcome, file);
  EXPECT_NE(outcome.find("permission denied: the file may not be written"), std::string::npos)
      << outcome;
  EXPECT_EQ(ReadAll(file),
            std::vector<uint8_t>(std::begin("the old drawing"), std::end("the old drawing") - 1));
  EXPECT_EQ(Listing(folder), std::set<std::string>{"old.bmp"});
}

// A save that is killed part-way leaves its temporary file; the next save
// of the same file removes it, and nothing else.
TEST(SaveFaults, TheNextSaveRemovesTheTemporaryFileOfAKilledOne) {
  Folder dir;
  Drawing drawing;
  const fs::path file = dir.path / "d.bmp";
  // What a save killed in its write leaves behind.
  for (const char* name : {".d.bmp.corvex-save-a1B2c3", ".d.bmp.corvex-save-Zz9yY8"})
    std::ofstream(dir.path / name) << std::string(5000, 'x');
  // Not leftovers of this file's saves.
  for (const char* name :
       {".e.bmp.corvex-save-a1B2c3", ".d.bmp.corvex-save-long-name", "d.bmp.corvex-save-a1B2c3"})
    std::ofstream(dir.path / name) << "keep";
  EXPECT_EQ(SaveOutcome(drawing.bitmap, file.string()), "saved");
  EXPECT_EQ(Listing(dir.path),
            (std::set<std::string>{"d.bmp", ".e.bmp.corvex-save-a1B2c3",
                                   ".d.bmp.corvex-save-long-name", "d.bmp.corvex-save-a1B2c3"}));
}
