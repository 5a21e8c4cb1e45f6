// How errors show a script's text: every byte that a terminal could take
// as a control (C0, DEL, C1 controls raw or in UTF-8, bytes that are no
// UTF-8) is shown escaped as \xhh, and a long line is shown as a window
// around the column at fault, with a caret under it.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "script/Script.h"

namespace script {

namespace {

// The length of the UTF-8 sequence of a printable character at s[i], or 0
// when the byte there is to be escaped.
size_t PrintableLength(std::string_view s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c >= 0x20 && c < 0x7F) return 1;
  const size_t n = c >= 0xC2 && c <= 0xDF   ? 2
                   : c >= 0xE0 && c <= 0xEF ? 3
                   : c >= 0xF0 && c <= 0xF4 ? 4
                                            : 0;
  if (n == 0 || i + n > s.size()) return 0;
  uint32_t cp = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    const unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (d & 0x3F);
  }
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;                // overlong, surrogate
  if (cp <= 0x9F) return 0;  // a C1 control
  return n;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string Escaped(unsigned char c) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(c));
  return hex;
}

// One character as shown: its text, how many columns it takes on the
// terminal, and how many bytes of the line it stands for.
struct Shown {
  std::string Text;
  size_t Width;
  size_t Bytes;
};

Shown ShownAt(std::string_view s, size_t i) {
  const size_t n = PrintableLength(s, i);
  if (n > 0) return {std::string(s.substr(i, n)), 1, n};
  // A tab separates words: one column, as the reader counts it.
  if (s[i] == '\t') return {" ", 1, 1};
  return {Escaped(static_cast<unsigned char>(s[i])), 4, 1};
}

}  // namespace

std::string EScriptError::Compose(int line, int column, const std::string& what) {
  return "line " + std::to_string(line) +
         (column >= 1 ? ", column " + std::to_string(column) : std::string()) + ": " +
         Printable(what);
}

std::string Printable(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t n = PrintableLength(text, i);
    if (n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      out += Escaped(static_cast<unsigned char>(text[i++]));
    }
  }
  return out;
}

std::string ShowScriptLine(std::string_view line, int column) {
  constexpr size_t kWidth = 100;         // characters shown of a long line
  constexpr size_t kBefore = 40;         // of them before the caret
  constexpr size_t kReach = 4 * kWidth;  // bytes looked at on each side: a character is at most 4
  const size_t at = column >= 1 ? std::min(size_t(column - 1), line.size()) : 0;
  // Only the bytes near the column are looked at, from a character's start.
  size_t first = at > kReach ? at - kReach : 0;
  for (int k = 0; k < 3 && first > 0 && first < at && IsContinuation(line[first]); ++k) ++first;
  const size_t last = std::min(line.size(), at + kReach);
  std::vector<Shown> chars;
  size_t caret = 0;  // the character the caret stands under
  for (size_t i = first; i < last; i += chars.back().Bytes) {
    if (i <= at) caret = chars.size();
    chars.push_back(ShownAt(line, i));
  }
  if (at >= last) caret = chars.size();  // just past the line's end
  // A window of kWidth characters, at most kBefore of them before the caret.
  const size_t begin = caret > kBefore ? caret - kBefore : 0;
  const size_t end = std::min(chars.size(), begin + kWidth);
  std::string shown = first > 0 || begin > 0 ? "..." : "";
  std::string under(shown.size(), ' ');
  for (size_t i = begin; i < end; ++i) {
    if (i < caret) under.append(chars[i].Width, ' ');
    shown += chars[i].Text;
  }
  if (end < chars.size() || last < line.size()) shown += "...";
  std::string out = "  " + shown + "\n";
  if (column >= 1) out += "  " + under + "^\n";
  return out;
}

}  // namespace script
