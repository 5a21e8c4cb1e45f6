// The session: steps of replaced pixels for undo and redo, and the script
// of the drawing, kept in step and recorded to a file as it goes.
#include "app/Session.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "toolkit/graphics/Exceptions.h"
#include "toolkit/graphics/FileReplace.h"

namespace {
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}
// What a step holds besides its pixels, counted against the bound too, so
// that a long run of steps that change nothing stays bounded as well.
constexpr size_t kStepOverhead = 128;

size_t PictureBytes(const std::shared_ptr<TCorvex>& picture) {
  return picture ? size_t(picture->Width()) * size_t(picture->Height()) * 4 : 0;
}

// `now`, with every part that differs between `from` and `to` as in `to`.
// The clip rectangle and whether it clips go together, and so do a
// picture and the file it came from.
TStepState Carried(TStepState now, const TStepState& from, const TStepState& to) {
  if (from.PolyPoints != to.PolyPoints) now.PolyPoints = to.PolyPoints;
  if (from.ClipArea != to.ClipArea || from.ClipActive != to.ClipActive) {
    now.ClipArea = to.ClipArea;
    now.ClipActive = to.ClipActive;
  }
  if (from.Picture != to.Picture) {
    now.Picture = to.Picture;
    now.PictureFile = to.PictureFile;
    now.PictureSha256 = to.PictureSha256;
  }
  return now;
}
}  // namespace

TSession::~TSession() = default;

void TSession::Attach(TCorvex& work) {
  FWork = &work;
  FRecorder = std::make_unique<script::TRecorder>(work);
  FRecorder->OnCall = [this](const script::TCall& call) { NoteCall(call); };
  Restart();
}

void TSession::Detach() {
  FWork = nullptr;
  FRecorder.reset();
}

void TSession::Restart() {
  const TCorvex& w = *FWork;
  const uint32_t* store = w.Height() > 0 ? w.ScanLine(w.Height() - 1) : nullptr;
  FDrawn.assign(store, store + size_t(w.Width()) * size_t(w.Height()));
  FDrawnState = State();
  FPending.clear();
  FUndo.clear();
  FRedo.clear();
  FBytes = 0;
  FDropped = 0;
  Commit();
  FLines.clear();
  FScriptBytes = script::VersionLine.size() + 1;
  SyncRecord();
}

void TSession::NoteCall(const script::TCall& call) {
  // "clear" paints every pixel: the calls of the step before it no longer
  // show, and its lines need not carry them.
  if (call.Kind == script::TCallKind::Clear) FPending.clear();
  FPending.push_back(call);
  // A call that raised holds the text its report shows.
  if (call.Raises) FPending.back().Raises = ReportText(*call.Raises);
}

// --- Steps ------------------------------------------------------------------

TRect TSession::Differences(const TRect& within) const {
  const TCorvex& w = *FWork;
  const int32_t width = w.Width(), height = w.Height();
  TRect r;
  IntersectRects(within, Rect(0, 0, width, height), r);
  if (r.Left >= r.Right || r.Top >= r.Bottom) return Rect(0, 0, 0, 0);
  int32_t left = width, right = -1, top = height, bottom = -1;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    const uint32_t* now = w.ScanLine(y);
    const uint32_t* was = FDrawn.data() + size_t(height - 1 - y) * size_t(width);
    if (std::memcmp(now + r.Left, was + r.Left, size_t(r.Right - r.Left) * 4) == 0) continue;
    int32_t first = r.Left, last = r.Right - 1;
    while (now[first] == was[first]) ++first;
    while (now[last] == was[last]) --last;
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = y;
  }
  if (right < 0) return Rect(0, 0, 0, 0);
  return Rect(left, top, right + 1, bottom + 1);
}

void TSession::SwapPixels(Step& step) {
  const TRect& a = step.Area;
  const int32_t width = FWork->Width(), height = FWork->Height();
  const size_t run = size_t(std::max(a.Width(), 0));
  for (int32_t y = a.Top; y < a.Bottom; ++y) {
    uint32_t* now = FWork->ScanLine(y) + a.Left;
    uint32_t* kept = step.Pixels.data() + size_t(y - a.Top) * run;
    std::swap_ranges(now, now + run, kept);
    std::copy_n(now, run, FDrawn.data() + size_t(height - 1 - y) * size_t(width) + size_t(a.Left));
  }
}

void TSession::EndEvent(bool gestureGoesOn, const std::optional<TRect>& within) {
  // Every drawing on the work surface goes through the recorder: without
  // a call there is no change to look for (a pointer that only moves).
  if (gestureGoesOn || !FWork) return;
  // A change of tool state that is no step (a clip rectangle, a picture
  // freed) is where the next step starts from.
  if (FPending.empty()) {
    FDrawnState = State();
    return;
  }
  if (FDrawn.size() != size_t(FWork->Width()) * size_t(FWork->Height())) return Restart();
  const TRect area = Differences(within ? *within : Rect(0, 0, FWork->Width(), FWork->Height()));

  // The step keeps what was there before, and the drawing takes the change.
  Step step;
  step.Area = area;
  const size_t run = size_t(std::max(area.Width(), 0));
  step.Pixels.resize(run * size_t(std::max(area.Height(), 0)));
  const int32_t width = FWork->Width(), height = FWork->Height();
  for (int32_t y = area.Top; y < area.Bottom; ++y) {
    uint32_t* was = FDrawn.data() + size_t(height - 1 - y) * size_t(width) + size_t(area.Left);
    std::copy_n(was, run, step.Pixels.data() + size_t(y - area.Top) * run);
    std::copy_n(FWork->ScanLine(y) + area.Left, run, was);
  }
  std::string text;
  for (const script::TCall& call : FPending) {
    const std::string line = script::WriteCall(call);
    FLines.push_back(line);
    (text += line) += "\n";
  }
  FScriptBytes += text.size();
  step.LineCount = FPending.size();
  FPending.clear();
  TStepState now = State();
  if (now != FDrawnState) step.Change.reset(new Step::StateChange{std::move(FDrawnState), now});
  FDrawnState = std::move(now);

  for (const Step& s : FRedo) FBytes -= StepBytes(s);
  FRedo.clear();
  FBytes += StepBytes(step);
  FUndo.push_back(std::move(step));
  Trim();
  SyncRecord();
}

TStepState TSession::State() const { return CaptureState ? CaptureState() : TStepState{}; }

size_t TSession::StepBytes(const Step& step) {
  size_t bytes = step.Pixels.size() * 4 + kStepOverhead;
  if (const Step::StateChange* c = step.Change.get()) {
    bytes += sizeof(*c);
    // A picture the step changed is held by it, besides the pixels.
    if (c->Before.Picture != c->After.Picture)
      bytes += PictureBytes(c->Before.Picture) + PictureBytes(c->After.Picture);
  }
  return bytes;
}

size_t TSession::HeldBytes(const TCorvex* alsoHeld) const {
  size_t bytes = FDrawn.size() * 4;
  std::set<const TCorvex*> pictures{alsoHeld, FDrawnState.Picture.get()};
  const auto add = [&](const Step& s) {
    bytes += s.Pixels.size() * 4 + kStepOverhead;
    for (const std::string& line : s.Lines) bytes += line.size();
    if (const Step::StateChange* c = s.Change.get()) {
      bytes += sizeof(*c);
      pictures.insert(c->Before.Picture.get());
      pictures.insert(c->After.Picture.get());
    }
  };
  for (const Step& s : FUndo) add(s);
  for (const Step& s : FRedo) add(s);
  for (const Step& s : FKept) add(s);
  pictures.erase(nullptr);
  for (const TCorvex* p : pictures) bytes += size_t(p->Width()) * size_t(p->Height()) * 4;
  return bytes;
}

void TSession::Trim() {
  // The oldest steps go first; their lines stay in the script.
  while (FBytes > FLimit && !FUndo.empty()) {
    FBytes -= StepBytes(FUndo.front());
    if (FMarked && FDropped < FMark.Steps) FKept.push_back(std::move(FUndo.front()));
    FUndo.pop_front();
    ++FDropped;
  }
}

// --- Marks ----------------------------------------------------------------------

TSession::TMark TSession::Mark() {
  Commit();
  FMarked = true;
  FMark = {FDropped + FUndo.size(), FLines.size()};
  return FMark;
}

void TSession::Commit() {
  FMarked = false;
  FKept.clear();
}

void TSession::RollBack(const TMark& mark) {
  FPending.clear();
  while (!FUndo.empty() && FDropped + FUndo.size() > mark.Steps) {
    FBytes -= StepBytes(FUndo.back());
    FUndo.pop_back();
  }
  // The steps from before the mark come back, newest first to the front.
  while (!FKept.empty()) {
    FBytes += StepBytes(FKept.back());
    FUndo.push_front(std::move(FKept.back()));
    FKept.pop_back();
  }
  FDropped = mark.Steps - FUndo.size();
  FMarked = false;
  for (const Step& s : FRedo) FBytes -= StepBytes(s);
  FRedo.clear();
  FLines.Truncate(mark.Lines);
  FScriptBytes = script::VersionLine.size() + 1 + FLines.Bytes();
  // The drawing of the last step is the work surface as the caller put it
  // back, under the tool state as it stands.
  const TCorvex& w = *FWork;
  const uint32_t* store = w.Height() > 0 ? w.ScanLine(w.Height() - 1) : nullptr;
  FDrawn.assign(store, store + size_t(w.Width()) * size_t(w.Height()));
  FDrawnState = State();
  SyncRecord();
}

TUndone TSession::Turn(Step& step, bool back) {
  SwapPixels(step);
  FDrawnState = State();
  if (const Step::StateChange* c = step.Change.get())
    FDrawnState = back ? Carried(std::move(FDrawnState), c->After, c->Before)
                       : Carried(std::move(FDrawnState), c->Before, c->After);
  return {step.Area, FDrawnState};
}

std::optional<TUndone> TSession::Undo() {
  if (InStep() || FUndo.empty()) return std::nullopt;
  Step step = std::move(FUndo.back());
  FUndo.pop_back();
  TUndone undone = Turn(step, true);
  step.Lines = FLines.TakeLast(step.LineCount);
  for (const std::string& line : step.Lines) FScriptBytes -= line.size() + 1;
  FRedo.push_back(std::move(step));
  SyncRecord();
  return undone;
}

std::optional<TUndone> TSession::Redo() {
  if (InStep() || FRedo.empty()) return std::nullopt;
  Step step = std::move(FRedo.back());
  FRedo.pop_back();
  TUndone redone = Turn(step, false);
  std::string text;
  for (const std::string& line : step.Lines) {
    text += line + "\n";
    FLines.push_back(line);
  }
  step.Lines.clear();
  FScriptBytes += text.size();
  FUndo.push_back(std::move(step));
  SyncRecord();
  return redone;
}

// --- The script ---------------------------------------------------------------

std::string TSession::ScriptText() const {
  std::string out;
  out.reserve(FScriptBytes);
  out += script::VersionLine;
  out += "\n";
  FLines.AppendFrom(0, out);
  return out;
}

void TSession::SaveScript(const std::string& fileName) const {
  const std::string text = ScriptText();
  ReplaceFileContents(fileName, {Bytes(text)});
}

void TSession::StartRecording(const std::string& fileName) {
  // Replaced as a save replaces a file (a link's target, its mode; never a
  // folder or a device), then kept open, and locked, for the steps.
  auto record = std::make_unique<TRecordFile>(fileName, ScriptText());
  FRecord = std::move(record);
  FRecordLines = FLines.size();
  FRecordBehind = false;
}

std::optional<std::string> TSession::TakeRecordReport() { return std::exchange(FRecordReport, {}); }

void TSession::SyncRecord() {
  if (!FRecord) return;
  // Undo took lines that the file holds: it goes back to the script.
  if (FRecordLines > FLines.size()) {
    if (const int err = FRecord->Truncate(FScriptBytes)) return StopRecording(FileErrorReason(err));
    FRecordLines = FLines.size();
  }
  if (FRecordLines == FLines.size()) return;
  // The lines the file misses, those of this step and any a failed write
  // left out, in order.
  std::string text;
  FLines.AppendFrom(FRecordLines, text);
  const int err = FRecord->Append(text);
  if (FRecord->Broken()) return StopRecording(FileErrorReason(err));
  if (err == 0) {
    FRecordLines = FLines.size();
    FRecordBehind = false;
    return;
  }
  if (FRecordBehind) return;  // reported already
  FRecordBehind = true;
  FRecordReport = "Cannot write the script to \"" + FRecord->Name() +
                  "\": " + FileErrorReason(err) +
                  "; the file keeps the steps before, and the lines it misses are written "
                  "with the next step that fits";
}

void TSession::StopRecording(const std::string& why) {
  FRecordReport = "Cannot write the script to \"" + FRecord->Name() + "\": " + why +
                  "; recording stops (Ctrl+S saves the script)";
  FRecord.reset();
  FRecordLines = 0;
  FRecordBehind = false;
}
