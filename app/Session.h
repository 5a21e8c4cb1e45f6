#pragma once
// The exerciser's memory of the drawing. Every finished change to the work
// surface is one step: the pixels it replaced, inside the rectangle where
// they differ, for undo, and the script lines of the calls it made. The
// script always describes the drawing as it stands: undo takes its step's
// lines out, redo puts them back. A session can write its script to a file
// as it goes (written after every step) and save it at any time.
//
// The tools draw on the work surface through Recorder(), which records
// every call with its settings; the window ends a step with EndEvent once
// an input event has run and no gesture goes on.
//
// A step keeps, with its pixels, the tool state that the drawing shows
// (TStepState): undo and redo bring back the parts of it that the step
// changed, so that the next drawing starts from what the screen shows.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/RecordFile.h"
#include "app/ScriptLines.h"
#include "script/Script.h"
#include "surface/Corvex.h"

// The bound of the whole history: the replaced pixels of all undo and redo
// steps, and a little for each step. The oldest steps go first.
inline constexpr size_t DefaultHistoryBytes = size_t(64) << 20;

// The tool state that a drawing depends on: the polygon's points, the
// picture's rectangle (which is the clip rectangle) and the picture itself.
struct TStepState {
  std::array<TPoint, 16> PolyPoints{};
  TRect ClipArea{};
  bool ClipActive = false;
  std::shared_ptr<TCorvex> Picture;  // shared with the steps that hold it
  std::string PictureFile, PictureSha256;
  friend bool operator==(const TStepState&, const TStepState&) = default;
};

// What undo or redo gives back: the rectangle of the work surface it
// changed, and the tool state to go on from.
struct TUndone {
  TRect Area;
  TStepState State;
};

class TSession {
 public:
  explicit TSession(size_t historyBytes = DefaultHistoryBytes) : FLimit(historyBytes) {}
  ~TSession();
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  // Binds the session to the work surface. Its pixels as they are when
  // Restart is called are the start: no step, no script line.
  void Attach(TCorvex& work);
  void Restart();
  void Detach();  // before the work surface goes
  bool Attached() const { return FWork != nullptr; }

  // Draws on the work surface and records each call for the current step.
  script::TRecorder& Recorder() { return *FRecorder; }

  // A call drawn on the work surface by other means (a replay).
  void NoteCall(const script::TCall& call);

  // The end of an input event. A step ends there unless a gesture goes on
  // (a button held on the drawing area): its pixels are compared with the
  // drawing at the end of the last step, inside `within` when the caller
  // knows that the step's calls changed nothing outside it (a replay).
  void EndEvent(bool gestureGoesOn, const std::optional<TRect>& within = std::nullopt);
  // Calls have been made that no step holds yet.
  bool InStep() const { return !FPending.empty(); }

  // The tool state as it stands now; without it a step keeps pixels only.
  std::function<TStepState()> CaptureState;

  // Takes back the last step, or redoes the last one taken back, and gives
  // the rectangle of the work surface it changed with the tool state to
  // go on from: the state now, with the parts the step changed as they
  // were before it (undo) or after it (redo). Nothing while a step is open
  // or when there is nothing to undo or redo.
  std::optional<TUndone> Undo();
  std::optional<TUndone> Redo();

  // Where the history stands, to come back to with RollBack: the steps
  // made so far (counting those the bound let go) and the script's lines.
  // Until Commit or RollBack, the steps from before the mark that the bound
  // lets go are kept aside, so that a roll-back finds them again.
  struct TMark {
    size_t Steps = 0;
    size_t Lines = 0;
  };
  TMark Mark();
  // The steps since the mark stay; what was kept aside goes.
  void Commit();
  // Forgets every step made since the mark, and any open step, as if they
  // had never been made: their lines leave the script (and the record
  // file), and nothing is left to redo. The caller has put the work
  // surface's pixels back as they were at the mark.
  void RollBack(const TMark& mark);

  size_t UndoSteps() const { return FUndo.size(); }
  size_t RedoSteps() const { return FRedo.size(); }
  size_t HistoryBytes() const { return FBytes; }
  // The memory the session holds for undo and redo, each picture counted
  // once however many steps share it, and `alsoHeld` (the window's own
  // picture) with them: what a measure of the heap must leave out.
  size_t HeldBytes(const TCorvex* alsoHeld) const;

  // The script of the drawing as it stands: the version line and one line
  // a call.
  std::string ScriptText() const;
  const TScriptLines& Lines() const { return FLines; }

  // From now on the script goes to `fileName` as it grows and shrinks: the
  // file is replaced by the script so far, then every step's lines are
  // written to it as the step ends, and undo shortens it again. The file
  // is locked against a second window as long as it is recorded. Raises
  // EFileError naming the file.
  void StartRecording(const std::string& fileName);
  bool Recording() const { return FRecord != nullptr; }
  // The record file always holds the version line and whole lines of the
  // script, the first RecordedLines() of them. A write that fails leaves
  // it so, and the lines it missed follow with the next write that goes
  // through; the failure is reported once, by the message this gives back
  // (then nothing until it is reported again). A file that can no longer
  // be kept whole stops the recording, with a message too.
  std::optional<std::string> TakeRecordReport();
  size_t RecordedLines() const { return FRecordLines; }
  // Saves the script so far, replacing the file only once it is written.
  void SaveScript(const std::string& fileName) const;

 private:
  struct Step {
    TRect Area;  // where the pixels differ (empty: none)
    std::vector<uint32_t>
        Pixels;  // the pixels of Area that this step replaced (or, on the redo stack, put back)
    std::vector<std::string> Lines;  // redo only: the lines to put back
    size_t LineCount = 0;
    struct StateChange {
      TStepState Before, After;
    };
    std::unique_ptr<StateChange> Change;  // the tool state at either end, when they differ
  };
  TRect Differences(const TRect& within) const;
  // Swaps the pixels of the step's Area between the work surface (and the
  // drawing of the last step) and the step.
  void SwapPixels(Step& step);
  TStepState State() const;
  // Undo (back) or redo (forward) of a step taken off its stack.
  TUndone Turn(Step& step, bool back);
  static size_t StepBytes(const Step& step);
  void Trim();
  // Brings the record file up to the script after a change of it.
  void SyncRecord();
  void StopRecording(const std::string& why);

  size_t FLimit;
  TCorvex* FWork = nullptr;
  std::unique_ptr<script::TRecorder> FRecorder;
  std::vector<uint32_t> FDrawn;  // the work surface at the end of the last step (bottom-up store)
  TStepState FDrawnState;  // the tool state then, or at the end of a later event without a step
  std::vector<script::TCall> FPending;
  std::deque<Step> FUndo;
  std::vector<Step> FRedo;
  size_t FBytes = 0;
  size_t FDropped = 0;  // the oldest steps that the bound let go
  bool FMarked = false;
  TMark FMark;
  std::deque<Step> FKept;  // let go since the mark, oldest first
  TScriptLines FLines;
  size_t FScriptBytes = 0;  // of ScriptText()
  std::unique_ptr<TRecordFile> FRecord;
  size_t FRecordLines = 0;     // the script lines the record file holds
  bool FRecordBehind = false;  // a write failed, and no write has gone through since
  std::optional<std::string> FRecordReport;
};
