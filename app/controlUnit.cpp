// The tool controller: the dispatcher, the refresh machinery, the shared
// operations, "clear", "cliprect" and the dot tool. The other tools live one
// family per file: controlBands.cpp (line, ellipse, rectangle, the clip
// rectangle), controlArc.cpp, controlFills.cpp (flood fill, polygon,
// picture).
#include "app/controlUnit.h"

#include "toolkit/graphics/Checked.h"

using namespace checked;

TToolController::TToolController(TToolWindow& Window) : FWindow(Window) {
  Session.CaptureState = [this] { return StepState(); };
}

// --- Dispatcher -------------------------------------------------------------

void TToolController::DispatchMouse() {
  if (MouseAction == MousePress) AreaButtonHeld = true;
  if (MouseAction == MouseRelease) AreaButtonHeld = false;
  try {
    RouteMouse();
  } catch (...) {
    // The report's box takes the rest of the gesture (its release among
    // it): the tool must not go on dragging with no button held.
    EndGesture();
    throw;
  }
  Session.EndEvent(AreaButtonHeld);
  ReportRecording();
}

void TToolController::EndGesture() {
  ToolState = BandIdle;
  PolyHover = false;
  PolyHoverPrev = false;
  SetHandleCode(0);
  // What the gesture drew is a step, a call that raised among it.
  AreaButtonHeld = false;
  Session.EndEvent(false);
  if (!WorkSurface || !DisplaySurface) return;  // before FormCreate or after FormDestroy
  ChangedArea = FullRect;
  RefreshView();
}

void TToolController::RouteMouse() {
  switch (CurrentTool) {
    case ToolClipRect: ClipTool(); break;
    case ToolDot:
      if (MouseAction == MousePress) DotTool();
      break;
    case ToolLine:
    case ToolEllipse:
    case ToolRectangle: TwoPointTool(); break;
    case ToolArc: ArcTool(); break;
    case ToolFloodFill:
      if (MouseAction == MousePress) {
        FloodFillTool();
        FWindow.ReleaseBtn(CurrentTool);  // the button pops up; the tool stays selected
      }
      break;
    case ToolPolygon: PolygonTool(); break;
    case ToolPicture: PictureTool(); break;
    default:  // "clear", the unused 10 and NoTool take no mouse input
      break;
  }
}

// --- Refresh machinery ------------------------------------------------------

void TToolController::AddDirty(const TRect& R) {
  if (DirtyPending) {
    TRect united;
    UnionRects(DirtyArea, R, united);
    DirtyArea = united;
  } else {
    DirtyArea = R;
  }
  DirtyPending = true;
}

void TToolController::AddChanged(const TRect& R) {
  TRect united;
  UnionRects(ChangedArea, R, united);
  ChangedArea = united;
}

void TToolController::RestoreDisplay() {
  AddDirty(ChangedArea);
  // Copying the work surface back wipes every overlay inside ChangedArea.
  DisplayCanvas().CopyRect(ChangedArea, WorkSurface->Canvas(), ChangedArea);
}

void TToolController::ShowDisplay() {
  if (ClipActive) DrawClipFrame();
  FWindow.PaintBoxCanvas().CopyRect(DirtyArea, DisplayCanvas(), DirtyArea);
  DirtyPending = false;
}

void TToolController::RefreshView() {
  RestoreDisplay();
  ShowDisplay();
}

// --- Shared operations ------------------------------------------------------

void TToolController::ApplyPen(TCorvex& S) const {
  S.SetPenColor(CurPenColor);
  S.SetPenLevel(CurPenLevel);
  S.SetPenWidth(CurPenWidth);
}

void TToolController::ApplyBrush(TCorvex& S) const {
  S.SetBrushColor(CurBrushColor);
  S.SetBrushLevel(CurBrushLevel);
}

void TToolController::ApplySettings(TCorvex& S) {
  ApplyPen(S);
  ApplyBrush(S);
  S.BrushEnabled = CurBrushOn;
  S.SetPenStyle(CurPenStyle);
  S.ArrowFlags = CurArrowFlags;
  // The clip always goes to the work surface; the display is never clipped.
  WorkSurface->SetClipRect(ClipActive ? ClipArea : FullRect);
}

void TToolController::SetBandPen() {
  TCanvas& c = DisplayCanvas();
  c.Pen.Color = clFuchsia;
  c.Pen.Width = 1;
  c.Brush.Style = TBrushStyle::bsClear;
}

void TToolController::DrawClipFrame() {
  SetBandPen();
  DisplayCanvas().Rectangle(ClipArea.Left, ClipArea.Top, ClipArea.Right, ClipArea.Bottom);
}

void TToolController::ClearWork() {
  // Leaves the pen at the grid's settings and the clip at FullRect.
  Session.Recorder().Clear();
}

void TToolController::ClearAll() {
  ClearWork();
  DisplayCanvas().Draw(0, 0, *WorkSurface);
  FWindow.InvalidatePaintBox();
}

void TToolController::ClearButton() {
  CurrentTool = ToolClear;
  ClipActive = false;
  ClipArea = FullRect;
  ClearAll();
  FWindow.ReleaseBtn(ToolClear);
  CurrentTool = NoTool;
}

void TToolController::CancelClip() {
  CurrentTool = ToolClipRect;
  ToolState = BandIdle;
  if (!ClipActive) return;
  ClipActive = false;
  WorkSurface->SetClipRect(FullRect);
  ClipArea = FullRect;
  // The frame lies on the display surface: only a restore of the whole area
  // from the work surface removes it (DirtyArea alone would be replaced by
  // ChangedArea and would not wipe the display).
  ChangedArea = FullRect;
  DirtyArea = FullRect;
  RefreshView();
}

// --- The dot tool -----------------------------------------------------------

void TToolController::DotTool() {
  TCorvex& w = *WorkSurface;
  ApplyPen(w);
  // Without a clip the work surface keeps the clip it has.
  if (ClipActive) w.SetClipRect(ClipArea);
  Session.Recorder().Dot(MouseX, MouseY);
  ChangedArea = w.ChangedRect();
  RefreshView();
}

// --- Undo and redo ---------------------------------------------------

TStepState TToolController::StepState() const {
  return {PolyPoints, ClipArea, ClipActive, Picture, PictureFile, PictureSha256};
}

void TToolController::ShowUndone(const std::optional<TUndone>& Undone) {
  if (!Undone) return;
  const TStepState& s = Undone->State;
  PolyPoints = s.PolyPoints;
  ClipArea = s.ClipArea;
  ClipActive = s.ClipActive;
  Picture = s.Picture;
  PictureFile = s.PictureFile;
  PictureSha256 = s.PictureSha256;
  // A hover marker belongs to the points and corners as they were: it
  // goes, and the next move finds what lies under the pointer now. The
  // whole display is restored, since a clip frame may come or go too.
  PolyHover = false;
  PolyHoverPrev = false;
  SetHandleCode(0);
  AddChanged(FullRect);
  RefreshView();
}

bool TToolController::EndWaitingGesture() {
  // Every tool but the arc is idle again once its button is released.
  if (ToolState == BandIdle) return false;
  EndGesture();
  return true;
}

void TToolController::Undo() {
  if (AreaButtonHeld) return;  // a gesture in progress is not a step
  if (EndWaitingGesture()) return;
  ShowUndone(Session.Undo());
  ReportRecording();
}

void TToolController::Redo() {
  if (AreaButtonHeld) return;
  if (EndWaitingGesture()) return;
  ShowUndone(Session.Redo());
  ReportRecording();
}

void TToolController::ReportRecording() {
  if (std::optional<std::string> report = Session.TakeRecordReport()) throw EFileError(*report);
}

void TToolController::FreeSurfaces() {
  Session.Detach();
  WorkSurface.reset();
  DisplaySurface.reset();
  Picture.reset();
  FPreviousPicture.reset();
}
