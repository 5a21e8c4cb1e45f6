// A record file is locked against a second writer as long as a window
// records to it: a second corvex-exerciser --record on the same file
// refuses with exit status 2, and corvex-render refuses to write over it,
// while the first window goes on with its file untouched. Real processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ScratchFolder.h"

extern char** environ;

namespace {

#if defined(CORVEX_EXERCISER) && defined(CORVEX_RENDER)

struct Ended {
  int status = -1;
  std::string err;
};

// Runs a program to its end on the offscreen platform (a window that does
// not refuse would run on: it is stopped after a while).
Ended RunToEnd(const ScratchFolder& f, std::vector<std::string> args) {
  std::string command = "env QT_QPA_PLATFORM=offscreen timeout -s KILL 300";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " 2>'" + f.File("stderr") + "' >/dev/null";
  const int rc = std::system(command.c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ScratchFolder::Read(f.File("stderr"))};
}

// True once some process holds a lock on `path` that keeps a shared one out.
bool Locked(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st;
}

TEST(RecordLock, ASecondWindowAndASaveRefuseTheFileAWindowRecordsTo) {
  ScratchFolder f;
  const std::string record = f.Write("session.cvx", "corvex-script 1\ndot 1 1\n");
  const std::string script = f.Write("drawing.cvx", "corvex-script 1\nline 10 10 90 90\n");
  // The first window, recording; it draws nothing, so its file stays the
  // empty session's script.
  std::vector<std::string> args = {CORVEX_EXERCISER, "--record", record};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen"};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t first = -1;
  ASSERT_EQ(::posix_spawn(&first, CORVEX_EXERCISER, nullptr, nullptr, argv.data(), envp.data()), 0);
  struct Ender {
    pid_t pid;
    ~Ender() {
      if (pid < 0) return;
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  } ender{first};
  // Until its file is in place, locked (or it has died: then the test
  // fails). It locks the earlier file first, while it replaces it.
  const auto started = [&] {
    return ScratchFolder::Read(record) == "corvex-script 1\n" && Locked(record);
  };
  int status = 0;
  for (int i = 0; i < 12000 && !started(); ++i) {
    if (::waitpid(first, &status, WNOHANG) == first) {
      ender.pid = -1;  // gone already
      FAIL() << "the first window ended: " << status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(started());
  const std::string recorded = ScratchFolder::Read(record);
  const struct stat was = StatOf(record);

  const Ended second = RunToEnd(f, {CORVEX_EXERCISER, "--record", record});
  EXPECT_EQ(second.status, 2) << second.err;
  EXPECT_NE(second.err.find("another window records its script to it"), std::string::npos)
      << second.err;
  const Ended render = RunToEnd(f, {CORVEX_RENDER, script, record});
  EXPECT_EQ(render.status, 1) << render.err;
  EXPECT_NE(render.err.find("a window is recording its script to it"), std::string::npos)
      << render.err;

  EXPECT_EQ(::waitpid(first, &status, WNOHANG), 0) << "the first window goes on";
  EXPECT_EQ(ScratchFolder::Read(record), recorded);
  EXPECT_EQ(StatOf(record).st_ino, was.st_ino) << "the first window's file is still in place";
}

#endif

}  // namespace
