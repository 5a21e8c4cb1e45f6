// The record file under write faults: a disk that fills up and a file size
// limit. The file holds whole steps only, exactly what it held before the
// write that failed; the window reports the failure once and lives; the
// lines it missed follow, in order, with the next write that goes through;
// undo and redo keep it replaying to the drawing all along.
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>

#include "ExerciserFixture.h"
#include "script/Script.h"
#include "support/InChild.h"
#include "support/SmallDisk.h"

namespace exerciser_test {
namespace {

std::string FileText(const std::string& name) {
  const auto b = ReadFile(name);
  return std::string(b.begin(), b.end());
}

// The version line and the first `count` lines of the session's script.
std::string FirstLines(const TSession& session, size_t count) {
  std::string text = std::string(script::VersionLine) + "\n";
  for (size_t i = 0; i < count; ++i) text += session.Lines()[i] + "\n";
  return text;
}

std::unique_ptr<TCorvex> Replayed(const std::string& text) {
  auto s = std::make_unique<TCorvex>();
  s->SetWidth(601);
  s->SetHeight(501);
  script::DrawEmptySheet(*s);
  script::Replay(script::ReadScript(text), *s);
  return s;
}

class RecordFaults : public Exerciser {
 protected:
  void Dot(int i) {
    const int x = 10 + (i * 37) % 580, y = 10 + (i * 53) % 480;
    Down(x, y);
    Up(x, y);
  }
  void Undo() { QTest::keyClick(Form->Widget(), Qt::Key_Z, Qt::ControlModifier); }
  void Redo() { QTest::keyClick(Form->Widget(), Qt::Key_Y, Qt::ControlModifier); }
};

TEST_F(RecordFaults, AFullDiskKeepsWholeStepsReportsOnceAndTheMissedLinesFollowLater) {
  testsupport::SmallDisk disk(8);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  // Another file takes half the disk; freeing it later makes room again.
  const std::string filler = disk.File("filler");
  std::ofstream(filler) << std::string(4096, 'x');
  const std::string record = disk.File("session.cvx");
  TSession& session = C().Session;
  session.StartRecording(record);
  PressTool(ToolDot);
  ClickUp(Form->penwidthUD, 4);

  int dots = 0;
  while (Reports.empty() && dots < 4000) Dot(dots++);
  ASSERT_EQ(Reports.size(), 1u) << "no write failed in " << dots << " dots";
  EXPECT_NE(Reports[0].find("Cannot write the script to \"" + record + "\": no space left"),
            std::string::npos)
      << Reports[0];
  // The file holds the steps before the one that failed, each line whole.
  EXPECT_EQ(session.RecordedLines(), session.Lines().size() - 1);
  EXPECT_EQ(FileText(record), FirstLines(session, session.RecordedLines()));

  // Still full: the window goes on, and says nothing more.
  const size_t recorded = session.RecordedLines();
  for (int i = 0; i < 2; ++i) Dot(dots++);
  Undo();
  Redo();
  EXPECT_EQ(Reports.size(), 1u);
  EXPECT_EQ(FileText(record), FirstLines(session, recorded));
  // Undo below what the file holds shortens it, full disk or not; that
  // makes room for a line or two of the redo, which may then fail again
  // (and say so again, since a write went through in between).
  for (int i = 0; i < 4; ++i) Undo();
  EXPECT_EQ(FileText(record), session.ScriptText());
  for (int i = 0; i < 4; ++i) Redo();
  EXPECT_LE(session.RecordedLines(), recorded);
  EXPECT_EQ(FileText(record), FirstLines(session, session.RecordedLines()));

  // Room again: the next step writes every line the file missed, in order.
  ASSERT_EQ(std::remove(filler.c_str()), 0);
  for (int i = 0; i < 3; ++i) Dot(dots++);
  EXPECT_EQ(FileText(record), session.ScriptText());
  EXPECT_EQ(CountDifferences(*Replayed(FileText(record)), Work()), 0);
  for (int i = 0; i < 3; ++i) {
    Undo();
    EXPECT_EQ(FileText(record), session.ScriptText());
  }
  EXPECT_EQ(CountDifferences(*Replayed(FileText(record)), Work()), 0);
  for (const std::string& report : Reports)
    EXPECT_NE(report.find("no space left"), std::string::npos) << report;
}

// Starting to record replaces the file as a save does: a start that fails
// leaves what was there, and makes nothing that was not.
TEST(RecordStart, AStartThatFailsLosesNothingAndLeavesNothing) {
  testsupport::SmallDisk disk(8);
  TempFolder folder;
  SheetSession sheet;
  TSession& session = sheet.Session;
  const auto startFails = [&](const std::string& file, const std::string& reason) {
    try {
      session.StartRecording(file);
      ADD_FAILURE() << "recording " << file;
    } catch (const EFileError& e) {
      EXPECT_NE(e.Message.find(file), std::string::npos) << e.Message;
      EXPECT_NE(e.Message.find(reason), std::string::npos) << e.Message;
    }
    EXPECT_FALSE(session.Recording());
  };
  ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0644), 0);
  startFails(folder.File("fifo"), "a FIFO (named pipe), not a regular file");
  startFails("/dev/null", "a device, not a regular file");
  startFails(folder.File("none/session.cvx"), "the folder does not exist");

  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  std::ofstream(disk.File("old.cvx")) << "corvex-script 1\ndot 1 1\n";
  {
    // Every block of the disk taken.
    std::ofstream filler(disk.File("filler"));
    const std::string block(1024, 'x');
    for (int i = 0; i < 16 && filler; ++i) filler << block << std::flush;
  }
  for (int i = 0; i < 40; ++i) session.Recorder().Dot(10 + i, 10);  // a script of some size
  session.EndEvent(false);
  startFails(disk.File("old.cvx"), "no space left");
  startFails(disk.File("new.cvx"), "no space left");
  EXPECT_EQ(FileText(disk.File("old.cvx")), "corvex-script 1\ndot 1 1\n");
  EXPECT_FALSE(std::filesystem::exists(disk.File("new.cvx")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.Path), {}), 2);
}

// Through a symlink the link's target is recorded and locked, and the link
// stays: a second session that names the target itself is refused.
TEST(RecordStart, ThroughASymlinkTheTargetIsRecordedAndLocked) {
  TempFolder folder;
  const std::string target = folder.File("session.cvx"), link = folder.File("link.cvx");
  std::ofstream(target) << "earlier";
  std::filesystem::create_symlink("session.cvx", link);
  TCorvex work, other;
  for (TCorvex* s : {&work, &other}) {
    s->SetWidth(601);
    s->SetHeight(501);
    script::DrawEmptySheet(*s);
  }
  TSession session, second;
  session.Attach(work);
  second.Attach(other);
  session.StartRecording(link);
  session.Recorder().Dot(20, 30);
  session.EndEvent(false);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(FileText(target), session.ScriptText());
  EXPECT_EQ(session.Lines().size(), 1u);
  EXPECT_THROW(second.StartRecording(target), EFileError);
  EXPECT_EQ(FileText(target), session.ScriptText());
}

// In a child process (no window: the session alone), under a real file size
// limit with SIGXFSZ at its default, which kills.
TEST(RecordFileSizeLimit, AWritePastTheLimitIsAFailureLikeAFullDiskAndKillsNothing) {
  TempFolder folder;
  const std::string record = folder.File("session.cvx");
  const std::string outcome = testsupport::InChild([&]() -> std::string {
    SheetSession sheet;
    TSession& session = sheet.Session;
    session.StartRecording(record);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const rlim_t hard = limit.rlim_max;
    limit.rlim_cur = 1024;  // ulimit -f 1
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "setrlimit failed";
    std::optional<std::string> report;
    int dots = 0;
    for (; !report && dots < 1000; ++dots) {
      session.Recorder().Dot(10 + dots % 580, 10 + dots % 480);
      session.EndEvent(false);
      report = session.TakeRecordReport();
    }
    if (!report) return "no write failed";
    if (report->find("the file size limit") == std::string::npos) return "reported: " + *report;
    if (FileText(record) != FirstLines(session, session.Lines().size() - 1))
      return "the file holds a part of the failed step";
    for (int i = 0; i < 3; ++i) {
      session.Recorder().Dot(300, 300 + i);
      session.EndEvent(false);
    }
    if (session.TakeRecordReport()) return "reported twice";
    limit.rlim_cur = hard;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "cannot raise the limit again";
    session.Undo();
    session.Recorder().Dot(200, 200);
    session.EndEvent(false);
    if (FileText(record) != session.ScriptText()) return "the missed lines did not follow";
    return "lived; " + std::to_string(dots) + " dots";
  });
  EXPECT_EQ(outcome.rfind("lived; ", 0), 0u) << outcome;
}

}  // namespace
}  // namespace exerciser_test
