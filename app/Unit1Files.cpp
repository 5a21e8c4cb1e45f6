// The main window's files: saving the drawing (Ctrl+P) and the question
// that closing with unsaved changes asks, and drawing a session script
// into the window (Ctrl+O, --replay) with its progress box.
#include <cstring>

#include "app/Unit1.h"
#include "toolkit/imageio/SavePicture.h"

// --- Saving the drawing ---------------------------------------------------------

bool TForm1::SaveDrawing() {
  if (!SaveDialog1->Execute()) return false;
  // Only the drawing: overlays live on the display surface. A name ending
  // in ".png" gets a PNG file, every other name the 32-bit bitmap file.
  imageio::SavePictureFile(*Controller.WorkSurface, SaveDialog1->FileName);
  MarkDrawingSaved();
  return true;
}

void TForm1::MarkDrawingSaved() {
  const TCorvex& w = *Controller.WorkSurface;
  const uint32_t* store = w.Height() > 0 ? w.ScanLine(w.Height() - 1) : nullptr;
  FSavedDrawing.assign(store, store + size_t(w.Width()) * size_t(w.Height()));
}

bool TForm1::DrawingChanged() const {
  // The pixels decide: a change taken back with Ctrl+Z is no change.
  const TCorvex* w = Controller.WorkSurface.get();
  if (!w) return false;
  const size_t words = size_t(w->Width()) * size_t(w->Height());
  if (words != FSavedDrawing.size()) return true;
  return words > 0 && std::memcmp(w->ScanLine(w->Height() - 1), FSavedDrawing.data(), words * 4);
}

void TForm1::FormCloseQuery(TObject*, bool& CanClose) {
  if (!DrawingChanged()) return;
  switch (AskSaveDiscardCancel(this, "Save the drawing?")) {
    case TSaveAnswer::Save:
      // A cancelled dialog, or a save that fails (and is reported), keeps
      // the window open with the drawing.
      CanClose = false;
      CanClose = SaveDrawing();
      break;
    case TSaveAnswer::Discard: break;
    case TSaveAnswer::Cancel: CanClose = false; break;
  }
}

// --- Drawing a session script -----------------------------------------------------

bool TForm1::ReplayFile(const std::string& FileName,
                        const std::function<void(size_t done, size_t total)>& Progress) {
  TInspectAfter inspect{*this};
  return ReplayScriptFile(FileName, TReplaySteps::EachCall, Progress);
}

void TForm1::OpenScript() {
  // The modal dialog takes the rest of any gesture, as a report's box does.
  Controller.EndGesture();
  if (!OpenScriptDialog->Execute()) return;
  const std::string& file = OpenScriptDialog->FileName;
  try {
    ReplayScriptFile(file, TReplaySteps::AllInOne, {});
  } catch (const script::EScriptError& e) {
    // A file error, as one that cannot be read: the file is what is wrong.
    throw EFileError("Cannot draw the session script \"" + file + "\": " + e.what());
  }
  Controller.ReportRecording();
}

bool TForm1::ReplayScriptFile(const std::string& FileName, TReplaySteps Steps,
                              const std::function<void(size_t done, size_t total)>& Progress) {
  // The whole script is read and checked before anything is drawn.
  const script::TCheckedScript s(script::ReadScriptFile(FileName));
  script::TReplayOptions options;
  const size_t slash = FileName.rfind('/');
  options.Folder = slash == std::string::npos ? "" : slash == 0 ? "/" : FileName.substr(0, slash);
  options.LoadPicture = [](TBitmap& b, const std::string& f) { b.LoadFromFile(f); };
  options.Pictures = std::make_shared<script::TPictures>();
  const size_t total = s.CallCount();
  if (Progress) options.OnCall = [&](const script::TCall&, size_t done) { Progress(done, total); };
  const std::string name = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
  ReplayProgress->Text = "Drawing " + name + " (" + std::to_string(total) + " calls)";
  ReplayProgress->Start(total);
  struct Finish {
    TProgressDialog* box;
    ~Finish() { box->Finish(); }
  } finish{ReplayProgress};
  return Controller.ReplayScript(
      s, options, Steps, [this](size_t done, size_t) { return ReplayProgress->Progress(done); });
}
