// Replay: a recorded sequence of calls, written, read back and replayed on
// a second surface, gives the same words as drawing them did; errors that
// were recorded are expected again, others stop the replay at their line.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Sheet.h"
#include "script/Script.h"
#include "support/AsciiPicture.h"

namespace {

using script::TCall;
using script::TCallKind;

// Words that differ between two surfaces of one size.
long long Differences(const TBitmap& a, const TBitmap& b) {
  // The bounds come from a, so b must be at least as large; each unequal word adds 1.
  long long n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += a.ScanLine(y)[x] != b.ScanLine(y)[x];
  return n;
}

TEST(EmptySheet, IsPaleYellowAtLevelThreeWithAGreyGridEveryTwentyPixels) {
  auto s = Sheet(45, 23);
  // The level sits in the low two bits of a word: SheetColor already brings 3 with it, GridColor
  // gets it from the | 3.
  const uint32_t sheet = ColorToPixel(script::SheetColor),
                 grid = ColorToPixel(script::GridColor) | 3;
  EXPECT_EQ(sheet & 3, 3u);
  const std::string expected = Rows({
      "#####################",  // row 0, columns 0..20
      "#...................#",
  });
  EXPECT_EQ(AsciiPicture(*s, 0, 0, 21, 2, {{sheet, '.'}, {grid, '#'}}), expected);
  // The window starts at (38,18), so the grid lines at column 40 and row 20 fall on index 2 of
  // each.
  EXPECT_EQ(AsciiPicture(*s, 38, 18, 7, 5, {{sheet, '.'}, {grid, '#'}}), Rows({
                                                                             "..#....",
                                                                             "..#....",
                                                                             "#######",
                                                                             "..#....",
                                                                             "..#....",
                                                                         }));
  EXPECT_EQ(s->ClipRect(), Rect(0, 0, 45, 23));
}

// A seeded user of the surface: every call but picture files, random
// settings and clips, now and then a call that raises.
class SeededCalls {
 public:
  explicit SeededCalls(uint64_t seed) : Rng(seed) {}

  // Settings go straight to the surface while the calls go through the recorder built on that same
  // surface, so the script has to pick up the settings for a replay to match. Coordinates also
  // reach outside the 120 by 80 sheet.
  void Draw(TCorvex& s, script::TRecorder& rec) {
    Settings(s);
    const int x = U(-20, 140), y = U(-20, 100);
    try {
      switch (U(0, 9)) {
        case 0: rec.Dot(x, y); break;
        case 1: rec.Line(x, y, U(-20, 140), U(-20, 100)); break;
        case 2: rec.Ellipse(x, y, U(-20, 140), U(-20, 100)); break;
        case 3:
          rec.Arc(x, y, U(-20, 140), U(-20, 100), U(0, 120), U(0, 80), U(0, 120), U(0, 80));
          break;
        case 4: rec.Rectangle(x, y, U(-20, 140), U(-20, 100), U(0, 25)); break;
        case 5: rec.FloodFill(U(0, 119), U(0, 79)); break;
        case 6: {
          std::vector<TPoint> points(size_t(U(3, 12)));
          for (TPoint& p : points) p = Point(U(-10, 130), U(-10, 90));
          rec.Polygon(points);
          break;
        }
        case 7: {
          TCorvex blank;  // black, as a picture that came from no file
          s.StretchMode = uint8_t(U(0, 1));
          // Left is at most 60 and right at least 61, top at most 40 and bottom at least 41, so
          // the target is not empty.
          rec.PutPicture(Rect(U(0, 60), U(0, 40), U(61, 120), U(41, 80)), blank, Rect(0, 0, 10, 10),
                         "", "");
          break;
        }
        case 8:
          rec.Line(U(0, 50), 0, 40000 + U(0, 9), 0);
          break;  // raises when a stamp leaves 16 bits
        default:
          // About one call in forty clears, 7 or 8 in a run of 300, so drawings build up in
          // between.
          if (U(0, 3) == 0)
            rec.Clear();
          else
            rec.Dot(x, y);
      }
    } catch (const Exception&) {
      // The call may have drawn part of its shape before it raised; that part stays, and the
      // replay has to produce it as well.
      ++Raised;
    }
  }
  int Raised = 0;

 private:
  int U(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(Rng); }
  void Settings(TCorvex& s) {
    s.SetPenColor(TColor(U(0, 0xFFFFFF)));
    s.SetPenLevel(U(0, 3));
    // The first draw exceeds 24 in 8 of 32 cases, so a quarter of the pens get a width up to 32
    // and the rest 1 to 4.
    s.SetPenWidth(U(1, 32) > 24 ? U(1, 32) : U(1, 4));
    s.SetPenStyle(U(0, 19));
    s.ArrowFlags = uint8_t(U(0, 255));
    s.SetBrushColor(TColor(U(0, 0xFFFFFF)));
    s.SetBrushLevel(U(0, 3));
    s.BrushEnabled = U(0, 1);
    s.SetFillStyle(U(0, 15));
    s.FillSize = uint8_t(U(0, 1));
    if (U(0, 2) == 0) s.SetClipRect(Rect(U(0, 60), U(0, 40), U(61, 120), U(41, 80)));
    // The clip lasts over later calls until a draw changes it; when both lines hit, the full
    // surface wins.
    if (U(0, 2) == 0) s.SetClipRect(Rect(0, 0, s.Width(), s.Height()));
  }
  std::mt19937_64 Rng;
};

TEST(Replay, GivesBackWordForWordWhatTheRecordedCallsDrew) {
  for (uint64_t seed : {1u, 2u, 3u}) {
    auto drawn = Sheet(120, 80);
    script::TRecorder rec(*drawn);
    SeededCalls user(seed);
    for (int i = 0; i < 300; ++i) user.Draw(*drawn, rec);
    // Without a raising call the run would not cover recorded errors.
    EXPECT_GT(user.Raised, 0);

    const std::string text = script::WriteScript(rec.Script());
    // The replay sees only the text, so a setting lost in writing or reading shows up as differing
    // words.
    auto replayed = Sheet(120, 80);
    script::Replay(script::ReadScript(text), *replayed);
    EXPECT_EQ(Differences(*drawn, *replayed), 0) << "seed " << seed;
  }
}

// The check step reads the whole text and the draw step reads it again, a
// call at a time: the same calls as ReadScript, drawn the same, reported
// one by one.
TEST(CheckedScript, DrawsTheCallsThatReadScriptReadsReportingEachOne) {
  auto drawn = Sheet(120, 80);
  script::TRecorder rec(*drawn);
  SeededCalls user(4);
  for (int i = 0; i < 300; ++i) user.Draw(*drawn, rec);
  const std::string text = "# by hand\n" + script::WriteScript(rec.Script()) + "\n# the end\n";

  const script::TScript read = script::ReadScript(text);
  const script::TCheckedScript checked(text);
  EXPECT_EQ(checked.CallCount(), read.Calls.size());
  std::vector<TCall> handed;
  checked.ForEachCall([&](const TCall& c) { handed.push_back(c); });
  EXPECT_EQ(handed, read.Calls);

  auto replayed = Sheet(120, 80);
  std::vector<size_t> reports;
  script::TReplayOptions o;
  o.OnCall = [&](const TCall& c, size_t done) {
    EXPECT_EQ(c, read.Calls[done - 1]);
    reports.push_back(done);
  };
  script::Replay(checked, *replayed, o);
  EXPECT_EQ(Differences(*drawn, *replayed), 0);
  ASSERT_EQ(reports.size(), read.Calls.size());
  EXPECT_EQ(reports.back(), read.Calls.size());
}

TEST(CheckedScript, AFaultAnywhereIsFoundBeforeAnythingIsDrawnAndAReportCanStopTheDrawing) {
  const std::string good = "corvex-script 1\ndot 1 1\ndot 2 2\ndot 3 3\n";
  try {
    const script::TCheckedScript s(good + std::string(1000, '\n') + "dot 4\n");
    ADD_FAILURE() << "checked";
  } catch (const script::EScriptError& e) {
    EXPECT_EQ(e.Line, 1005);
    EXPECT_EQ(e.Excerpt, "  dot 4\n  ^\n");
  }
  // A progress report that raises (a cancel) stops after its call.
  auto s = Sheet(60, 20);
  script::TReplayOptions o;
  o.OnCall = [](const TCall&, size_t done) {
    if (done == 2) throw Exception("stopped");
  };
  EXPECT_THROW(script::Replay(script::TCheckedScript(good), *s, o), Exception);
  EXPECT_EQ(s->GetPixel(2, 2), 0u);
  EXPECT_NE(s->GetPixel(3, 3), 0u);
}

TEST(Replay, ExpectsARecordedErrorAgainAndKeepsWhatTheCallDrewBeforeIt) {
  auto direct = Sheet(60, 20);
  direct->SetPenColor(clBlack);  // the defaults that the script line leaves out
  direct->SetPenLevel(0);
  try {
    direct->Line(0, 10, 40000, 10);
  } catch (const ERangeError&) {
  }
  auto replayed = Sheet(60, 20);
  script::Replay(
      script::ReadScript("corvex-script 1\nline 0 10 40000 10 raises=\"Range check error\"\n"),
      *replayed);
  EXPECT_EQ(Differences(*direct, *replayed), 0);
  // The last column has changed, so the line reached the right edge before raising and the
  // comparison is not between two untouched sheets.
  EXPECT_NE(replayed->GetPixel(59, 10), ColorToPixel(script::SheetColor));
}

TEST(Replay, StopsAtTheLineThatFailsOrDoesNotFailAsRecorded) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Line numbers count the header and blank lines: header 1, dot 2, blank 3, so the long line is
  // 4.
  const Case cases[] = {
      {"corvex-script 1\ndot 1 1\n\nline 0 10 40000 10\ndot 2 2\n",
       "line 4: the call raised \"Range check error\""},
      {"corvex-script 1\ndot 1 1 raises=\"Range check error\"\n",
       "line 2: the call did not raise \"Range check error\" as recorded"},
      {"corvex-script 1\ndot 40000 1 raises=\"Overflow\"\n",
       "line 2: the call raised \"Range check error\", not \"Overflow\" as recorded"},
      {"corvex-script 1\npicture 0 0 9 9 file=\"a.bmp\" "
       "sha256=0000000000000000000000000000000000000000000000000000000000000000\n",
       "line 2: this replay cannot load picture files (no picture loader)"},
  };
  for (const Case& c : cases) {
    auto s = Sheet(60, 20);
    try {
      script::Replay(script::ReadScript(c.text), *s);
      ADD_FAILURE() << c.text;
    } catch (const script::EScriptError& e) {
      EXPECT_EQ(e.Message, c.message);
    }
  }
  // What came before the failing line stays drawn; what follows is not.
  auto s = Sheet(60, 20);
  EXPECT_THROW(script::Replay(script::ReadScript(cases[0].text), *s), script::EScriptError);
  // The default pen is black at level 0, which gives word 0, while the empty sheet's word is not
  // 0.
  EXPECT_EQ(s->GetPixel(1, 1), 0u);
  EXPECT_NE(s->GetPixel(2, 2), 0u);
}

TEST(Replay, APictureThatCannotBeFittedSaysWhyAndARecordedErrorMatchesAsItsReportReads) {
  // Recorded: the copy's range error names the sizes and the reason.
  TCorvex thin;
  thin.SetWidth(1000);
  thin.SetHeight(20);
  auto s = Sheet(60, 260);
  script::TRecorder rec(*s);
  EXPECT_THROW(rec.PutPicture(Rect(0, 0, 40, 250), thin, Rect(0, 0, 1000, 20), "", ""),
               ERangeError);
  const std::string why =
      "Cannot fit the picture 1000 x 20 into 40 x 250: it would be 0 pixels high";
  ASSERT_EQ(rec.Script().Calls.size(), 1u);
  EXPECT_EQ(rec.Script().Calls[0].Raises, why);
  // Replayed: the same error, written as the call raised it or as the
  // exerciser's report showed it (a capital, a full stop).
  const std::string picture = "corvex-script 1\npicture 0 0 40 250 src=0,0,1000,20 raises=";
  // A script recorded before the copy said why holds the plain error.
  for (const std::string& text :
       {picture + "\"" + why + "\"\n", picture + "\"" + why + ".\"\n",
        picture + "\"Range check error\"\n",
        std::string("corvex-script 1\nline 0 10 40000 10 raises=\"Range check error.\"\n")}) {
    SCOPED_TRACE(text);
    auto r = Sheet(60, 260);
    EXPECT_NO_THROW(script::Replay(script::ReadScript(text), *r));
  }
  try {
    auto r = Sheet(60, 260);
    script::Replay(script::ReadScript(picture + "\"Arithmetic overflow\"\n"), *r);
    ADD_FAILURE() << "replayed";
  } catch (const script::EScriptError& e) {
    EXPECT_EQ(e.Message,
              "line 2: the call raised \"" + why + "\", not \"Arithmetic overflow\" as recorded");
  }
}

TEST(Replay, ALineStandsAloneWhateverTheSurfaceHeldBefore) {
  const script::TScript s =
      script::ReadScript("corvex-script 1\nline 2 2 50 15 penwidth=3 penstyle=2\n");
  auto plain = Sheet(60, 20);
  script::Replay(s, *plain);
  auto busy = Sheet(60, 20);
  // The clip would cut off most of a line from (2,2) to (50,15), and the script names neither
  // colour, arrows nor clip, so equal pictures need Replay to put defaults in place of these.
  busy->SetPenWidth(9);
  busy->SetPenColor(clRed);
  busy->ArrowFlags = 0xC0;
  busy->SetClipRect(Rect(0, 0, 5, 5));
  script::Replay(s, *busy);
  EXPECT_EQ(Differences(*plain, *busy), 0);
}

}  // namespace
