// Writing a script: one call a line, its coordinates, then the settings it
// reads that differ from their defaults.
#include <cstdio>

#include "script/ScriptInternal.h"

namespace script {

namespace {

struct CallName {
  TCallKind Kind;
  const char* Word;
  int Coordinates;
};
// Read in both directions, by NameOf from kind to word and by CallKindOf from word to kind, so
// each word must be unique. Polygon has 0 coordinates because its points are held in Points, not
// Args.
constexpr CallName kCalls[] = {
    {TCallKind::Clear, "clear", 0},
    {TCallKind::Dot, "dot", 2},
    {TCallKind::Line, "line", 4},
    {TCallKind::Ellipse, "ellipse", 4},
    {TCallKind::Arc, "arc", 8},
    {TCallKind::Rectangle, "rectangle", 4},
    {TCallKind::FloodFill, "floodfill", 2},
    {TCallKind::Polygon, "polygon", 0},
    {TCallKind::Picture, "picture", 4},
};

const CallName& NameOf(TCallKind kind) {
  for (const CallName& c : kCalls)
    if (c.Kind == kind) return c;
  // Reached only for a value outside the enumeration; it keeps the returned reference bound to a
  // table entry.
  return kCalls[0];
}

std::string Colour(uint32_t rgb) {
  // Room for "#", six digits and the closing zero; the mask below keeps the number from needing
  // more digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", unsigned(rgb & 0xFFFFFF));
  return text;
}

std::string Numbers(std::initializer_list<int32_t> values) {
  std::string out;
  for (int32_t v : values) out += (out.empty() ? "" : ",") + std::to_string(v);
  return out;
}

std::string RectText(const TRect& r) { return Numbers({r.Left, r.Top, r.Right, r.Bottom}); }

// Quoted, with \" \\ \n \t and \xHH for the other control bytes.
std::string Quoted(std::string_view s) {
  std::string out = "\"";
  // Unsigned, so that bytes from 0x80 up do not compare as less than 0x20; they are copied
  // unchanged.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(c));
      out += hex;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

}  // namespace

std::string_view CallWord(TCallKind kind) { return NameOf(kind).Word; }
int CoordinateCount(TCallKind kind) { return NameOf(kind).Coordinates; }

std::optional<TCallKind> CallKindOf(std::string_view word) {
  for (const CallName& c : kCalls)
    if (word == c.Word) return c.Kind;
  return std::nullopt;
}

std::string WriteCall(const TCall& call) {
  std::string out(CallWord(call.Kind));
  for (int i = 0; i < CoordinateCount(call.Kind); ++i)
    out += " " + std::to_string(call.Args[size_t(i)]);
  // Each point is one token, so (20, 5) and (30, 8) give " 20,5 30,8".
  for (const TPoint& p : call.Points) out += " " + Numbers({p.X, p.Y});

  uint16_t reads = SettingsRead(call.Kind);
  // The brush of a line or an arc fills only its arrow heads.
  const bool heads = (call.Settings.Arrows & (ArrowBegin | ArrowEnd)) != 0;
  // Only the two head bits count: with Arrows = 0x05 the size and shape bits are set but no head
  // is drawn, so the brush keys are left out.
  if ((call.Kind == TCallKind::Line || call.Kind == TCallKind::Arc) && !heads) reads &= ~kBrushAll;
  const TSettings& s = call.Settings;
  // A default-built TSettings supplies the values to compare with, so a default changed in the
  // struct also changes what is left out here.
  const TSettings d;
  // The value argument is built even when nothing is written, which is why the clip and src lines
  // below test their optional before reading it.
  const auto put = [&](uint16_t bit, bool differs, const char* key, const std::string& value) {
    if ((reads & bit) && differs) out += std::string(" ") + key + "=" + value;
  };
  put(kPen, (s.Pen & 0xFFFFFC) != d.Pen, "pen", Colour(s.Pen & 0xFFFFFC));
  put(kPenLevel, s.PenLevel != d.PenLevel, "penlevel", std::to_string(s.PenLevel));
  put(kPenWidth, s.PenWidth != d.PenWidth, "penwidth", std::to_string(s.PenWidth));
  put(kPenStyle, s.PenStyle != d.PenStyle, "penstyle", std::to_string(s.PenStyle));
  put(kArrows, s.Arrows != d.Arrows, "arrows", std::to_string(s.Arrows));
  // Masked in the comparison as well, so a brush of 0xFFFFFF set in code counts as the default
  // 0xFFFFFC and is not written.
  put(kBrush, (s.Brush & 0xFFFFFC) != d.Brush, "brush", Colour(s.Brush & 0xFFFFFC));
  put(kBrushLevel, s.BrushLevel != d.BrushLevel, "brushlevel", std::to_string(s.BrushLevel));
  put(kBrushOn, s.BrushOn != d.BrushOn, "brushon", s.BrushOn ? "1" : "0");
  put(kFillStyle, s.FillStyle != d.FillStyle, "fillstyle", std::to_string(s.FillStyle));
  put(kFillSize, s.FillSize != d.FillSize, "fillsize", std::to_string(s.FillSize));
  put(kRadius, s.Radius != d.Radius, "radius", std::to_string(s.Radius));
  put(kStretch, s.Stretch != d.Stretch, "stretch", std::to_string(s.Stretch));
  put(kClip, s.Clip.has_value(), "clip", s.Clip ? RectText(*s.Clip) : "");
  put(kFile, !call.File.empty(), "file", Quoted(call.File));
  put(kSha, !call.Sha256.empty(), "sha256", call.Sha256);
  put(kSrc, call.Src.has_value(), "src", call.Src ? RectText(*call.Src) : "");
  // Not subject to `reads`, since a call of any kind can raise. Presence is tested, not content,
  // so an empty message still gives raises="".
  if (call.Raises) out += " raises=" + Quoted(*call.Raises);
  return out;
}

std::string WriteScript(const TScript& script) {
  std::string out(VersionLine);
  out += "\n";
  for (const TCall& call : script.Calls) out += WriteCall(call) + "\n";
  return out;
}

}  // namespace script
