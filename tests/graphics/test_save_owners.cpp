// Saves that meet other writers of the same file: two saves at once each
// own their temporary file and both land, the last rename winning; a save
// refuses a file that a window records to, and a second recorder refuses
// it too. Every writer here is a process of its own.
//
// "At once" is made exact with ptrace: the first save is stopped on its
// way into rename(), its temporary file whole and waiting, while the
// second save runs from start to end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "toolkit/graphics/Bitmap.h"
#include "toolkit/graphics/Exceptions.h"
#include "toolkit/graphics/FileReplace.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

struct Folder {
  fs::path path;
  Folder() {
    std::string t = (fs::temp_directory_path() / "corvex-save-owners-XXXXXX").string();
    path = ::mkdtemp(t.data());
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// A drawing of one colour, `width` x 8: two of them tell which save won.
struct Plain {
  TBitmap b;
  Plain(int32_t width, uint32_t colour) : b(width, 8) {
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < width; ++x) b.ScanLine(y)[x] = colour;
  }
};

[[maybe_unused]] std::string SavedBytes(const TBitmap& b, const fs::path& scratch) {
  b.SaveToFile(scratch.string());
  const std::string bytes = ReadAll(scratch);
  fs::remove(scratch);
  return bytes;
}

std::string SaveOutcome(const TBitmap& b, const fs::path& file) {
  try {
    b.SaveToFile(file.string());
    return "saved";
  } catch (const EFileError& e) {
    return "EFileError: " + e.Message;
  }
}

// A child process, with a pipe that brings back one line of its outcome.
struct Child {
  pid_t pid = -1;
  int from = -1;
  std::string Outcome() {
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(from, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    ::close(from);
    return text;
  }
};

void Tell(int fd, const std::string& text) {
  if (::write(fd, text.data(), text.size()) != ssize_t(text.size())) ::_exit(3);
}

#if defined(__x86_64__)
bool IsRename(long call) {
  return call == SYS_rename || call == SYS_renameat || call == SYS_renameat2;
}

// Runs `save` in a child under ptrace and stops it as it enters rename().
// Returns false (the child gone) when ptrace is not allowed here.
bool StartStoppedAtRename(Child& child, const std::function<std::string()>& save) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  child.pid = ::fork();
  if (child.pid == 0) {
    ::close(fds[0]);
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(2);
    ::raise(SIGSTOP);
    Tell(fds[1], save());
    ::_exit(0);
  }
  ::close(fds[1]);
  child.from = fds[0];
  int status = 0;
  if (::waitpid(child.pid, &status, 0) != child.pid || !WIFSTOPPED(status)) return false;
  ::ptrace(PTRACE_SETOPTIONS, child.pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  // Syscall stops come in pairs, entry then exit.
  for (bool entry = true;; entry = !entry) {
    if (::ptrace(PTRACE_SYSCALL, child.pid, nullptr, nullptr) != 0) return false;
    if (::waitpid(child.pid, &status, 0) != child.pid || !WIFSTOPPED(status)) return false;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      entry = !entry;  // a signal stop, not a syscall stop
      continue;
    }
    user_regs_struct regs{};
    ::ptrace(PTRACE_GETREGS, child.pid, nullptr, &regs);
    if (entry && IsRename(long(regs.orig_rax))) return true;
  }
}
#endif

}  // namespace

TEST(SaveOwners, TwoSavesOfOneFileAtOnceBothLandAndTheLastRenameWins) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the stop at rename() is written for x86-64";
#else
  Folder dir;
  const fs::path file = dir.path / "out.bmp";
  const Plain firstDrawing(300, 0x102030), secondDrawing(20, 0x405060);
  const TBitmap &first = firstDrawing.b, &second = secondDrawing.b;
  const std::string firstBytes = SavedBytes(first, dir.path / "a.bmp");
  const std::string secondBytes = SavedBytes(second, dir.path / "b.bmp");

  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "over an earlier file" : "a new file");
    if (existed) std::ofstream(file) << "the old drawing";
    Child child;
    if (!StartStoppedAtRename(child, [&] { return SaveOutcome(first, file); })) {
      if (child.pid > 0) ::kill(child.pid, SIGKILL), ::waitpid(child.pid, nullptr, 0);
      GTEST_SKIP() << "ptrace is not allowed here";
    }
    // The first save's temporary file is whole and waits for its rename.
    std::set<std::string> waiting = Listing(dir.path);
    waiting.erase("out.bmp");
    ASSERT_EQ(waiting.size(), 1u);
    const std::string temp = *waiting.begin();
    EXPECT_EQ(temp.rfind(".out.bmp.corvex-save-", 0), 0u) << temp;

    EXPECT_EQ(SaveOutcome(second, file), "saved");
    EXPECT_TRUE(ReadAll(file) == secondBytes);
    EXPECT_TRUE(ReadAll(dir.path / temp) == firstBytes) << "the second save kept the first's file";

    ::ptrace(PTRACE_DETACH, child.pid, nullptr, nullptr);
    EXPECT_EQ(child.Outcome(), "saved");
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(ReadAll(file) == firstBytes) << "the last rename wins";
    EXPECT_EQ(Listing(dir.path), std::set<std::string>{"out.bmp"});
  }
#endif
}

// kill -9 on the way into rename(): the temporary file stays behind, owned
// by no one, and the next save removes it.
TEST(SaveOwners, TheTemporaryFileOfASaveKilledBeforeItsRenameGoesWithTheNextSave) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the stop at rename() is written for x86-64";
#else
  Folder dir;
  const fs::path file = dir.path / "out.bmp";
  std::ofstream(file) << "the old drawing";
  const Plain killedDrawing(300, 0x102030), nextDrawing(20, 0x405060);
  const std::string nextBytes = SavedBytes(nextDrawing.b, dir.path / "b.bmp");
  Child child;
  if (!StartStoppedAtRename(child, [&] { return SaveOutcome(killedDrawing.b, file); })) {
    if (child.pid > 0) ::kill(child.pid, SIGKILL), ::waitpid(child.pid, nullptr, 0);
    GTEST_SKIP() << "ptrace is not allowed here";
  }
  ::kill(child.pid, SIGKILL);
  ::waitpid(child.pid, nullptr, 0);
  ::close(child.from);
  EXPECT_EQ(Listing(dir.path).size(), 2u) << "the killed save's temporary file";
  EXPECT_EQ(ReadAll(file), "the old drawing");

  EXPECT_EQ(SaveOutcome(nextDrawing.b, file), "saved");
  EXPECT_TRUE(ReadAll(file) == nextBytes);
  EXPECT_EQ(Listing(dir.path), std::set<std::string>{"out.bmp"});
#endif
}

// A recorder's file, held by a child process until the parent says.
TEST(SaveOwners, AFileAWindowRecordsToIsRefusedToSavesAndToASecondRecorder) {
  Folder dir;
  const fs::path file = dir.path / "session.cvx";
  const std::string script = "corvex-script 1\ndot 10 10\n";
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    ::close(done[1]);
    try {
      const int fd = ReplaceFileContentsAndLock(
          file.string(), {{reinterpret_cast<const uint8_t*>(script.data()), script.size()}});
      Tell(ready[1], "recording");
      char c;
      (void)::read(done[0], &c, 1);  // until the parent is through
      ::close(fd);
    } catch (const EFileError& e) {
      Tell(ready[1], e.Message);
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(done[0]);
  char buffer[256];
  const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
  ASSERT_EQ(std::string(buffer, size_t(std::max<ssize_t>(n, 0))), "recording");
  struct stat recorded {};
  ASSERT_EQ(::stat(file.c_str(), &recorded), 0);

  const Plain plain(10, 0x808080);
  const TBitmap& drawing = plain.b;
  const std::string saved = SaveOutcome(drawing, file);
  EXPECT_NE(saved.find("a window is recording its script to it"), std::string::npos) << saved;
  try {
    ::close(ReplaceFileContentsAndLock(file.string(), {}));
    ADD_FAILURE() << "a second recorder started";
  } catch (const EFileError& e) {
    EXPECT_NE(e.Message.find("another window records its script to it"), std::string::npos)
        << e.Message;
  }
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, recorded.st_ino) << "the recorder's file is the one in place";
  EXPECT_EQ(ReadAll(file), script);
  EXPECT_EQ(Listing(dir.path), std::set<std::string>{"session.cvx"});

  ::close(done[1]);
  ::close(ready[0]);
  ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(SaveOutcome(drawing, file), "saved") << "once the window has stopped recording";
}
