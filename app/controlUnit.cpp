// The tool controller: the dispatcher, the refresh machinery, the shared
// operations, "clear", "cliprect" and the dot tool. The other tools live one
// family per file: controlBands.cpp (line, ellipse, rectangle, the clip
// rectangle), controlArc.cpp, controlFills.cpp (flood fill, polygon,
// picture).
#include "app/controlUnit.h"

#include "toolkit/graphics/Checked.h"

using namespace checked;

// --- Dispatcher -------------------------------------------------------------

void TToolController::DispatchMouse() {
  try {
    RouteMouse();
  } catch (...) {
    // The report's box takes the rest of the gesture (its release among
    // it): the tool must not go on dragging with no button held.
    EndGesture();
    throw;
  }
}

void TToolController::EndGesture() {
  ToolState = BandIdle;
  PolyHover = false;
  PolyHoverPrev = false;
  HandleCode = 0;
  if (!WorkSurface || !DisplaySurface) return;  // before FormCreate or after FormDestroy
  ChangedArea = FullRect;
  RefreshView();
}

void TToolController::RouteMouse() {
  switch (CurrentTool) {
    case ToolClipRect:
      ClipTool();
      break;
    case ToolDot:
      if (MouseAction == MousePress) DotTool();
      break;
    case ToolLine:
    case ToolEllipse:
    case ToolRectangle:
      TwoPointTool();
      break;
    case ToolArc:
      ArcTool();
      break;
    case ToolFloodFill:
      if (MouseAction == MousePress) {
        FloodFillTool();
        FWindow.ReleaseBtn(CurrentTool);  // the button pops up; the tool stays selected
      }
      break;
    case ToolPolygon:
      PolygonTool();
      break;
    case ToolPicture:
      PictureTool();
      break;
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
  TCorvex& w = *WorkSurface;
  w.SetClipRect(FullRect);
  // The canvas writes without the level rule; the sheet colour's low bits
  // are both set, so the background lies at level 3.
  TCanvas& c = w.Canvas();
  c.Brush.Color = SheetColor;
  c.Brush.Style = TBrushStyle::bsSolid;
  c.FillRect(FullRect);
  w.SetPenColor(GridColor);
  w.SetPenLevel(3);
  w.SetPenWidth(1);
  w.SetPenStyle(0);
  w.ArrowFlags = 0;
  // The line counts are bytes: a sheet of more than 5119 pixels is refused.
  const int rows = ToUInt8(w.Height() / GridPitch);
  const int columns = ToUInt8(w.Width() / GridPitch);
  for (int i = 0; i <= rows; ++i) w.Line(0, GridPitch * i, w.Width() - 1, GridPitch * i);
  for (int i = 0; i <= columns; ++i) w.Line(GridPitch * i, 0, GridPitch * i, w.Height() - 1);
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
  w.Dot(MouseX, MouseY);
  ChangedArea = w.ChangedRect();
  RefreshView();
}

void TToolController::FreeSurfaces() {
  WorkSurface.reset();
  DisplaySurface.reset();
  Picture.reset();
  FPreviousPicture.reset();
}
