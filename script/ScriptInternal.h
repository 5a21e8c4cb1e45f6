#pragma once
// What the reader, the writer and the replay of scripts share.
#include <optional>
#include <string_view>

#include "script/Script.h"

namespace script {

// The settings as bits, and which calls read them.
enum Setting : uint16_t {
  kPen = 1 << 0,
  kPenLevel = 1 << 1,
  kPenWidth = 1 << 2,
  kPenStyle = 1 << 3,
  kArrows = 1 << 4,
  kBrush = 1 << 5,
  kBrushLevel = 1 << 6,
  kBrushOn = 1 << 7,
  kFillStyle = 1 << 8,
  kFillSize = 1 << 9,
  kRadius = 1 << 10,
  kStretch = 1 << 11,
  kClip = 1 << 12,
  kFile = 1 << 13,
  kSha = 1 << 14,
  kSrc = 1 << 15,
};
inline constexpr uint16_t kPenAll = kPen | kPenLevel | kPenWidth;
inline constexpr uint16_t kBrushAll = kBrush | kBrushLevel | kBrushOn;

uint16_t SettingsRead(TCallKind kind);
std::optional<TCallKind> CallKindOf(std::string_view word);

// The calls of a script's text, read one at a time: the reader's one walk
// over the lines, for ReadScript and for TCheckedScript.
class TCallStream {
 public:
  explicit TCallStream(std::string_view text);
  // Reads the next call into `call`; false after the last one. Raises
  // EScriptError for a fault.
  bool Next(TCall& call);
  // The text of the line read last, without its line end.
  std::string_view Content() const { return FContent; }

 private:
  std::string_view FText, FContent;
  size_t FStart = 0;
  int FNumber = 0;  // of the line read last
  bool FVersioned = false;
};

// A picture that came from no file is black; its sides are bounded.
inline constexpr int32_t MaxBlankPictureSide = 4096;

inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace script
