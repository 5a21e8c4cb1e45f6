// Reading a script: lines, tokens, calls and their settings. Every fault is
// reported with its line and the column of the token at fault.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include "script/ScriptInternal.h"

namespace script {

namespace {

// One token of a line: a bare word, or key=value (the value of key="..."
// decoded).
struct Token {
  std::string Key;    // empty for a bare word
  std::string Value;  // the word itself, or the value
  bool Quoted = false;
  int Column = 0;       // where the token begins
  // For a bare word this equals Column; for a quoted value it is the column of the opening quote.
  // While ReadToken is at work, 0 means that no "=" has been met yet.
  int ValueColumn = 0;  // where its value begins
};

// What a message shows of a token: at most 40 bytes of it, in quotes (the
// error makes it Printable).
std::string Shown(std::string_view s) {
  // The cut counts bytes, so it can split a UTF-8 character; Printable then shows the leftover
  // bytes as \xhh.
  return "\"" + std::string(s.substr(0, 40)) + (s.size() > 40 ? "...\"" : "\"");
}

// Splits one line into tokens in a single pass. FPos only moves forward, so Tokens gives the
// line's tokens once. Columns count bytes from 1, and CallReader borrows this object to report
// faults in values against the same line.
class LineReader {
 public:
  LineReader(std::string_view text, int line) : FText(text), FLine(line) {}

  // Adds the excerpt of the line here, where the text is at hand. ForEachCall fills in an excerpt
  // only for errors that come without one.
  [[noreturn]] void Fail(int column, const std::string& what) const {
    EScriptError e(FLine, column, what);
    e.Locate(column, ShowScriptLine(FText, column));
    throw e;
  }

  std::vector<Token> Tokens() {
    std::vector<Token> tokens;
    for (;;) {
      while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\t')) ++FPos;
      // "#" opens a comment only where a token would begin. Inside a token it is an ordinary byte,
      // which is what lets pen=#FF0000 through.
      if (FPos >= FText.size() || FText[FPos] == '#') break;  // a comment runs to the line end
      tokens.push_back(ReadToken());
    }
    return tokens;
  }

 private:
  int Column() const { return int(FPos) + 1; }

  // Bytes from 0x80 up pass, so UTF-8 text is accepted. A raw tab ends a bare word before it gets
  // here, but inside quotes it is refused and has to be written \t.
  void CheckByte(unsigned char c) const {
    if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", unsigned(c));
      Fail(Column(), std::string("a control character (byte ") + hex + ")");
    }
  }

  // Reads up to the next space or tab. The text gathers in `word`, which becomes the key at the
  // first "=" and then starts again for the value.
  Token ReadToken() {
    Token t;
    t.Column = Column();
    std::string word;
    while (FPos < FText.size() && FText[FPos] != ' ' && FText[FPos] != '\t') {
      const char c = FText[FPos];
      CheckByte(static_cast<unsigned char>(c));
      // Only the first "=" splits the token: a=b=c has the key a and the value b=c.
      if (c == '=' && t.Key.empty() && t.ValueColumn == 0) {
        if (word.empty()) Fail(t.Column, "a setting without a name");
        t.Key = word;
        word.clear();
        ++FPos;
        t.ValueColumn = Column();
        // A quote counts only directly after the "=". The quoted value may hold spaces and "#", so
        // ReadString takes over and the token ends at its closing quote.
        if (FPos < FText.size() && FText[FPos] == '"') {
          t.Value = ReadString();
          t.Quoted = true;
          if (FPos < FText.size() && FText[FPos] != ' ' && FText[FPos] != '\t')
            Fail(Column(), "a space must follow the closing quote");
          return t;
        }
        continue;
      }
      if (c == '"') Fail(Column(), "a quote outside a setting's value");
      word += c;
      ++FPos;
    }
    // Only an unquoted value gets this far, so pen= is refused here while file="" passes as an
    // empty value and is left to ReadSetting.
    if (t.ValueColumn != 0 && word.empty())
      Fail(t.ValueColumn, "the setting " + Shown(t.Key) + " has no value");
    t.Value = word;
    if (t.ValueColumn == 0) t.ValueColumn = t.Column;
    return t;
  }

  // A quoted string: \" \\ \n \t and \xHH are the escapes.
  std::string ReadString() {
    // Kept so that a missing closing quote is reported where the string opens, not at the end of
    // the line.
    const int start = Column();
    ++FPos;
    std::string out;
    for (;;) {
      if (FPos >= FText.size()) Fail(start, "a string without its closing quote");
      const unsigned char c = static_cast<unsigned char>(FText[FPos]);
      if (c == '"') {
        ++FPos;
        return out;
      }
      CheckByte(c);
      if (c != '\\') {
        out += char(c);
        ++FPos;
        continue;
      }
      // The column of the backslash: every fault of this escape points there, though FPos has
      // moved past it by then.
      const int at = Column();
      if (FPos + 1 >= FText.size()) Fail(at, "a string without its closing quote");
      const char e = FText[FPos + 1];
      FPos += 2;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'x': {
          // Exactly two digits are taken, so \x414 is byte 0x41 (4 * 16 + 1 = 65, "A") followed by
          // a plain "4".
          int v = 0;
          for (int i = 0; i < 2; ++i) {
            const int d = FPos < FText.size() ? HexDigit(FText[FPos]) : -1;
            if (d < 0) Fail(at, "\\x takes two hexadecimal digits");
            v = v * 16 + d;
            ++FPos;
          }
          if (v == 0) Fail(at, "a string cannot hold byte 0");
          out += char(v);
          break;
        }
        default: Fail(at, std::string("an unknown escape \\") + std::string(1, e));
      }
    }
  }

  // A view into the script's text, not a copy; that text must outlive the reader.
  std::string_view FText;
  int FLine;
  size_t FPos = 0;
};

// --- Values -------------------------------------------------------------------

class CallReader {
 public:
  CallReader(const LineReader& line) : FLine(line) {}

  // Parses the whole of `s` as a decimal number and checks it against lo..hi, both included.
  // `column` is where `s` begins, for the message.
  int64_t Integer(std::string_view s, int column, int64_t lo, int64_t hi,
                  const std::string& what) const {
    int64_t v = 0;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // std::from_chars takes a minus sign but no plus sign, so a leading "+" is stepped over first.
    // A "+" alone then leaves nothing to parse and is not a number.
    if (first != last && *first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, v);
    // Overflow is let through this test on purpose: digits too many for 64 bits are still a
    // number, and the next test reports them as out of range. "12x" stops before the end and fails
    // here.
    if (s.empty() || first == last || end != last ||
        (ec != std::errc() && ec != std::errc::result_out_of_range))
      FLine.Fail(column, "not a number: " + Shown(s));
    // On overflow from_chars leaves v at 0, which could lie within lo..hi, so the error code has
    // to be tested as well as the value.
    if (ec == std::errc::result_out_of_range || v < lo || v > hi)
      FLine.Fail(column, what + " must be " + std::to_string(lo) + ".." + std::to_string(hi) +
                             ", not " + Shown(s));
    return v;
  }

  int32_t Coordinate(std::string_view s, int column) const {
    return int32_t(Integer(s, column, std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<int32_t>::max(), "a coordinate"));
  }

  // "a,b,c": exactly `count` coordinates joined by commas.
  std::vector<int32_t> Coordinates(std::string_view s, int column, size_t count,
                                   const char* what) const {
    std::vector<std::pair<std::string_view, int>> parts;
    size_t start = 0;
    for (;;) {
      const size_t comma = s.find(',', start);
      // Each part keeps its own column, so a bad number is pointed at exactly: in "10,20" at
      // column 9 the second part starts at offset 3, column 12. An empty part, as in "1,,2", is
      // kept and later fails as not a number.
      parts.push_back(
          {s.substr(start, comma == s.npos ? s.npos : comma - start), column + int(start)});
      if (comma == s.npos) break;
      start = comma + 1;
    }
    // The count is tested before any part is parsed, so a wrong count is reported ahead of a bad
    // number.
    if (parts.size() != count)
      FLine.Fail(column, std::string(what) + " is " + std::to_string(count) +
                             " numbers joined by commas, not " + Shown(s));
    std::vector<int32_t> out;
    for (const auto& [part, at] : parts) out.push_back(Coordinate(part, at));
    return out;
  }

  // Red ends up in the high byte and blue in the low one. The mask at the end clears blue's two
  // low bits: #123457 gives 0x123454.
  uint32_t Colour(std::string_view s, int column) const {
    uint32_t v = 0;
    bool ok = s.size() == 7 && s[0] == '#';
    for (size_t i = 1; ok && i < s.size(); ++i) {
      const int d = HexDigit(s[i]);
      ok = d >= 0;
      v = v * 16 + uint32_t(d < 0 ? 0 : d);
    }
    if (!ok) FLine.Fail(column, "a colour is #RRGGBB in hexadecimal, not " + Shown(s));
    return v & 0xFFFFFC;  // the level takes the two low bits
  }

 private:
  const LineReader& FLine;
};

// Ties a setting's name to its bit in the masks of SettingsRead and ReadSetting. Those masks need
// one separate bit for each setting, and the sixteen names below take up all of a uint16_t.
struct SettingName {
  const char* Name;
  uint16_t Bit;
};
// "raises" is absent because ReadCall handles it itself, for every kind of call. A new name here
// also needs a place in SettingsRead and a case in ReadSetting's switch.
constexpr SettingName kSettingNames[] = {
    {"pen", kPen},
    {"penlevel", kPenLevel},
    {"penwidth", kPenWidth},
    {"penstyle", kPenStyle},
    {"arrows", kArrows},
    {"brush", kBrush},
    {"brushlevel", kBrushLevel},
    {"brushon", kBrushOn},
    {"fillstyle", kFillStyle},
    {"fillsize", kFillSize},
    {"radius", kRadius},
    {"stretch", kStretch},
    {"clip", kClip},
    {"file", kFile},
    {"sha256", kSha},
    {"src", kSrc},
};

}  // namespace

// The mask of settings a call of this kind accepts. ReadSetting refuses the others, so a setting
// without effect is an error rather than silently ignored.
uint16_t SettingsRead(TCallKind kind) {
  switch (kind) {
    case TCallKind::Clear: return 0;
    case TCallKind::Dot: return kPenAll | kClip;
    case TCallKind::Line:
    case TCallKind::Arc: return kPenAll | kPenStyle | kArrows | kBrushAll | kClip;
    case TCallKind::Ellipse: return kPenAll | kPenStyle | kBrushAll | kClip;
    case TCallKind::Rectangle: return kPenAll | kBrushAll | kRadius | kClip;
    case TCallKind::FloodFill: return kBrush | kBrushLevel | kFillStyle | kFillSize | kClip;
    case TCallKind::Polygon: return kPenAll | kBrushAll | kClip;
    case TCallKind::Picture: return kStretch | kFile | kSha | kSrc;
  }
  return 0;
}

namespace {

// The coordinates: every bare word after the call.
void ReadCoordinates(const LineReader& line, const CallReader& read, const Token& head,
                     const std::vector<const Token*>& bare, TCall& call) {
  const std::string word(CallWord(call.Kind));
  if (call.Kind == TCallKind::Polygon) {
    // A polygon's points are one word each, "X,Y", while the other calls take one number per word.
    if (bare.empty()) line.Fail(head.Column, "polygon needs its points, as X,Y");
    if (bare.size() > MaxPolygonPoints)
      line.Fail(bare[MaxPolygonPoints]->Column,
                "a polygon has at most " + std::to_string(MaxPolygonPoints) + " points");
    for (const Token* t : bare) {
      const std::vector<int32_t> p = read.Coordinates(t->Value, t->Column, 2, "a point");
      call.Points.push_back(Point(p[0], p[1]));
    }
    return;
  }
  const size_t want = size_t(CoordinateCount(call.Kind));
  if (bare.size() != want) {
    // With too many coordinates the first surplus one is pointed at; with too few there is no such
    // token, so the call itself is.
    const int column = bare.size() > want ? bare[want]->Column : head.Column;
    line.Fail(column, word + " takes " + std::to_string(want) + " coordinates, not " +
                          std::to_string(bare.size()));
  }
  for (size_t i = 0; i < want; ++i) call.Args[i] = read.Coordinate(bare[i]->Value, bare[i]->Column);
}

// One name=value: known, read by this call, given once, in its range.
void ReadSetting(const LineReader& line, const CallReader& read, const Token& t, uint16_t& seen,
                 TCall& call) {
  const std::string word(CallWord(call.Kind));
  TSettings& s = call.Settings;
  uint16_t bit = 0;
  for (const auto& n : kSettingNames)
    if (t.Key == n.Name) bit = n.Bit;
  if (bit == 0) line.Fail(t.Column, "unknown setting " + Shown(t.Key));
  // `bit` is known to be nonzero here, so the mask tests for use and for repetition mean
  // something; a zero bit would pass the repetition test every time.
  if (!(SettingsRead(call.Kind) & bit)) line.Fail(t.Column, word + " does not use " + Shown(t.Key));
  if (seen & bit) line.Fail(t.Column, "the setting " + Shown(t.Key) + " is given twice");
  seen |= bit;
  if (t.Quoted && bit != kFile) line.Fail(t.ValueColumn, Shown(t.Key) + " takes no quoted value");
  const std::string_view v = t.Value;
  const int c = t.ValueColumn;
  // The cast to uint8_t loses nothing, because each range passed below lies within 0..255.
  const auto small = [&](int64_t lo, int64_t hi) {
    return uint8_t(read.Integer(v, c, lo, hi, Shown(t.Key)));
  };
  switch (bit) {
    case kPen: s.Pen = read.Colour(v, c); break;
    case kPenLevel: s.PenLevel = small(0, 3); break;
    case kPenWidth: s.PenWidth = small(1, 32); break;
    case kPenStyle: s.PenStyle = small(0, 19); break;
    case kArrows: s.Arrows = small(0, 255); break;
    case kBrush: s.Brush = read.Colour(v, c); break;
    case kBrushLevel: s.BrushLevel = small(0, 3); break;
    case kBrushOn: s.BrushOn = small(0, 1) != 0; break;
    case kFillStyle: s.FillStyle = small(0, 255); break;
    case kFillSize: s.FillSize = small(0, 1); break;
    case kRadius: s.Radius = small(0, 255); break;
    case kStretch: s.Stretch = small(0, 1); break;
    case kClip:
    case kSrc: {
      const std::vector<int32_t> r = read.Coordinates(v, c, 4, "a rectangle");
      (bit == kClip ? s.Clip : call.Src) = Rect(r[0], r[1], r[2], r[3]);
      break;
    }
    case kFile:
      if (!t.Quoted) line.Fail(c, "\"file\" takes the file's name in quotes");
      if (v.empty()) line.Fail(c, "\"file\" names no file");
      call.File = t.Value;
      break;
    case kSha: {
      bool ok = v.size() == 64;
      for (char ch : v) ok = ok && HexDigit(ch) >= 0;
      if (!ok) line.Fail(c, "\"sha256\" is 64 hexadecimal digits, not " + Shown(v));
      // Letters are folded to lowercase so the digest is held in one form. Appending is enough:
      // ReadCall starts from a fresh call, and a second sha256 has already been refused.
      for (char ch : v) call.Sha256 += char(ch >= 'A' && ch <= 'F' ? ch - 'A' + 'a' : ch);
      break;
    }
  }
}

// A picture names its file with the file's checksum, or comes from no file.
void CheckPicture(const LineReader& line, const Token& head, const TCall& call) {
  // These faults concern settings that are absent or do not go together, so they point at the
  // call's word.
  if (!call.File.empty() && call.Sha256.empty())
    line.Fail(head.Column, "a picture file needs its \"sha256\"");
  if (call.File.empty() && !call.Sha256.empty())
    line.Fail(head.Column, "\"sha256\" without the picture's \"file\"");
  if (call.File.empty()) {
    // A picture that came from no file: black, as large as src reaches.
    if (!call.Src) line.Fail(head.Column, "a picture without a \"file\" needs its \"src\"");
    // Only the right and bottom edges are bounded, as they give the size: src=10,10,64,32 reaches
    // 64 right and 32 down.
    if (call.Src->Right < 1 || call.Src->Right > MaxBlankPictureSide || call.Src->Bottom < 1 ||
        call.Src->Bottom > MaxBlankPictureSide)
      line.Fail(head.Column, "the \"src\" of a picture without a file must reach 1.." +
                                 std::to_string(MaxBlankPictureSide) + " pixels right and down");
  }
}

// Makes one call from a line's tokens, of which there must be at least one; Next skips empty
// lines. Bare words are read first and settings after, so the two may be mixed on the line, and a
// fault in the coordinates is reported before one in a setting.
TCall ReadCall(const LineReader& line, const std::vector<Token>& tokens) {
  const CallReader read(line);
  const Token& head = tokens.front();
  if (!head.Key.empty()) line.Fail(head.Column, "a line begins with its call, not with a setting");
  TCall call;
  const std::optional<TCallKind> kind = CallKindOf(head.Value);
  if (!kind) line.Fail(head.Column, "unknown call " + Shown(head.Value));
  call.Kind = *kind;

  // Pointers into `tokens`, which stays unchanged for the whole call.
  std::vector<const Token*> bare;
  for (size_t i = 1; i < tokens.size(); ++i)
    if (tokens[i].Key.empty()) bare.push_back(&tokens[i]);
  ReadCoordinates(line, read, head, bare, call);

  uint16_t seen = 0;
  bool seenRaises = false;
  for (size_t i = 1; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.Key.empty()) continue;
    if (t.Key != "raises") {
      ReadSetting(line, read, t, seen, call);
      continue;
    }
    if (seenRaises) line.Fail(t.Column, "the setting \"raises\" is given twice");
    seenRaises = true;
    if (!t.Quoted) line.Fail(t.ValueColumn, "\"raises\" takes the error's message in quotes");
    call.Raises = t.Value;
  }
  // Left until all settings are read, since file, sha256 and src may come in any order.
  if (call.Kind == TCallKind::Picture) CheckPicture(line, head, call);
  return call;
}

}  // namespace

// Keeps a view of the text, which must outlive the stream. The size error has column 0, which
// leaves the column out of the message.
TCallStream::TCallStream(std::string_view text) : FText(text) {
  if (FText.size() > MaxScriptBytes)
    throw EScriptError(
        1, 0, "the script is larger than " + std::to_string(MaxScriptBytes >> 20) + " MiB");
  // Removed before any line is cut, so the columns of the first line do not count it.
  if (FText.substr(0, 3) == "\xEF\xBB\xBF") FText.remove_prefix(3);  // a byte-order mark
}

// Gives the next call, or false at the end of the text. Lines without tokens are skipped but still
// counted, so line numbers match the file.
bool TCallStream::Next(TCall& call) {
  while (FStart < FText.size()) {
    ++FNumber;
    size_t end = FText.find('\n', FStart);
    if (end == std::string_view::npos) end = FText.size();
    std::string_view content = FText.substr(FStart, end - FStart);
    // After a last line without a newline this is one past the text's size, which ends the loop.
    FStart = end + 1;
    // Accepts CRLF line ends. Just one "\r" is dropped; another one within a token is refused as a
    // control character.
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    // Kept for Content(), from which ForEachCall shows the line of a call that failed.
    FContent = content;
    LineReader line(content, FNumber);
    const std::vector<Token> tokens = line.Tokens();
    if (tokens.empty()) continue;
    // The first line with tokens must be the version line; blank lines and comments may come
    // before it.
    if (!FVersioned) {
      const Token& head = tokens.front();
      if (head.Key.empty() && head.Value == "corvex-script" && tokens.size() == 2 &&
          tokens[1].Key.empty()) {
        if (tokens[1].Value != "1")
          line.Fail(tokens[1].Column, "unsupported script version " + Shown(tokens[1].Value) +
                                          "; this reader knows 1");
        FVersioned = true;
        continue;
      }
      line.Fail(head.Column, "the script does not begin with \"corvex-script 1\"");
    }
    call = ReadCall(line, tokens);
    call.Line = FNumber;
    return true;
  }
  // Reached without a version line when the text is empty or holds only blanks and comments.
  // FNumber is 0 for an empty text, hence the lower bound of 1.
  if (!FVersioned)
    throw EScriptError(std::max(FNumber, 1), 0,
                       "the script does not begin with \"corvex-script 1\"");
  return false;
}

TScript ReadScript(std::string_view text) {
  TScript script;
  TCallStream lines(text);
  for (TCall call; lines.Next(call);) script.Calls.push_back(std::move(call));
  return script;
}

// Parses every call and keeps only their number, so a fault anywhere in the text raises before a
// caller can replay anything. The stream must read FText, as `text` has been moved from.
TCheckedScript::TCheckedScript(std::string text) : FText(std::move(text)) {
  TCallStream lines(FText);
  for (TCall call; lines.Next(call);) ++FCalls;
}

// Parses the text a second time, holding one call at a time instead of a list of them all. The
// constructor has already accepted this same text.
void TCheckedScript::ForEachCall(const std::function<void(const TCall&)>& each) const {
  TCallStream lines(FText);
  for (TCall call; lines.Next(call);) {
    try {
      each(call);
    } catch (EScriptError& e) {
      // A fault of the call's replay: at the call, shown with its line.
      if (e.Line == call.Line && e.Excerpt.empty()) {
        // Still the line of the failing call, because Next has not run since.
        const std::string_view content = lines.Content();
        // An error without a column is placed at the call's first word: with two leading spaces
        // the index found is 2, so column 3.
        const int column = e.Column >= 1 ? e.Column : int(content.find_first_not_of(" \t")) + 1;
        e.Locate(column, ShowScriptLine(content, column));
      }
      throw;
    }
  }
}

}  // namespace script
