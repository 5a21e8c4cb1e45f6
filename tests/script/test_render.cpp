// corvex-render run as a process: what it writes, what it prints, its exit
// status, and that a bad command line, script or picture writes no file
// and leaves an existing one as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "RenderProcess.h"
#include "ScratchFolder.h"
#include "script/Script.h"

namespace {

// Runs corvex-render as a child process through RunProgram and judges it from outside, by its exit
// status, its two output streams and the files it leaves. The tests put their scripts in a
// ScratchFolder of their own and compare a run with a replay in this process, with a second run,
// or with a part of the expected message. Exit status 2 stands for bad input, 1 for an output that
// cannot be written.
Outcome Render(const ScratchFolder& folder, const std::vector<std::string>& args) {
  return RunProgram(folder, CORVEX_RENDER, args);
}

const char* const kDrawing =
    "corvex-script 1\n"
    "rectangle 40 40 200 160 penwidth=3 brushon=0\n"
    "floodfill 100 100 brush=#0000FF fillstyle=3\n"
    "ellipse 250 60 450 200 pen=#FF0000 penwidth=5 brush=#00FF00 brushlevel=1\n";

TEST(Render, WritesTheDrawingAsABmpWhoseChecksumItPrintsWithSha256) {
  ScratchFolder f;
  const std::string script = f.Write("drawing.cvx", kDrawing);
  const Outcome bmp = Render(f, {script, f.File("out.bmp")});
  EXPECT_EQ(bmp.status, 0) << bmp.err;
  EXPECT_EQ(bmp.err, "");

  // The same as the replay in this process.
  TCorvex expected;
  expected.SetWidth(601);
  expected.SetHeight(501);
  script::DrawEmptySheet(expected);
  script::Replay(script::ReadScript(kDrawing), expected);
  TBitmap written;
  written.LoadFromFile(f.File("out.bmp"));
  ASSERT_EQ(written.Width(), 601);
  ASSERT_EQ(written.Height(), 501);
  for (int y = 0; y < 501; ++y)
    for (int x = 0; x < 601; ++x)
      ASSERT_EQ(written.ScanLine(y)[x], expected.GetPixel(x, y)) << x << "," << y;

  // With --sha256 no output file is named: the sum printed must be that of the BMP file the first
  // run wrote.
  const Outcome sum = Render(f, {"--sha256", script});
  EXPECT_EQ(sum.status, 0);
  EXPECT_EQ(sum.out, script::FileSha256(f.File("out.bmp")) + "\n");
}

TEST(Render, WritesPngByTheExtensionAndTakesASize) {
  ScratchFolder f;
  const std::string script = f.Write("drawing.cvx", kDrawing);
  EXPECT_EQ(Render(f, {"--size", "300x200", script, f.File("out.PNG")}).status, 0);
  // The eight bytes of the PNG signature: the extension must choose the format in upper case too.
  EXPECT_EQ(ScratchFolder::Read(f.File("out.PNG")).substr(0, 8), "\x89PNG\r\n\x1A\n");
  TBitmap png;
  png.LoadFromFile(f.File("out.PNG"));
  EXPECT_EQ(png.Width(), 300);
  EXPECT_EQ(png.Height(), 200);
  EXPECT_EQ(Render(f, {"--size=40x30", script, f.File("small.bmp")}).status, 0);
  // BMP headers of 14 and 40 bytes, then four bytes a pixel, so that no row needs padding: 54 +
  // 4800 = 4854.
  EXPECT_EQ(ScratchFolder::Read(f.File("small.bmp")).size(), 54u + 40 * 30 * 4);
}

TEST(Render, BadInputExitsWithTwoAndWritesNoFile) {
  ScratchFolder f;
  const std::string good = f.Write("good.cvx", kDrawing);
  struct Case {
    std::vector<std::string> args;
    std::string message;  // a part of what it prints
  };
  const std::string typo =
      f.Write("typo.cvx", std::string(kDrawing) + "\n\n\n\n\n\n\nelipse 1 2 3 4\n");
  // This line reads well and fails only when it is drawn, after the calls before it, so nothing
  // may be left under the output's name until the last call is through.
  const std::string late = f.Write("late.cvx", std::string(kDrawing) + "line 0 0 90000 0\n");
  // 64 digits are a well-formed SHA-256, but not that of good.cvx, so the fault is the difference
  // and not the syntax.
  const std::string changed = f.Write(
      "changed.cvx",
      "corvex-script 1\npicture 0 0 9 9 file=\"good.cvx\" sha256=" + std::string(64, 'a') + "\n");
  // A plain open of a FIFO for reading waits for a writer, and none comes here: without a check of
  // the file's kind the renderer would hang.
  const std::string fifo = f.File("fifo.cvx"), huge = f.Write("huge.cvx", "corvex-script 1\n");
  EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(::truncate(huge.c_str(), off_t(20) << 30), 0);  // sparse: read, it would take minutes
  const std::string out = f.File("out.bmp");
  // Sizes fail at two stages: 40000 is refused as an option, while 32767 x 32767 passes as one and
  // fails at the bitmap, with 1073676289 pixels against at most 67108864.
  const Case cases[] = {
      {{typo, out},
       "typo.cvx: line 12, column 1: unknown call \"elipse\"\n  elipse 1 2 3 4\n  ^\n"},
      {{late, out}, "line 5, column 1: the call raised \"Range check error\""},
      {{changed, out}, "line 2, column 1: a picture file whose SHA-256 differs"},
      {{f.File("none.cvx"), out}, "Cannot read the script"},
      {{"/dev/zero", out}, "not a regular file"},
      {{fifo, out}, "it is a FIFO (named pipe), not a regular file"},
      {{huge, out}, "larger than 64 MiB"},
      {{f.Path, out}, "not a regular file"},
      {{}, "usage:"},
      {{good}, "give the script and the output file"},
      {{"--sha256", good, out}, "--sha256 takes the script alone"},
      {{"--size", "0x5", good, out}, "--size takes WxH"},
      {{"--size", "40000x10", good, out}, "--size takes WxH"},
      {{"--size", "12", good, out}, "--size takes WxH"},
      {{"--size"}, "--size takes WxH"},
      {{"--frobnicate", good, out}, "unknown option"},
      {{"--size", "32767x32767", good, out},
       "Not enough storage for a bitmap of 32767 x 32767 pixels: a bitmap holds at most 67108864 "
       "pixels"},
  };
  for (const Case& c : cases) {
    const Outcome o = Render(f, c.args);
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << o.err;
    EXPECT_EQ(o.out, "");
  }
  // An existing file stays as it was when the script fails.
  f.Write("out.bmp", "earlier");
  // This has to follow the loop, which expects no file under that name.
  EXPECT_EQ(Render(f, {typo, out}).status, 2);
  EXPECT_EQ(ScratchFolder::Read(out), "earlier");
}

// A script is checked and drawn a call at a time: 64 MiB of calls draw
// within 192 MB of data (a real limit, RLIMIT_DATA), as one call does.
TEST(Render, DrawsTheLargestScriptInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's allocator maps large regions up front, beyond any data limit";
#endif
  ScratchFolder f;
  std::string text = "corvex-script 1\n";
  // Reserved at once, since a string that grows by reallocation holds two copies for a while. The
  // first line's 16 bytes and 8388606 calls of 8 bytes make exactly 64 MiB.
  text.reserve(script::MaxScriptBytes);
  while (text.size() + 8 <= script::MaxScriptBytes) text += "dot 1 1\n";
  const std::string big = f.Write("big.cvx", text);
  text.clear();
  text.shrink_to_fit();
  const std::string one = f.Write("one.cvx", "corvex-script 1\ndot 1 1\n");
  // ulimit -d counts units of 1024 bytes, so 187500 are 192000000 bytes. sh takes the first word
  // after the command as $0, here the renderer, and exec puts it in the shell's place under the
  // same limit, so the status is its own. If the limit cannot be set, && keeps the renderer from
  // running and the test fails.
  const Outcome o = RunProgram(
      f, "sh", {"-c", "ulimit -d 187500 && exec \"$0\" --sha256 \"$1\"", CORVEX_RENDER, big});
  EXPECT_EQ(o.status, 0) << o.err;
  // The same dot drawn again changes nothing, so a single call, run without the limit, gives the
  // expected sum.
  EXPECT_EQ(o.out, Render(f, {"--sha256", one}).out);
}

TEST(Render, NeedsNoQtWidgets) {
  ScratchFolder f;
  const Outcome o = RunProgram(f, "ldd", {CORVEX_RENDER});
  // Asserted, since the search below would also pass on the empty output of an ldd that failed.
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.out.find("libQt6Widgets"), std::string::npos) << o.out;
}

#ifdef CORVEX_EXERCISER
TEST(ExerciserReplay, ABadScriptOrCommandLineExitsWithTwoBeforeAnyWindow) {
  ScratchFolder f;
  const std::string typo = f.Write("typo.cvx", "corvex-script 1\nline 1 2 3 4\nelipse 1 2 3 4\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--replay", typo},
       "typo.cvx: line 3, column 1: unknown call \"elipse\"\n  elipse 1 2 3 4\n  ^\n"},
      {{"--replay", f.File("none.cvx")}, "Cannot read the script"},
      {{"--replay"}, "--replay takes a file"},
      {{"--record", f.Path}, "Cannot save"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // env takes NAME=VALUE words before the program, so both go in front of the case's own
    // arguments.
    args.insert(args.begin(), {"QT_QPA_PLATFORM=offscreen", CORVEX_EXERCISER});
    const Outcome o = RunProgram(f, "env", args);
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  }
}
#endif

// What a fault echoes of the script reaches the terminal escaped, and a
// long line is shown around its column, by corvex-render and by the
// exerciser's --replay alike.
TEST(Render, ErrorsShowControlBytesEscapedAndALongLineAroundTheColumn) {
  ScratchFolder f;
  // Puts the bad word at column 200001. The excerpt keeps 40 characters before it behind "...", so
  // the caret follows 3 + 40 = 43 spaces after the indent.
  const std::string far(200000, ' ');
  // The first three bodies hold raw control bytes, the next two hold them as escapes in quoted
  // strings; both must be printed as escapes. ESC follows the seven characters of "dot 1 2", hence
  // column 8.
  const struct {
    std::string body, message;
  } cases[] = {
      {"dot 1 2\x1B[2J", "line 2, column 8: a control character (byte 0x1B)\n  dot 1 2\\x1b[2J\n"},
      {"d\x9Bt 1 2", "line 2, column 1: unknown call \"d\\x9bt\"\n  d\\x9bt 1 2\n  ^\n"},
      {"dot 1 2 pen=#\xC2\x9B", "not \"#\\xc2\\x9b\"\n"},
      {"picture 0 0 9 9 file=\"\\x1b]0;owned\\x07.bmp\" sha256=" + std::string(64, '0'),
       "line 2, column 1: cannot read the picture file \"\\x1b]0;owned\\x07.bmp\""},
      {"dot 40000 1 raises=\"\\x9b31m\"",
       "the call raised \"Range check error\", not \"\\x9b31m\" as recorded"},
      {far + "bad 1 2", "line 2, column 200001: unknown call \"bad\"\n  ..." +
                            std::string(40, ' ') + "bad 1 2\n  " + std::string(43, ' ') + "^\n"},
  };
  for (const auto& c : cases) {
    const std::string name = f.Write("odd.cvx", "corvex-script 1\n" + c.body + "\n");
    std::vector<Outcome> outcomes = {Render(f, {name, f.File("out.bmp")})};
#ifdef CORVEX_EXERCISER
    outcomes.push_back(
        RunProgram(f, "env", {"QT_QPA_PLATFORM=offscreen", CORVEX_EXERCISER, "--replay", name}));
#endif
    for (const Outcome& o : outcomes) {
      EXPECT_EQ(o.status, 2) << o.err;
      EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
      // ESC, BEL and 0x9B, the one-byte form of ESC [, on which a terminal may act.
      for (const char* control : {"\x1B", "\x07", "\x9B"})
        EXPECT_EQ(o.err.find(control), std::string::npos) << o.err;
    }
  }
}

TEST(Render, AnOutputThatCannotBeWrittenExitsWithOne) {
  ScratchFolder f;
  const std::string good = f.Write("good.cvx", kDrawing);
  const Outcome o = Render(f, {good, f.File("no-such-folder/out.bmp")});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("no-such-folder"), std::string::npos) << o.err;
}

TEST(Render, ThreadsShareTheLargeCallsAndDrawTheSame) {
  ScratchFolder f;
  const std::string script =
      f.Write("large.cvx",
              "corvex-script 1\n"
              "ellipse 10 10 1900 1400 penwidth=7 brush=#00FF00 brushlevel=1\n"
              "rectangle 300 300 1500 1100 penwidth=3 brushon=0\n"
              "floodfill 900 700 brush=#0000FF fillstyle=3\n"
              "polygon 5,5 1990,200 1000,1490 penlevel=1 brushlevel=2\n");
  // The run without --threads gives the sum to match; had it failed, the runs below would be
  // compared with no sum at all.
  const Outcome one = Render(f, {"--size", "2000x1500", "--sha256", script});
  ASSERT_EQ(one.status, 0) << one.err;
  for (const std::string threads : {"2", "7"}) {
    const Outcome many =
        Render(f, {"--threads", threads, "--size", "2000x1500", "--sha256", script});
    EXPECT_EQ(many.status, 0) << many.err;
    EXPECT_EQ(many.out, one.out) << threads;
  }
  // 0 and 257 lie just outside the range, and x is no number.
  for (const std::string bad : {"0", "257", "x"}) {
    const Outcome o = Render(f, {"--threads", bad, "--sha256", script});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("--threads takes N, 1..256"), std::string::npos) << o.err;
  }
}

}  // namespace
