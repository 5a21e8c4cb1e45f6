// Reading and writing scripts: what the writer writes reads back as the same
// calls, hand-written forms read as documented, and every bad script is
// refused with a message naming its line and the column at fault.
#include <gtest/gtest.h>

#include <string>

#include "script/Script.h"

namespace {

using script::TCall;
using script::TCallKind;

// Values go into Args in order and the rest keep their initial state. The list must fit Args; the
// longest one here is an arc's eight.
TCall Call(TCallKind kind, std::initializer_list<int32_t> args) {
  TCall c;
  c.Kind = kind;
  size_t i = 0;
  for (int32_t v : args) c.Args[i++] = v;
  return c;
}

std::string Script(const std::string& body) { return "corvex-script 1\n" + body; }

// The count is checked with EXPECT because gtest's ASSERT macros return without a value and can't
// stand in a function that returns one. An empty result is therefore handled by hand, to keep
// Calls[0] in range.
TCall ReadOne(const std::string& line) {
  const script::TScript s = script::ReadScript(Script(line + "\n"));
  EXPECT_EQ(s.Calls.size(), 1u) << line;
  return s.Calls.empty() ? TCall{} : s.Calls[0];
}

// --- Writing ---------------------------------------------------------------------

TEST(ScriptWriter, WritesTheCoordinatesAndOnlyTheSettingsThatDifferAndMatter) {
  struct Case {
    TCall call;
    std::string line;
  };
  TCall line = Call(TCallKind::Line, {10, -20, 300, 2147483647});
  line.Settings.Pen = 0xFF0000;
  line.Settings.PenWidth = 5;
  line.Settings.Brush = 0x00FF00;  // fills only arrow heads: left out without them
  // The same call with arrow heads: 0x84 is written as arrows=132, and the brush that was left out
  // before now appears.
  TCall headed = line;
  headed.Settings.Arrows = 0x84;
  TCall fill = Call(TCallKind::FloodFill, {100, 150});
  fill.Settings.FillStyle = 7;
  fill.Settings.FillSize = 1;
  fill.Settings.PenWidth = 9;  // a fill has no pen
  fill.Settings.Clip = Rect(0, 0, 400, 300);
  // A polygon keeps its corners in Points rather than Args, and they are written as X,Y pairs.
  TCall poly;
  poly.Kind = TCallKind::Polygon;
  poly.Points = {{50, 250}, {100, -200}, {0, 0}};
  poly.Settings.BrushOn = false;
  TCall picture = Call(TCallKind::Picture, {0, 0, 601, 501});
  // A quote, a backslash and a newline each need an escape. A raw newline would end the script
  // line in the middle of the name.
  picture.File = "pictures/a \"b\"\\c\n.bmp";
  picture.Sha256 = std::string(64, 'a');
  picture.Settings.Stretch = 1;
  TCall failed = Call(TCallKind::Dot, {40000, 0});
  // A call that failed carries its error message, written as a quoted word at the end of the line.
  failed.Raises = "Range check error";
  const Case cases[] = {
      {Call(TCallKind::Clear, {}), "clear"},
      {Call(TCallKind::Dot, {5, 6}), "dot 5 6"},
      {line, "line 10 -20 300 2147483647 pen=#FF0000 penwidth=5"},
      {headed, "line 10 -20 300 2147483647 pen=#FF0000 penwidth=5 arrows=132 brush=#00FF00"},
      {fill, "floodfill 100 150 fillstyle=7 fillsize=1 clip=0,0,400,300"},
      {poly, "polygon 50,250 100,-200 0,0 brushon=0"},
      {picture, "picture 0 0 601 501 stretch=1 file=\"pictures/a \\\"b\\\"\\\\c\\n.bmp\" sha256=" +
                    std::string(64, 'a')},
      {failed, "dot 40000 0 raises=\"Range check error\""},
  };
  for (const Case& c : cases) EXPECT_EQ(script::WriteCall(c.call), c.line);
}

TEST(ScriptWriter, WhatItWritesReadsBackAsTheSameCalls) {
  script::TScript s;
  TCall everything = Call(TCallKind::Arc, {-32768, 32767, 1, 2, 3, 4, 5, 6});
  // The values are given by position, so they follow the order of the fields in TSettings. Both
  // colours have their two low bits clear, because the level takes those bits: 0x123454 comes back
  // unchanged, where 0x123457 would not.
  everything.Settings = {0x123454, 2, 32, 19, 0xC7, 0xFEDCB8,        1,
                         false,    0, 0,  0,  0,    Rect(1, 2, 3, 4)};
  s.Calls.push_back(everything);
  // A call in this test may change only settings that its kind writes. Any other would be dropped
  // by the writer, come back as the default and break the comparison.
  TCall rect = Call(TCallKind::Rectangle, {0, 0, 20, 10});
  rect.Settings.Radius = 255;
  rect.Settings.PenLevel = 3;
  rect.Settings.Brush = 0x000000;
  rect.Settings.BrushLevel = 0;
  s.Calls.push_back(rect);
  // A picture without a file must have a source, or the reader refuses the line. The right edge of
  // -100 lies left of the 5 it starts from, and such a reversed rectangle must survive too.
  TCall blank = Call(TCallKind::Picture, {5, 5, -100, 200});
  blank.Src = Rect(0, 0, 10, 10);
  s.Calls.push_back(blank);
  TCall file = Call(TCallKind::Picture, {0, 0, 601, 501});
  // The reader refuses raw control bytes, so 0x01, 0x7F and the tab have to be escaped on writing
  // to be readable again.
  file.File = std::string("odd\x01\x7F\xC3\xA9\t name");
  file.Sha256 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  // With a file the source may start at negative coordinates.
  file.Src = Rect(-3, -4, 7, 8);
  file.Raises = "Cannot \"x\"\\y";
  s.Calls.push_back(file);
  TCall poly;
  poly.Kind = TCallKind::Polygon;
  // The points run from 0-200,0 to 307,-273, so both signs occur in the pairs.
  for (int i = 0; i < 40; ++i) poly.Points.push_back(Point(i * 13 - 200, -i * 7));
  s.Calls.push_back(poly);
  s.Calls.push_back(Call(TCallKind::Clear, {}));

  const std::string text = script::WriteScript(s);
  const script::TScript back = script::ReadScript(text);
  ASSERT_EQ(back.Calls.size(), s.Calls.size()) << text;
  for (size_t i = 0; i < s.Calls.size(); ++i) {
    TCall expected = s.Calls[i];
    expected.Line = int(i) + 2;  // after the version line
    EXPECT_EQ(back.Calls[i], expected) << script::WriteCall(s.Calls[i]);
  }
  // Writing the calls that were read gives the same text, so repeated saving doesn't change a
  // script.
  EXPECT_EQ(script::WriteScript(back), text);
}

// --- Reading hand-written scripts -----------------------------------------------------

TEST(ScriptReader, TakesCommentsBlankLinesTabsCrLfAndAByteOrderMark) {
  // The version line need only come before the calls, not first in the file. A # begins a comment
  // after a space, but not inside pen=#ff00Ff. The last line has no line end and still counts.
  const script::TScript s = script::ReadScript(
      "\xEF\xBB\xBF# made by hand\r\n\r\ncorvex-script 1   # the version\r\n"
      "\t line\t1 2 3 4 pen=#ff00Ff   # lower-case hex\r\n"
      "   # a comment line\n"
      "dot +5 -0");
  ASSERT_EQ(s.Calls.size(), 2u);
  EXPECT_EQ(s.Calls[0].Line, 4);
  // 0xFF with its two low bits cleared is 0xFC, so the blue part becomes 0xFC while red and green
  // stay.
  EXPECT_EQ(s.Calls[0].Settings.Pen, 0xFF00FCu);  // the level keeps the two low bits
  EXPECT_EQ(s.Calls[1].Args[0], 5);
  EXPECT_EQ(s.Calls[1].Args[1], 0);
  EXPECT_EQ(s.Calls[1].Line, 6);
}

TEST(ScriptReader, LeftOutSettingsHaveTheDefaultsOfANewSurface) {
  const TCall c = ReadOne("ellipse 1 2 3 4");
  EXPECT_EQ(c.Settings, script::TSettings{});
  TCorvex fresh;
  fresh.SetWidth(20);
  fresh.SetHeight(10);
  // The reader's defaults and a new surface's state must agree. If one changed alone, a setting
  // left out of a script would stand for something else on replay.
  EXPECT_EQ(script::CaptureSettings(fresh), script::TSettings{});
}

TEST(ScriptReader, SettingsMayStandAmongTheCoordinates) {
  // Words with an equals sign are taken as settings wherever they stand, and the rest are counted
  // as coordinates: here 0, 0, 100, 80, so Args[2] is 100.
  const TCall c = ReadOne("rectangle radius=20 0 0 penwidth=3 100 80");
  EXPECT_EQ(c.Args[2], 100);
  EXPECT_EQ(c.Settings.Radius, 20);
  EXPECT_EQ(c.Settings.PenWidth, 3);
}

TEST(ScriptReader, RefusesBadScriptsNamingTheLineAndTheColumn) {
  struct Case {
    std::string text;
    const char* message;
    // Columns count from 1; 0 means that the message names a line only.
    int column;
  };
  // This digest is well formed, so the cases that use it fail for another reason than its form.
  const std::string sha = std::string(64, 'f');
  // The column points at the part at fault. In "dot 1 2 penwidth=0" the setting starts at 9 and
  // its value at 18: an unknown, unused or repeated setting is reported at its name, a bad value
  // at the value, a bad escape at its backslash. Something missing is reported at the call, column
  // 1, but a surplus coordinate at itself. The case with byte 0 gives its length, since a string
  // made from a plain literal would end there.
  const Case cases[] = {
      {"", "line 1: the script does not begin with \"corvex-script 1\"", 0},
      {"# only a comment\n\n", "line 2: the script does not begin with \"corvex-script 1\"", 0},
      {"line 1 2 3 4\n", "line 1, column 1: the script does not begin with \"corvex-script 1\"", 1},
      {"corvex-script 2\n",
       "line 1, column 15: unsupported script version \"2\"; this reader knows 1", 15},
      {Script("\n\n\n\n\n\n\n\n\n\nelipse 10 10 50 50\n"),
       "line 12, column 1: unknown call \"elipse\"", 1},
      {Script("  Line 1 2 3 4"), "line 2, column 3: unknown call \"Line\"", 3},
      {Script("pen=#000000 line 1 2 3 4"),
       "line 2, column 1: a line begins with its call, not with a setting", 1},
      {Script("line 1 2 3"), "line 2, column 1: line takes 4 coordinates, not 3", 1},
      {Script("dot 1 2 3"), "line 2, column 9: dot takes 2 coordinates, not 3", 9},
      {Script("clear 0"), "line 2, column 7: clear takes 0 coordinates, not 1", 7},
      {Script("dot 1 2x"), "line 2, column 7: not a number: \"2x\"", 7},
      {Script("dot 1 -"), "line 2, column 7: not a number: \"-\"", 7},
      {Script("dot 1 2147483648"),
       "line 2, column 7: a coordinate must be -2147483648..2147483647, not \"2147483648\"", 7},
      {Script("dot 1 99999999999999999999999"),
       "line 2, column 7: a coordinate must be -2147483648..2147483647, not "
       "\"99999999999999999999999\"",
       7},
      {Script("dot 1 2 pencolour=#000000"), "line 2, column 9: unknown setting \"pencolour\"", 9},
      {Script("ellipse 1 2 3 4 arrows=64"), "line 2, column 17: ellipse does not use \"arrows\"",
       17},
      {Script("floodfill 1 2 penwidth=3"), "line 2, column 15: floodfill does not use \"penwidth\"",
       15},
      {Script("dot 1 2 penwidth=0"), "line 2, column 18: \"penwidth\" must be 1..32, not \"0\"",
       18},
      {Script("dot 1 2 penwidth=33"), "line 2, column 18: \"penwidth\" must be 1..32, not \"33\"",
       18},
      {Script("dot 1 2 penlevel=4"), "line 2, column 18: \"penlevel\" must be 0..3, not \"4\"", 18},
      {Script("line 1 2 3 4 penstyle=20"),
       "line 2, column 23: \"penstyle\" must be 0..19, not \"20\"", 23},
      {Script("floodfill 1 2 fillsize=2"),
       "line 2, column 24: \"fillsize\" must be 0..1, not \"2\"", 24},
      {Script("dot 1 2 penwidth=2 penwidth=3"),
       "line 2, column 20: the setting \"penwidth\" is given twice", 20},
      {Script("dot 1 2 pen=red"),
       "line 2, column 13: a colour is #RRGGBB in hexadecimal, not \"red\"", 13},
      {Script("dot 1 2 pen=#12345"),
       "line 2, column 13: a colour is #RRGGBB in hexadecimal, not \"#12345\"", 13},
      {Script("dot 1 2 pen="), "line 2, column 13: the setting \"pen\" has no value", 13},
      {Script("dot 1 2 =3"), "line 2, column 9: a setting without a name", 9},
      {Script("dot 1 2 clip=1,2,3"),
       "line 2, column 14: a rectangle is 4 numbers joined by commas, not \"1,2,3\"", 14},
      {Script("dot 1 2 clip=1,2,3,4,5"),
       "line 2, column 14: a rectangle is 4 numbers joined by commas, not \"1,2,3,4,5\"", 14},
      {Script("dot 1 2 clip=1,,3,4"), "line 2, column 16: not a number: \"\"", 16},
      {Script("polygon"), "line 2, column 1: polygon needs its points, as X,Y", 1},
      {Script("polygon 1,2 3"),
       "line 2, column 13: a point is 2 numbers joined by commas, not \"3\"", 13},
      {Script("picture 0 0 9 9 file=\"a.bmp\""),
       "line 2, column 1: a picture file needs its \"sha256\"", 1},
      {Script("picture 0 0 9 9 file=a.bmp sha256=" + sha),
       "line 2, column 22: \"file\" takes the file's name in quotes", 22},
      {Script("picture 0 0 9 9 file=\"\" sha256=" + sha),
       "line 2, column 22: \"file\" names no file", 22},
      {Script("picture 0 0 9 9 file=\"a.bmp\" sha256=abc"),
       "line 2, column 37: \"sha256\" is 64 hexadecimal digits, not \"abc\"", 37},
      {Script("picture 0 0 9 9 sha256=" + sha),
       "line 2, column 1: \"sha256\" without the picture's \"file\"", 1},
      {Script("picture 0 0 9 9"),
       "line 2, column 1: a picture without a \"file\" needs its \"src\"", 1},
      {Script("picture 0 0 9 9 src=0,0,5000,10"),
       "line 2, column 1: the \"src\" of a picture without a file must reach 1..4096 pixels right "
       "and down",
       1},
      {Script("picture 0 0 9 9 file=\"a.bmp"),
       "line 2, column 22: a string without its closing quote", 22},
      {Script("picture 0 0 9 9 file=\"a\\q\""), "line 2, column 24: an unknown escape \\q", 24},
      {Script("picture 0 0 9 9 file=\"a\\x0\""),
       "line 2, column 24: \\x takes two hexadecimal digits", 24},
      {Script("picture 0 0 9 9 file=\"a\\x00\""), "line 2, column 24: a string cannot hold byte 0",
       24},
      {Script("picture 0 0 9 9 file=\"a\"b"),
       "line 2, column 25: a space must follow the closing quote", 25},
      {Script("dot 1 \"2\""), "line 2, column 7: a quote outside a setting's value", 7},
      {Script("dot 1 2 penwidth=\"3\""), "line 2, column 18: \"penwidth\" takes no quoted value",
       18},
      {Script("dot 1 2 raises=oops"),
       "line 2, column 16: \"raises\" takes the error's message in quotes", 16},
      {Script("dot 1\x01 2"), "line 2, column 6: a control character (byte 0x01)", 6},
      {Script(std::string("dot 1 2\0", 8)), "line 2, column 8: a control character (byte 0x00)", 8},
      {Script("dot 1 2 file=\"x\""), "line 2, column 9: dot does not use \"file\"", 9},
  };
  for (const Case& c : cases) {
    // Only EScriptError is caught, so an exception of another type fails the test instead of
    // counting as a refusal.
    try {
      script::ReadScript(c.text);
      ADD_FAILURE() << "read without an error: " << c.text;
    } catch (const script::EScriptError& e) {
      EXPECT_EQ(e.Message, c.message) << c.text;
      EXPECT_EQ(e.Column, c.column) << c.text;
    }
  }
}

TEST(ScriptReader, RefusesAPolygonOfMoreThanAThousandPointsAndAnOversizedScript) {
  std::string many = "polygon";
  // One point more than the limit, with all points equal, so that nothing but their number can be
  // the reason.
  for (int i = 0; i < 1001; ++i) many += " 1,2";
  EXPECT_THROW(script::ReadScript(Script(many)), script::EScriptError);
  // The text is a single long comment. Were its content looked at first, the error would be the
  // missing version line; the expected message shows that the size is checked before.
  std::string huge(script::MaxScriptBytes + 1, '#');
  try {
    script::ReadScript(huge);
    ADD_FAILURE();
  } catch (const script::EScriptError& e) {
    EXPECT_EQ(e.Message, "line 1: the script is larger than 64 MiB");
  }
}

}  // namespace

namespace {

// --- How errors show the script -------------------------------------------------------

// Bytes a terminal would act on are shown escaped; text stays as it is.
TEST(ScriptErrors, ShowControlBytesEscaped) {
  // Well-formed UTF-8 passes unchanged. The last case is escaped byte by byte because it holds an
  // overlong form, a surrogate and a code point above U+10FFFF. Backslashes are not doubled, so
  // the shown text can't be turned back into the original bytes. Some literals are split because a
  // hexadecimal escape would otherwise take in the digits that follow it.
  const struct {
    std::string text, shown;
  } cases[] = {
      {"plain text, \"quoted\" \\x", "plain text, \"quoted\" \\x"},
      {"\x1B[2J\x07\x7F\t\n", "\\x1b[2J\\x07\\x7f\\x09\\x0a"},
      {"csi \x9B"
       "31m",
       "csi \\x9b31m"},  // a raw C1 byte
      {"csi \xC2\x9B"
       "31m",
       "csi \\xc2\\x9b31m"},  // C1 in UTF-8
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xC3", "\\xc3"},  // cut short
      {"\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80", "\\xc0\\xaf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(script::Printable(c.text), c.shown) << c.shown;

  // In a message, whatever the script's word holds.
  try {
    script::ReadScript(Script("dot\x1B]0;title\x07 1 2\n"));
    ADD_FAILURE();
  } catch (const script::EScriptError& e) {
    EXPECT_EQ(e.Message, "line 2, column 4: a control character (byte 0x1B)");
    // The column counts the script's own bytes, the caret the shown ones. The excerpt is indented
    // by two, and "dot" takes three more, so five spaces stand before the caret.
    EXPECT_EQ(e.Excerpt, "  dot\\x1b]0;title\\x07 1 2\n     ^\n");
  }
  try {
    // Two words are bad here, and the expected error is for the first, the call's name.
    script::ReadScript(Script("d\xC2\x9Bt 1 2 pen=#\x9B\n"));
    ADD_FAILURE();
  } catch (const script::EScriptError& e) {
    EXPECT_EQ(e.Message, "line 2, column 1: unknown call \"d\\xc2\\x9bt\"");
  }
}

// The line of the fault, cut to a window around its column; the caret
// stands under the column whatever came before it.
TEST(ScriptErrors, ShowAWindowOfALongLineWithTheCaretUnderTheColumn) {
  // Returns the shown text from the caret onwards. The caret line is spaces, the caret and a
  // newline, so size - 2 is the caret's place. That place is used as a byte index into the text,
  // which holds only while every shown character before it is one byte; the UTF-8 case below
  // compares whole strings instead.
  const auto caretUnder = [](const std::string& excerpt) {
    const size_t end = excerpt.find('\n');
    const std::string shown = excerpt.substr(0, end), caret = excerpt.substr(end + 1);
    EXPECT_EQ(caret.back(), '\n');
    EXPECT_EQ(caret.find_first_not_of(' '), caret.size() - 2) << caret;
    return shown.substr(caret.size() - 2);
  };
  const std::string far = std::string(200000, ' ') + "bad word";
  const std::string shown = script::ShowScriptLine(far, 200001);
  EXPECT_EQ(caretUnder(shown), "bad word");
  EXPECT_EQ(shown.substr(0, 5), "  ...");
  // The bound is the indent of 2, the leading dots and a window of 100. The text ends with the
  // line, so no dots follow it.
  EXPECT_LE(shown.find('\n'), 2u + 3 + 100);

  const std::string wide = "dot 1 2 " + std::string(300, 'x') + " end";
  EXPECT_EQ(caretUnder(script::ShowScriptLine(wide, 1)).substr(0, 12), "dot 1 2 xxxx");
  // The window takes indexes 2 to 101, the dots 102 to 104 and the newline 105. The seven
  // characters from 99 are thus the last three of the window, the dots and the line end.
  EXPECT_EQ(script::ShowScriptLine(wide, 1).substr(99, 7), "xxx...\n");
  // The line has 312 bytes, so size - 2 is column 310, where "end" begins.
  EXPECT_EQ(caretUnder(script::ShowScriptLine(wide, int(wide.size()) - 2)), "end");
  // Column 313 is one past the last byte, the place of an error at the end of a line; the caret
  // stands there with no text above it.
  EXPECT_EQ(caretUnder(script::ShowScriptLine(wide, int(wide.size()) + 1)), "");

  // Escaped bytes, tabs and UTF-8 before the column.
  EXPECT_EQ(script::ShowScriptLine("\x1B\tcaf\xC3\xA9 here", 9),
            "  \\x1b caf\xC3\xA9 here\n"
            "            ^\n");
  // No column: the start of the line, no caret.
  EXPECT_EQ(script::ShowScriptLine(wide, 0).find('^'), std::string::npos);
  // The indent is kept without a caret, so the text starts in the same place as in the other
  // excerpts.
  EXPECT_EQ(script::ShowScriptLine(wide, 0).substr(0, 9), "  dot 1 2");
}

}  // namespace
