// Golden checks: corvex-render bless and check run as processes over real
// trees of scripts, and the comparison and difference picture behind them.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RenderProcess.h"
#include "ScratchFolder.h"
#include "render/DiffPicture.h"
#include "render/Golden.h"
#include "support/AsciiPicture.h"
#include "toolkit/graphics/Bitmap.h"

namespace {

namespace fs = std::filesystem;

// Runs corvex-render as a child process over a small tree of scripts and compares its exit status,
// output and written pictures with exact expectations. Most tests follow one path: Put writes
// scripts into a Tree, bless stores their pictures, a script or picture is then changed, and check
// has to report just that change. In these runs the status is 0 when all pass, 1 when pictures
// differ or are missing, and 2 when something cannot be read or the command line is wrong. The
// last tests call the golden functions directly, on bitmaps small enough to compare as text.
Outcome Render(const ScratchFolder& folder, const std::vector<std::string>& args) {
  return RunProgram(folder, CORVEX_RENDER, args);
}

// A tree of scripts in the scratch folder; names are relative to its root.
struct Tree {
  // Declared before Root, whose initialiser uses it. The caught output and single pictures go
  // beside the tree, not in it, so bless and check do not come across them.
  ScratchFolder f;
  std::string Root = f.File("tree");
  Tree() { fs::create_directory(Root); }
  std::string Path(const std::string& name) const { return Root + "/" + name; }
  // Makes the parent folders first, so a nested name needs no preparation.
  std::string Put(const std::string& name, const std::string& bytes) const {
    fs::create_directories(fs::path(Path(name)).parent_path());
    return f.Write("tree/" + name, bytes);
  }
  // The tree's root goes last, after the command. Tests that need another folder, or none, call
  // Render themselves.
  Outcome Run(std::vector<std::string> args) const {
    args.push_back(Root);
    return Render(f, args);
  }
};

const std::string kEmpty = "corvex-script 1\n";
// Carries its own header line, so it stands alone, whereas other drawings are appended to kEmpty.
const std::string kDrawing =
    "corvex-script 1\n"
    "rectangle 40 40 200 160 penwidth=3 brushon=0\n"
    "floodfill 100 100 brush=#0000FF fillstyle=3\n";

TEST(GoldenChecks, BlessWritesTheDrawingBesideEachScriptAndCheckThenPasses) {
  Tree t;
  t.Put("a.cvx", kDrawing);
  t.Put("lines/deep/er/b.cvx", kEmpty + "line 10 10 300 200 penwidth=5 pen=#FF0000\n");
  t.Put("notes.txt", "not a script");
  const Outcome bless = t.Run({"bless"});
  EXPECT_EQ(bless.status, 0) << bless.err;
  // The text file is not counted, neither as blessed nor as failed.
  EXPECT_EQ(bless.out, "2 blessed, 0 failed\n");
  EXPECT_EQ(bless.err, "");

  // NAME.png is the drawing that corvex-render SCRIPT OUT writes.
  for (const std::string name : {"a", "lines/deep/er/b"}) {
    ASSERT_EQ(Render(t.f, {t.Path(name + ".cvx"), t.f.File("one.png")}).status, 0);
    TBitmap blessed, single;
    blessed.LoadFromFile(t.Path(name + ".png"));
    single.LoadFromFile(t.f.File("one.png"));
    ASSERT_EQ(blessed.Width(), 601);
    ASSERT_EQ(blessed.Height(), 501);
    EXPECT_EQ(golden::ComparePictures(blessed, single).Pixels, 0) << name;
  }

  const Outcome check = t.Run({"check"});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, "2 passed, 0 failed\n");
  EXPECT_EQ(check.err, "");  // no progress bar when standard error is no terminal
  // A script that passes leaves no difference picture behind.
  EXPECT_FALSE(fs::exists(t.Path("a.diff.png")));
}

TEST(GoldenChecks, AMismatchNamesItsPixelsAndWritesADifferencePicture) {
  struct Case {
    std::string drawing;  // drawn over the blessed empty sheet
    std::string line;
    TPoint first;
  };
  // The first difference is the first in the picture's rows, whatever the
  // order of the calls that made them.
  const Case cases[] = {
      {"dot 31 27\n", "1 pixel differs, first at (31, 27)", {31, 27}},
      {"dot 70 17\ndot 9 18\ndot 50 17\n", "3 pixels differ, first at (50, 17)", {50, 17}},
  };
  for (const Case& c : cases) {
    Tree t;
    t.Put("s.cvx", kEmpty);
    ASSERT_EQ(t.Run({"bless"}).status, 0);
    // The blessed picture stays that of the empty sheet, so the dots are the whole difference. In
    // the second case row 17 comes before row 18, and in it x = 50 before 70.
    t.Put("s.cvx", kEmpty + c.drawing);
    const Outcome o = t.Run({"check"});
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.out, "FAIL " + t.Path("s") + ": " + c.line + "\n0 passed, 1 failed\n");
    EXPECT_EQ(o.err, "");
    TBitmap diff;
    diff.LoadFromFile(t.Path("s.diff.png"));
    EXPECT_EQ(diff.Width(), 601);
    EXPECT_EQ(diff.Height(), 501);
    EXPECT_EQ(diff.ScanLine(c.first.Y)[c.first.X], golden::kDifferenceColour);
  }
}

TEST(GoldenChecks, AScriptWithoutExpectedPictureFailsAndSaysSo) {
  Tree t;
  t.Put("a.cvx", kDrawing);
  // Blessed before new.cvx exists, so only the later script lacks a picture.
  ASSERT_EQ(t.Run({"bless"}).status, 0);
  t.Put("new.cvx", kDrawing);
  const Outcome o = t.Run({"check"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "FAIL " + t.Path("new") + ": no expected picture " + t.Path("new.png") +
                       "\n1 passed, 1 failed\n");
}

TEST(GoldenChecks, ControlBytesInANameFoundInTheTreeReachTheTerminalEscaped) {
  Tree t;
  t.Put("a\x1b[2Jb\x9b.cvx", kDrawing);  // a clear-screen and a raw C1 byte in the name
  // Nothing was blessed, so the report prints the name twice, as script and as picture. Each
  // control byte has to come out as four plain characters, such as \x1b.
  const Outcome o = t.Run({"check"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "FAIL " + t.Path("a\\x1b[2Jb\\x9b") + ": no expected picture " +
                       t.Path("a\\x1b[2Jb\\x9b.png") + "\n0 passed, 1 failed\n");
}

TEST(GoldenChecks, TheSizeAppliesToEveryScript) {
  Tree t;
  t.Put("a.cvx", kDrawing);
  t.Put("b/c.cvx", kEmpty);
  ASSERT_EQ(t.Run({"--size", "40x30", "bless"}).status, 0);
  for (const std::string name : {"a", "b/c"}) {
    TBitmap p;
    p.LoadFromFile(t.Path(name + ".png"));
    EXPECT_EQ(p.Width(), 40);
    EXPECT_EQ(p.Height(), 30);
  }
  EXPECT_EQ(t.Run({"--size=40x30", "check"}).status, 0);
  // A picture whose header claims another size is not decoded: the claim
  // alone is the mismatch, however large.
  std::string huge = ScratchFolder::Read(t.Path("a.png")).substr(0, 33);
  // A PNG's width and height are big-endian at bytes 16 and 20, after the 8-byte signature and the
  // chunk's length and type; 0x7530 is 30000. The explicit length 8 keeps the zero bytes, at which
  // a plain C string would end. Only the signature and header chunk remain of the file, with no
  // pixel data.
  huge.replace(16, 8, std::string("\x00\x00\x75\x30\x00\x00\x75\x30", 8));  // 30000 x 30000
  t.Put("a.png", huge);
  const Outcome claimed = t.Run({"--size=40x30", "check"});
  EXPECT_EQ(claimed.status, 1) << claimed.err;
  EXPECT_NE(claimed.out.find("FAIL " + t.Path("a") +
                             ": the expected picture is 30000x30000, the "
                             "drawing 40x30\n"),
            std::string::npos)
      << claimed.out;
  // Without --size the sheet is 601 x 501 again, so the 40 x 30 picture no longer fits.
  const Outcome o = t.Run({"check"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("FAIL " + t.Path("b/c") +
                       ": the expected picture is 40x30, the drawing "
                       "601x501\n"),
            std::string::npos)
      << o.out;
}

// Whatever cannot be read is named with its error, exit status 2, and the
// scripts that can be read are still checked.
TEST(GoldenChecks, WhatCannotBeReadIsNamedAndTheOthersStillRun) {
  Tree t;
  t.Put("good.cvx", kDrawing);
  t.Put("bad/typo.cvx", kEmpty + "elipse 1 2 3 4\n");
  t.Put("bad/raises.cvx", kEmpty + "line 0 0 90000 0\n");
  t.Put("bad/garbage.cvx", kDrawing);
  // The status is 2 because typo and raises cannot be drawn; good and garbage are blessed all the
  // same. This has to run before garbage.png is overwritten, or bless would replace the bad
  // picture.
  ASSERT_EQ(t.Run({"bless"}).status, 2);
  t.Put("bad/garbage.png", "not a picture");
  // Opening a FIFO for reading waits for a writer and none comes, so a check that simply opened it
  // would hang here.
  ASSERT_EQ(::mkfifo(t.Path("bad/fifo.cvx").c_str(), 0644), 0);
  t.Put("bad/fifo-picture.cvx", kDrawing);
  ASSERT_EQ(::mkfifo(t.Path("bad/fifo-picture.png").c_str(), 0644), 0);
  // Seen from bad, ".." is the tree's root, so following the link would walk the tree for ever.
  fs::create_directory_symlink("..", t.Path("bad/up"));
  fs::create_symlink("gone.cvx", t.Path("bad/dangling.cvx"));
  fs::create_symlink("self.cvx", t.Path("bad/self.cvx"));

  const Outcome o = t.Run({"check"});
  EXPECT_EQ(o.status, 2);
  // The eight are typo, raises, garbage, fifo, fifo-picture, up, dangling and self. Their messages
  // go to standard error, leaving just the count here.
  EXPECT_EQ(o.out, "1 passed, 8 failed\n");
  const std::string messages[] = {
      t.Path("bad/typo.cvx") + ": line 2, column 1: unknown call \"elipse\"",
      t.Path("bad/raises.cvx") + ": line 2, column 1: the call raised \"Range check error\"",
      t.Path("bad/garbage.png"),
      t.Path("bad/fifo.cvx") + ": not a regular file (a FIFO)",
      t.Path("bad/fifo-picture.png") + "\": it is a FIFO",
      t.Path("bad/up") + ": a symbolic link loop: it leads back to \"" + t.Root + "\"",
      t.Path("bad/dangling.cvx") + ": the file does not exist",
      t.Path("bad/self.cvx") + ": ",
  };
  for (const std::string& m : messages)
    EXPECT_NE(o.err.find(m), std::string::npos) << m << "\n" << o.err;
}

TEST(GoldenChecks, TheReportIsTheSameForOneJobAndForMany) {
  Tree t;
  for (int i = 0; i < 24; ++i)
    t.Put("s" + std::to_string(100 + i) + ".cvx",
          kEmpty + "ellipse 10 10 " + std::to_string(50 + 10 * i) + " 80 pen=#FF0000\n");
  t.Put("broken.cvx", "corvex-script 2\n");
  ASSERT_EQ(t.Run({"bless"}).status, 2);
  // Changes i = 0, 5, 10, 15 and 20, that is s100 to s120. Those five and the broken script make 6
  // failures, and 24 - 5 = 19 pass.
  for (int i = 0; i < 24; i += 5)
    t.Put("s" + std::to_string(100 + i) + ".cvx", kEmpty + "dot " + std::to_string(i) + " 7\n");
  const Outcome one = t.Run({"--jobs", "1", "check"});
  EXPECT_EQ(one.status, 2);
  EXPECT_NE(one.out.find("FAIL " + t.Path("s120") + ": "), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("19 passed, 6 failed\n"), std::string::npos) << one.out;
  // 64 is more than the 25 scripts. Both streams have to match the one-job run byte for byte,
  // whichever script finishes first.
  for (const std::string jobs : {"2", "7", "64"}) {
    const Outcome many = t.Run({"--jobs=" + jobs, "check"});
    EXPECT_EQ(many.status, one.status);
    EXPECT_EQ(many.out, one.out) << jobs;
    EXPECT_EQ(many.err, one.err) << jobs;
  }
}

TEST(GoldenChecks, BadCommandLinesExitWithTwo) {
  Tree t;
  t.Put("a.cvx", kDrawing);
  const std::string file = t.Path("a.cvx");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"check"}, "check takes one folder"},
      {{"bless", t.Root, t.Root}, "bless takes one folder"},
      {{"check", t.Path("none")}, "Cannot read the folder \"" + t.Path("none") + "\""},
      {{"check", file}, "not a folder"},
      {{"--sha256", "check", t.Root}, "--sha256 draws one script"},
      {{"--jobs", "0", "check", t.Root}, "--jobs takes N"},
      {{"--jobs", "2000", "check", t.Root}, "--jobs takes N"},
      {{"--jobs"}, "--jobs takes N"},
      {{"--jobs", "2", file, t.f.File("out.png")}, "--jobs goes with bless and check"},
      {{"--size", "32767x32767", "bless", t.Root}, "larger than"},
  };
  // A refused command line writes nothing to standard output.
  for (const Case& c : cases) {
    const Outcome o = Render(t.f, c.args);
    EXPECT_EQ(o.status, 2) << c.message;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
  }
  // The refused bless commands drew nothing either.
  EXPECT_FALSE(fs::exists(t.Path("a.png")));
}

// Runs corvex-render with a terminal as its standard error; what it wrote
// there.
std::string RunOnATerminal(const std::vector<std::string>& args) {
  int terminal = -1;
  // The child gets the terminal as its standard input, output and error alike, so the summary line
  // is caught along with the bar.
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  // In the child, a failed exec has to end in _exit: returning would run the remaining tests a
  // second time in the copy.
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>(CORVEX_RENDER)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(CORVEX_RENDER, argv.data());
    ::_exit(127);
  }
  std::string seen;
  char buffer[4096];
  // On Linux the read fails, rather than returning 0, once the child has closed its side; either
  // ends the loop. Reading comes before waitpid because a child blocked on a full terminal buffer
  // would never exit.
  for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;)
    seen.append(buffer, size_t(n));
  ::close(terminal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return seen;
}

TEST(GoldenChecks, OnATerminalAProgressBarCountsTheScriptsAndFailures) {
  Tree t;
  t.Put("a.cvx", kDrawing);
  t.Put("b.cvx", kDrawing);
  ASSERT_EQ(t.Run({"bless"}).status, 0);
  // b was blessed with the drawing, so emptying its script makes it the one failure.
  t.Put("b.cvx", kEmpty);
  const std::string seen = RunOnATerminal({"check", t.Root});
  // The terminal turns a newline into carriage return and newline, so these searches stay within
  // one line.
  EXPECT_NE(seen.find("] 2/2, 1 failed, 0:00 left"), std::string::npos) << seen;
  EXPECT_NE(seen.find("FAIL " + t.Path("b")), std::string::npos) << seen;
  EXPECT_NE(seen.find("1 passed, 1 failed"), std::string::npos) << seen;
}

// The difference picture of a 12 x 8 drawing with one differing pixel:
// magenta at the pixel, a box two pixels clear of it, the rest grey.
TEST(DifferencePicture, MarksTheDifferingPixelsAndBoxesThem) {
  TBitmap drawn(12, 8), expected(12, 8), picture;
  FillBitmap(drawn, 0x000000);
  FillBitmap(expected, 0x01000000);  // the top byte is not a part of a picture
  EXPECT_EQ(golden::ComparePictures(drawn, expected).Pixels, 0);
  // One step of blue is enough to count: the comparison has no tolerance.
  expected.ScanLine(3)[5] = 0x000001;
  const golden::TDifference d = golden::ComparePictures(drawn, expected);
  EXPECT_EQ(d.Pixels, 1);
  EXPECT_EQ(d.First, Point(5, 3));
  // Right and bottom are exclusive, so a single pixel spans 5 to 6 and 3 to 4.
  EXPECT_EQ(d.Bounds, Rect(5, 3, 6, 4));
  golden::DrawDifference(drawn, expected, d, picture);
  // The box lies three pixels outside the bounds, in columns 2 and 8 and rows 0 and 6. The black
  // drawing is lightened to 0x707070, so the marks stand out.
  EXPECT_EQ(AsciiPicture(picture, 0, 0, 12, 8, {{0xFF00FF, '#'}, {0x707070, '.'}}),
            Rows({"..#######...",  //
                  "..#.....#...",  //
                  "..#.....#...",  //
                  "..#..#..#...",  //
                  "..#.....#...",  //
                  "..#.....#...",  //
                  "..#######...",  //
                  "............"}));
}

TEST(DifferencePicture, CountsEveryDifferenceAndClipsTheBoxAtTheEdges) {
  TBitmap drawn(12, 8), expected(12, 8), picture;
  FillBitmap(drawn, 0xFFFFFF);
  FillBitmap(expected, 0xFFFFFF);
  expected.ScanLine(0)[1] = 0;
  expected.ScanLine(1)[0] = 0;
  expected.ScanLine(7)[11] = 0;
  const golden::TDifference d = golden::ComparePictures(drawn, expected);
  EXPECT_EQ(d.Pixels, 3);
  EXPECT_EQ(d.First, Point(1, 0));
  // The left edge comes from (0, 1), the top from (1, 0), and right and bottom from (11, 7). A box
  // three pixels outside falls wholly off the picture, so only the marks are seen.
  EXPECT_EQ(d.Bounds, Rect(0, 0, 12, 8));
  golden::DrawDifference(drawn, expected, d, picture);
  EXPECT_EQ(AsciiPicture(picture, 0, 0, 12, 8, {{0xFF00FF, '#'}, {0xF0F0F0, '.'}}),
            Rows({".#..........",  //
                  "#...........",  //
                  "............",  //
                  "............",  //
                  "............",  //
                  "............",  //
                  "............",  //
                  "...........#"}));
}

TEST(GoldenJobs, FollowTheRequestTheScriptsAndTheMemory) {
  EXPECT_EQ(golden::JobsFor(3, 100, 601, 501), 3);
  // There are never more jobs than scripts.
  EXPECT_EQ(golden::JobsFor(8, 2, 601, 501), 2);
  // With a request of 0 the number is left to JobsFor, and only its lower limit is fixed.
  EXPECT_GE(golden::JobsFor(0, 100, 601, 501), 1);
  EXPECT_EQ(golden::JobsFor(64, 100, 8192, 8192), 4);  // a 256 MiB drawing: 4 in 4 GiB
  // One picture is 16384 x 16384 x 4 bytes, 1 GiB. That is four times the case above, so the four
  // jobs drop to one.
  EXPECT_EQ(golden::JobsFor(64, 100, 16384, 16384), 1);
}

}  // namespace
