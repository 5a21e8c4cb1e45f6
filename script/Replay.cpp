// Recording calls with their settings, and replaying them onto a surface.
#include <map>
#include <memory>
#include <set>

#include "script/ScriptInternal.h"
#include "toolkit/graphics/Canvas.h"

namespace script {

// --- The settings of a surface --------------------------------------------------

TSettings CaptureSettings(const TCorvex& surface) {
  // Fields start at the defaults of TSettings and keep them where nothing is found: a dash pattern
  // that matches no entry leaves PenStyle at 0. Radius stays 0 too, since it is an argument of a
  // call and not a state of the surface.
  TSettings s;
  // The level is kept in its own field, so the two low bits are cleared: 0xFFFFFF is stored as
  // 0xFFFFFC.
  s.Pen = surface.PenColor() & 0xFFFFFC;
  s.PenLevel = surface.PenLevel();
  s.PenWidth = surface.PenWidth();
  // The surface keeps the dash pattern, not its number; the patterns differ.
  for (size_t i = 0; i < PenStyleMasks.size(); ++i)
    if (PenStyleMasks[i] == surface.StyleMask()) s.PenStyle = uint8_t(i);
  s.Arrows = surface.ArrowFlags;
  s.Brush = surface.BrushColor() & 0xFFFFFC;
  s.BrushLevel = surface.BrushLevel();
  s.BrushOn = surface.BrushEnabled;
  s.FillStyle = surface.FillStyle();
  s.FillSize = surface.FillSize == 1 ? 1 : 0;  // any other value draws as 0
  s.Stretch = surface.StretchMode != 0 ? 1 : 0;
  // A clip equal to the whole surface is left out, so a replay onto a surface of another size
  // takes that surface's full area.
  if (surface.ClipRect() != Rect(0, 0, surface.Width(), surface.Height()))
    s.Clip = surface.ClipRect();
  return s;
}

namespace {

// Writes back what CaptureSettings reads, with no setting skipped, so nothing carries over from
// the call before. Radius is the exception: RunCall hands it to Rectangle.
void ApplySettings(const TSettings& s, TCorvex& surface) {
  surface.SetPenLevel(s.PenLevel);
  surface.SetPenColor(PixelWordToTColor(s.Pen));
  surface.SetPenWidth(s.PenWidth);
  surface.SetPenStyle(s.PenStyle);
  surface.ArrowFlags = s.Arrows;
  surface.SetBrushLevel(s.BrushLevel);
  surface.SetBrushColor(PixelWordToTColor(s.Brush));
  surface.BrushEnabled = s.BrushOn;
  surface.SetFillStyle(s.FillStyle);
  surface.FillSize = s.FillSize;
  surface.StretchMode = s.Stretch;
  // A call without a clip must reset it, or the clip of an earlier call would still cut this one.
  surface.SetClipRect(s.Clip ? *s.Clip : Rect(0, 0, surface.Width(), surface.Height()));
}

}  // namespace

// --- The empty sheet ---------------------------------------------------------------

void DrawEmptySheet(TCorvex& surface) {
  const TRect whole = Rect(0, 0, surface.Width(), surface.Height());
  surface.SetClipRect(whole);
  // The canvas writes without the level rule; the sheet colour's low bits
  // are both set, so the background lies at level 3.
  TCanvas& c = surface.Canvas();
  c.Brush.Color = SheetColor;
  c.Brush.Style = TBrushStyle::bsSolid;
  c.FillRect(whole);
  // The pen stays like this afterwards: a call recorded after Clear captures the grid's pen unless
  // the caller sets another.
  surface.SetPenColor(GridColor);
  surface.SetPenLevel(3);
  surface.SetPenWidth(1);
  surface.SetPenStyle(0);
  surface.ArrowFlags = 0;
  const int32_t w = surface.Width(), h = surface.Height();
  // Integer division with <= includes the line at 0: a height of 110 gives i from 0 to 5, so lines
  // at y = 0, 20, 40, 60, 80 and 100.
  for (int32_t i = 0; i <= h / GridPitch; ++i) surface.Line(0, GridPitch * i, w - 1, GridPitch * i);
  for (int32_t i = 0; i <= w / GridPitch; ++i) surface.Line(GridPitch * i, 0, GridPitch * i, h - 1);
}

// --- One call -----------------------------------------------------------------------

void RunCall(const TCall& call, TCorvex& s, const TCorvex* picture) {
  const auto& a = call.Args;
  // Returns before ApplySettings: the sheet sets its own pen and clip, so the settings stored with
  // a clear call have no effect.
  if (call.Kind == TCallKind::Clear) return DrawEmptySheet(s);
  ApplySettings(call.Settings, s);
  switch (call.Kind) {
    case TCallKind::Clear: break;
    case TCallKind::Dot: s.Dot(a[0], a[1]); break;
    case TCallKind::Line: s.Line(a[0], a[1], a[2], a[3]); break;
    case TCallKind::Ellipse: s.Ellipse(a[0], a[1], a[2], a[3]); break;
    case TCallKind::Arc: s.Arc(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]); break;
    case TCallKind::Rectangle: s.Rectangle(a[0], a[1], a[2], a[3], call.Settings.Radius); break;
    case TCallKind::FloodFill: s.FloodFill(a[0], a[1]); break;
    case TCallKind::Polygon: s.Polygon(call.Points); break;
    case TCallKind::Picture:
      if (!picture) throw Exception("a picture call without its picture");
      // Args hold the destination as left, top, right, bottom, the order in which
      // TRecorder::PutPicture stores them. No Src stands for the whole picture.
      PutPictureExplained(s, Rect(a[0], a[1], a[2], a[3]), *picture,
                          call.Src ? *call.Src : Rect(0, 0, picture->Width(), picture->Height()));
      break;
  }
}

// --- Recording ----------------------------------------------------------------------

void TRecorder::Keep(const TCall& call) {
  if (OnCall) {
    OnCall(call);
  } else {
    FScript.Calls.push_back(call);
  }
}

// Draws first and records afterwards, once on either path. The call comes by value with its
// settings already captured, so what the drawing does to the surface cannot alter the record. An
// exception not derived from std::exception passes through unrecorded.
template <class Draw>
void TRecorder::Run(TCall call, Draw draw) {
  try {
    draw();
  } catch (const std::exception& e) {
    call.Raises = e.what();
    Keep(call);
    // A bare throw passes on the original object, so the caller still sees its real type, such as
    // ERangeError.
    throw;
  }
  // Stands outside the try block: an exception from OnCall is not mistaken for an error of the
  // drawing and recorded as one.
  Keep(call);
}

namespace {
// Must run before the drawing, as it takes the settings the call is about to run under.
TCall Made(TCallKind kind, const TCorvex& s, std::initializer_list<int32_t> args) {
  TCall call;
  call.Kind = kind;
  call.Settings = CaptureSettings(s);
  size_t i = 0;
  // Args has room for eight values, which Arc fills exactly. Unused places stay 0: a dot at 5, 7
  // gives 5, 7, 0, 0, 0, 0, 0, 0.
  for (int32_t v : args) call.Args[i++] = v;
  return call;
}
}  // namespace

void TRecorder::Clear() {
  // Built without Made, since the sheet depends on no captured settings; the record carries the
  // defaults.
  TCall call;
  call.Kind = TCallKind::Clear;
  Run(call, [&] { DrawEmptySheet(FSurface); });
}

void TRecorder::Dot(int32_t x, int32_t y) {
  Run(Made(TCallKind::Dot, FSurface, {x, y}), [&] { FSurface.Dot(x, y); });
}

void TRecorder::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Run(Made(TCallKind::Line, FSurface, {x1, y1, x2, y2}), [&] { FSurface.Line(x1, y1, x2, y2); });
}

void TRecorder::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Run(Made(TCallKind::Ellipse, FSurface, {x1, y1, x2, y2}),
      [&] { FSurface.Ellipse(x1, y1, x2, y2); });
}

void TRecorder::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                    int32_t x4, int32_t y4) {
  Run(Made(TCallKind::Arc, FSurface, {x1, y1, x2, y2, x3, y3, x4, y4}),
      [&] { FSurface.Arc(x1, y1, x2, y2, x3, y3, x4, y4); });
}

void TRecorder::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int Radius) {
  TCall call = Made(TCallKind::Rectangle, FSurface, {x1, y1, x2, y2});
  // The radius is a byte: what the surface would refuse is refused here too.
  if (Radius < 0 || Radius > 255) throw ERangeError();
  // The range check above makes this cast exact; 256 would otherwise become 0. It throws before
  // Run, so a refused radius is neither drawn nor recorded.
  call.Settings.Radius = uint8_t(Radius);
  Run(call, [&] { FSurface.Rectangle(x1, y1, x2, y2, Radius); });
}

void TRecorder::FloodFill(int X, int Y) {
  Run(Made(TCallKind::FloodFill, FSurface, {X, Y}), [&] { FSurface.FloodFill(X, Y); });
}

void TRecorder::Polygon(std::span<const TPoint> Points) {
  TCall call = Made(TCallKind::Polygon, FSurface, {});
  // The span does not own its points, so the record needs its own copy to outlive the caller's.
  call.Points.assign(Points.begin(), Points.end());
  Run(call, [&] { FSurface.Polygon(Points); });
}

void TRecorder::PutPicture(const TRect& Dest, const TCorvex& Picture, const TRect& Src,
                           const std::string& file, const std::string& sha256) {
  TCall call = Made(TCallKind::Picture, FSurface, {Dest.Left, Dest.Top, Dest.Right, Dest.Bottom});
  call.File = file;
  call.Sha256 = sha256;
  // A picture without a file must keep Src, because on replay its right and bottom edges are the
  // sole source of the black picture's size. For a named file, Src is left out when it covers the
  // whole picture.
  if (file.empty() || Src != Rect(0, 0, Picture.Width(), Picture.Height())) call.Src = Src;
  Run(call, [&] { PutPictureExplained(FSurface, Dest, Picture, Src); });
}

// --- Replay -------------------------------------------------------------------------

namespace {

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

// --- The pictures of a replay ----------------------------------------------------

struct TPictures::TState {
  struct Kept {
    std::unique_ptr<TCorvex> Picture;
    // The value of Uses at the latest request, so a smaller number means used longer ago.
    uint64_t LastUse = 0;
  };
  size_t KeepBytes;
  std::map<std::string, Kept> Decoded;                    // by the checksum, or "blank WxH"
  std::set<std::pair<std::string, std::string>> Checked;  // the file names found to have a checksum
  // The sum of BytesOf over Decoded; it has to change with every insertion and removal.
  size_t Bytes = 0;
  uint64_t Uses = 0;

  // Four bytes a pixel: 1000 x 500 counts as 2,000,000. The sides are widened before multiplying,
  // so the product is not formed in int.
  static size_t BytesOf(const TCorvex& p) { return size_t(p.Width()) * size_t(p.Height()) * 4; }

  // The pictures used longest ago go until the others fit, `keep` aside.
  void MakeRoom(const std::string& keep) {
    // With KeepBytes at 100 and pictures of 60 (use 1), 30 (use 2) and a new 40, Bytes is 130; the
    // 60 goes, 70 remain and the loop ends.
    while (Bytes > KeepBytes) {
      auto oldest = Decoded.end();
      for (auto it = Decoded.begin(); it != Decoded.end(); ++it)
        if (it->first != keep &&
            (oldest == Decoded.end() || it->second.LastUse < oldest->second.LastUse))
          oldest = it;
      // Nothing but `keep` is left. It stays even when it exceeds the limit alone, as the caller
      // is about to use it.
      if (oldest == Decoded.end()) return;
      // The size is read from the picture, so this must come before the erase that destroys it.
      Bytes -= BytesOf(*oldest->second.Picture);
      Decoded.erase(oldest);
    }
  }
};

TPictures::TPictures(size_t keepBytes) : F(std::make_unique<TState>()) { F->KeepBytes = keepBytes; }
// Defined here because the unique_ptr needs the complete TState to delete it, and the header just
// declares it.
TPictures::~TPictures() = default;

namespace {

// As the reader demands, also of a call built in code.
void CheckBlankPicture(const TCall& call) {
  // The missing Src is tested first, so the later tests may read it. Right and Bottom become the
  // picture's size: a Src of 10,10,50,40 needs a black picture of 50 x 40.
  if (!call.Src || call.Src->Right < 1 || call.Src->Right > MaxBlankPictureSide ||
      call.Src->Bottom < 1 || call.Src->Bottom > MaxBlankPictureSide)
    throw EScriptError(call.Line, 0,
                       "a picture without a file needs a \"src\" reaching 1.." +
                           std::to_string(MaxBlankPictureSide) + " pixels right and down");
}

std::string PathOf(const TCall& call, const TReplayOptions& options) {
  // Needs a non-empty File, as front() has no meaning on an empty string; For calls it just for
  // named files. Folder "pics" and file "a.png" give "pics/a.png".
  if (options.Folder.empty() || call.File.front() == '/') return call.File;
  return options.Folder + "/" + call.File;
}

// The file's bytes must be those the script names.
void CheckFile(const TCall& call, const std::string& path) {
  std::string sha;
  try {
    sha = FileSha256(path);
  } catch (const std::exception& e) {
    throw EScriptError(call.Line, 0,
                       "cannot read the picture file " + Quote(call.File) + ": " + e.what());
  }
  // Compared as text, so the case of the hex digits counts.
  if (sha != call.Sha256) throw EScriptError(call.Line, 0, "a picture file whose SHA-256 differs");
}

std::unique_ptr<TCorvex> Decode(const TCall& call, const std::string& path,
                                const TReplayOptions& options) {
  auto picture = std::make_unique<TCorvex>();
  if (call.File.empty()) {
    // Black: the pixels of a new bitmap.
    picture->SetWidth(call.Src->Right);
    picture->SetHeight(call.Src->Bottom);
  } else {
    try {
      options.LoadPicture(*picture, path);
    } catch (const std::exception& e) {
      throw EScriptError(call.Line, 0, e.what());
    }
  }
  picture->UpdateScanInfo();
  return picture;
}

}  // namespace

const TCorvex& TPictures::For(const TCall& call, const TReplayOptions& options) {
  // Comes first because the key below reads Src of a picture without a file.
  if (call.File.empty()) CheckBlankPicture(call);
  if (!call.File.empty() && !options.LoadPicture)
    throw EScriptError(call.Line, 0, "this replay cannot load picture files (no picture loader)");
  const std::string path = call.File.empty() ? "" : PathOf(call, options);
  // Files with equal bytes share one entry under their checksum, whatever their names. Blank
  // pictures share by size, as "blank 50x40".
  const std::string key = call.File.empty() ? "blank " + std::to_string(call.Src->Right) + "x" +
                                                  std::to_string(call.Src->Bottom)
                                            : call.Sha256;
  auto it = F->Decoded.find(key);
  // A picture is decoded only from bytes just checked; a name already
  // checked is not read again while its picture is kept.
  if (it == F->Decoded.end() || (!call.File.empty() && !F->Checked.count({path, key}))) {
    // A picture that was dropped is checked again even if its name is in Checked, since the file
    // may have changed meanwhile. The name is added after the check, so a failed one leaves no
    // mark.
    if (!call.File.empty()) CheckFile(call, path);
    F->Checked.insert({path, key});
  }
  if (it == F->Decoded.end()) {
    // If decoding throws, neither Bytes nor Decoded has changed yet.
    std::unique_ptr<TCorvex> picture = Decode(call, path, options);
    F->Bytes += TState::BytesOf(*picture);
    it = F->Decoded.emplace(key, TState::Kept{std::move(picture), 0}).first;
    // The new entry still has LastUse 0 and would be the first to go; passing its key spares it
    // and keeps `it` valid.
    F->MakeRoom(key);
  }
  it->second.LastUse = ++F->Uses;
  return *it->second.Picture;
}

namespace {

// True when `e` is the error `call` was recorded with. As reports read: a
// recorded "Range check error." is the same error. A picture copy that
// cannot fit now says why; scripts recorded before that hold the error's
// plain text, and still replay.
bool RecordedAs(const std::exception& e, const TCall& call) {
  // Raises must hold a value here; ReplayCall tests that beforehand.
  if (ReportText(e.what()) == ReportText(*call.Raises)) return true;
  if (call.Kind != TCallKind::Picture) return false;
  std::string plain;
  // The type of the error gives back its plain text, so a longer message matches a record that
  // holds the short one.
  if (dynamic_cast<const ERangeError*>(&e)) plain = ERangeError().what();
  if (dynamic_cast<const EZeroDivide*>(&e)) plain = EZeroDivide().what();
  return !plain.empty() && ReportText(plain) == ReportText(*call.Raises);
}

void ReplayCall(const TCall& call, TCorvex& surface, TPictures& pictures,
                const TReplayOptions& options) {
  // Fetched outside the try block, so a picture that cannot be had stops the replay and is never
  // compared with the recorded error.
  const TCorvex* picture = call.Kind == TCallKind::Picture ? &pictures.For(call, options) : nullptr;
  std::string raised;
  try {
    RunCall(call, surface, picture);
  } catch (const std::exception& e) {
    raised = e.what();
    if (!call.Raises) throw EScriptError(call.Line, 0, "the call raised " + Quote(raised));
    if (!RecordedAs(e, call))
      throw EScriptError(
          call.Line, 0,
          "the call raised " + Quote(raised) + ", not " + Quote(*call.Raises) + " as recorded");
    // The expected error came: what the call drew before it stays, and the replay goes on.
    return;
  }
  if (call.Raises)
    throw EScriptError(call.Line, 0,
                       "the call did not raise " + Quote(*call.Raises) + " as recorded");
}

// Draws each call that `forEach` hands out, reporting progress.
template <class ForEach>
void ReplayCalls(ForEach forEach, TCorvex& surface, const TReplayOptions& options) {
  const std::shared_ptr<TPictures> pictures =
      options.Pictures ? options.Pictures : std::make_shared<TPictures>();
  size_t done = 0;
  forEach([&](const TCall& call) {
    ReplayCall(call, surface, *pictures, options);
    // Reached after the call has succeeded or raised as recorded; the first report carries 1.
    if (options.OnCall) options.OnCall(call, ++done);
  });
}

}  // namespace

void Replay(const TCheckedScript& script, TCorvex& surface, const TReplayOptions& options) {
  // The calls are parsed again from the text one by one, so a fault in drawing leaves the walk by
  // exception at that call.
  ReplayCalls([&](const std::function<void(const TCall&)>& each) { script.ForEachCall(each); },
              surface, options);
}

void Replay(const TScript& script, TCorvex& surface, const TReplayOptions& options) {
  ReplayCalls(
      [&](const std::function<void(const TCall&)>& each) {
        for (const TCall& call : script.Calls) each(call);
      },
      surface, options);
}

}  // namespace script
