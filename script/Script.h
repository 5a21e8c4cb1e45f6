#pragma once
// Corvex session scripts: a plain-text record of drawing calls on a TCorvex,
// one call a line with the settings it ran under, that can be read, written
// and replayed onto a surface. The format is described in docs/script.md:
//
//   corvex-script 1
//   # a comment
//   line 20 20 300 200 pen=#FF0000 penwidth=5
//   floodfill 100 150 brush=#00FF00 fillstyle=7 clip=0,0,400,300
//
// Every line stands alone: a setting it leaves out has its default (the
// settings of a new TCorvex), so lines can be cut, reordered or written by
// hand. Pure C++: the script library needs no GUI toolkit; picture files are
// read through a loader that the caller passes in (toolkit/imageio has one).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "surface/Corvex.h"
#include "toolkit/graphics/Exceptions.h"
#include "toolkit/graphics/Types.h"

namespace script {

// The format version this library reads and writes.
inline constexpr int ScriptVersion = 1;
// The first line of every script.
inline constexpr std::string_view VersionLine = "corvex-script 1";

// The calls, each named in the script by its word: "clear", "dot", "line",
// "ellipse", "arc", "rectangle", "floodfill", "polygon", "picture".
enum class TCallKind : uint8_t {
  Clear,
  Dot,
  Line,
  Ellipse,
  Arc,
  Rectangle,
  FloodFill,
  Polygon,
  Picture
};

// The settings a call runs under. Colours are pixel words $00RRGGBB with
// their two low bits clear; the level is kept apart, as the exerciser sets
// it. A call reads only some of them (docs/script.md lists which).
struct TSettings {
  uint32_t Pen = 0x000000;
  uint8_t PenLevel = 0;
  uint8_t PenWidth = 1;
  uint8_t PenStyle = 0;
  uint8_t Arrows = 0;
  uint32_t Brush = 0xFFFFFC;
  uint8_t BrushLevel = 3;
  bool BrushOn = true;
  uint8_t FillStyle = 0;
  uint8_t FillSize = 0;  // 0 or 1
  uint8_t Radius = 0;
  uint8_t Stretch = 0;        // 0 "full source", 1 "full dest"
  std::optional<TRect> Clip;  // none: the whole surface
  friend bool operator==(const TSettings&, const TSettings&) = default;
};

// One call of a script.
struct TCall {
  TCallKind Kind = TCallKind::Clear;
  // The coordinates, as many as the call takes: dot 2, line, ellipse and
  // rectangle 4, arc 8, floodfill 2, picture 4 (the destination rectangle).
  std::array<int32_t, 8> Args{};
  std::vector<TPoint> Points;  // polygon
  TSettings Settings;
  // Picture: the file (empty: a black picture as large as Src reaches), its
  // SHA-256 in lower-case hex, and the source rectangle (none: the whole
  // picture).
  std::string File;
  std::string Sha256;
  std::optional<TRect> Src;
  // The call raised this error when it was recorded; a replay expects the
  // same error and goes on, keeping what the call drew before it.
  std::optional<std::string> Raises;
  int Line = 0;  // the script line it was read from; 0 for a call built in code
  friend bool operator==(const TCall&, const TCall&) = default;
};

struct TScript {
  std::vector<TCall> Calls;
};

// A script that cannot be read or replayed. Message is "line L, column C:
// what", as in "line 12, column 1: unknown call "elipse"", or "line L:
// what" when no column is known (Column 0). Column (1-based) points at the
// token at fault, or at the call when the whole call is. Excerpt, when the
// line's text is known, shows it with a caret under the column
// (ShowScriptLine). What the message quotes of the script is Printable.
class EScriptError : public Exception {
 public:
  EScriptError(int line, int column, const std::string& what)
      : Exception(Compose(line, column, what)), Line(line), Column(column), What(what) {}
  // Points the error at `column` of its line, shown by `excerpt`.
  void Locate(int column, std::string excerpt) {
    Column = column;
    Message = Compose(Line, Column, What);
    Excerpt = std::move(excerpt);
  }
  int Line;
  int Column;
  std::string What;
  std::string Excerpt;

 private:
  static std::string Compose(int line, int column, const std::string& what);
};

// `text` with every byte that a terminal could take as a control escaped
// as \xhh: C0 controls, DEL, C1 controls (raw or in UTF-8) and bytes that
// are not UTF-8. Valid UTF-8 text stays as it is.
std::string Printable(std::string_view text);

// A script line as an error shows it, and a caret under `column` (none
// for 0): two lines, each indented by two spaces and ended by "\n". The
// line is Printable, and a long one is cut to a window of about 100
// characters around the column, "..." where it is cut.
std::string ShowScriptLine(std::string_view line, int column);

// --- Reading and writing ---------------------------------------------------

// The largest script the reader takes, and the most points of a polygon.
inline constexpr size_t MaxScriptBytes = size_t(64) << 20;
inline constexpr size_t MaxPolygonPoints = 1000;

// Reads a whole script. Raises EScriptError for the first fault.
TScript ReadScript(std::string_view text);
// A script read whole and checked, kept as its text: its calls are read
// again, one at a time, when it is drawn, so that memory does not grow
// with its length. The check step and the draw step of a replay:
//
//   const script::TCheckedScript s(script::ReadScriptFile(name));  // raises on a fault
//   script::Replay(s, surface, options);  // draws s.CallCount() calls
class TCheckedScript {
 public:
  // Reads every line; raises EScriptError for the first fault.
  explicit TCheckedScript(std::string text);
  size_t CallCount() const { return FCalls; }
  // Hands every call to `each`, in order; the call lives until `each`
  // returns.
  void ForEachCall(const std::function<void(const TCall&)>& each) const;
  const std::string& Text() const { return FText; }

 private:
  std::string FText;
  size_t FCalls = 0;
};

// The text of a script file: a regular file of at most MaxScriptBytes.
// Raises EFileError naming the file.
std::string ReadScriptFile(const std::string& fileName);

// One call as a script line, without the line end. Settings at their
// default, and settings the call does not read, are left out.
std::string WriteCall(const TCall& call);
// The version line and every call, each line ended by "\n".
std::string WriteScript(const TScript& script);

// The word of a call ("floodfill"), and how many coordinates it takes.
std::string_view CallWord(TCallKind kind);
int CoordinateCount(TCallKind kind);

// --- Recording -----------------------------------------------------------------

// The settings `surface` holds now, as a call on it would run under them.
TSettings CaptureSettings(const TCorvex& surface);

// Draws on a surface and records every call with the settings it ran under.
//
//   TCorvex s; s.SetWidth(200); s.SetHeight(100);
//   script::TRecorder rec(s);
//   s.SetPenWidth(3);
//   rec.Line(10, 10, 190, 90);
//   std::string text = WriteScript(rec.Script());
//
// A call that raises is recorded with the error (TCall::Raises), and the
// error goes on to the caller.
class TRecorder {
 public:
  explicit TRecorder(TCorvex& surface) : FSurface(surface) {}

  void Clear();  // the empty sheet (DrawEmptySheet)
  void Dot(int32_t x, int32_t y);
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
           int32_t y4);
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int Radius);
  void FloodFill(int X, int Y);
  void Polygon(std::span<const TPoint> Points);
  // `file` names the picture's file and `sha256` is that file's checksum
  // (FileSha256); an empty `file` records a picture that came from no file.
  void PutPicture(const TRect& Dest, const TCorvex& Picture, const TRect& Src,
                  const std::string& file, const std::string& sha256);

  // The calls recorded so far, unless OnCall takes them.
  const TScript& Script() const { return FScript; }
  // When set, called with every call as it is recorded, after it ran (or
  // raised), instead of keeping it in Script().
  std::function<void(const TCall&)> OnCall;

 private:
  void Keep(const TCall& call);
  template <class Draw>
  void Run(TCall call, Draw draw);

  TCorvex& FSurface;
  TScript FScript;
};

// --- Replay --------------------------------------------------------------------

class TPictures;

struct TReplayOptions {
  // Relative picture file names are taken from this folder ("" = the
  // current one); the script's own folder, usually.
  std::string Folder;
  // Reads a picture file into a bitmap, raising an Exception that names the
  // file when it cannot (TBitmap::LoadFromFile of toolkit/imageio does).
  // Without a loader a picture call is an error.
  std::function<void(TBitmap&, const std::string&)> LoadPicture;
  // Called after each call is drawn (or raised as recorded), with the call
  // and how many calls are done: a progress report. An exception from it
  // stops the replay and goes on to the caller.
  std::function<void(const TCall&, size_t done)> OnCall;
  // The pictures decoded so far. Replays that share them decode each
  // picture file once (a check on a scratch sheet, then the drawing);
  // without, each replay has its own.
  std::shared_ptr<TPictures> Pictures;
};

// Draws the calls in order on `surface`. Raises EScriptError naming the
// line for a call that fails or a picture that cannot be had; the calls
// before it stay drawn. Draw into a scratch surface for all or nothing.
void Replay(const TCheckedScript& script, TCorvex& surface, const TReplayOptions& options = {});
void Replay(const TScript& script, TCorvex& surface, const TReplayOptions& options = {});

// The pictures of picture calls. Each picture file is checked against its
// SHA-256 once for each name and decoded once for each checksum, however
// many calls copy it (the same bytes are the same picture), as long as the
// decoded pictures fit in `keepBytes`: past that, the one used longest ago
// goes, and is checked and decoded again when a call needs it.
inline constexpr size_t DefaultPictureBytes = size_t(512) << 20;
class TPictures {
 public:
  explicit TPictures(size_t keepBytes = DefaultPictureBytes);
  ~TPictures();
  TPictures(const TPictures&) = delete;
  TPictures& operator=(const TPictures&) = delete;
  // The source of a picture call; valid until the next call of For. Raises
  // EScriptError naming the call's line.
  const TCorvex& For(const TCall& call, const TReplayOptions& options);

 private:
  struct TState;
  std::unique_ptr<TState> F;
};

// The replay of one call. `picture` is the source of a picture call (null
// for the others).
void RunCall(const TCall& call, TCorvex& surface, const TCorvex* picture);

// surface.PutPicture, whose range error or division by zero for a picture
// that cannot be fitted says why, as the exerciser reports it: "Cannot fit
// the picture 1000 x 20 into 40 x 250: it would be 0 pixels high". The
// recorder and the replay copy pictures through it.
void PutPictureExplained(TCorvex& surface, const TRect& Dest, const TCorvex& Picture,
                         const TRect& Src);

// The empty sheet of the exerciser on the whole surface: pale yellow at
// level 3 with a grey grid line every 20 pixels, closed on all four edges;
// leaves the pen at the grid's settings and the clip at the whole surface.
void DrawEmptySheet(TCorvex& surface);
inline constexpr TColor SheetColor = 0xE3FFFF;
inline constexpr TColor GridColor = 0xD3D3D3;
inline constexpr int32_t GridPitch = 20;

// --- Checksums -----------------------------------------------------------------

using TDigest = std::array<uint8_t, 32>;

// SHA-256, fed in pieces.
class TSha256 {
 public:
  TSha256();
  void Update(std::span<const uint8_t> bytes);
  TDigest Final();

 private:
  void Blocks(const uint8_t* p, size_t blocks);
  std::array<uint32_t, 8> FState;
  std::array<uint8_t, 64> FBuffer{};
  size_t FBuffered = 0;
  uint64_t FLength = 0;
};

std::string ToHex(const TDigest& digest);
std::string Sha256Hex(std::span<const uint8_t> bytes);
// The SHA-256 of a picture file's bytes: a regular file of at most
// MaxPictureFileBytes, as the picture loader reads. Raises EFileError naming
// the file.
std::string FileSha256(const std::string& fileName);

}  // namespace script
