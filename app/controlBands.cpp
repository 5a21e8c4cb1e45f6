// The rubber-band tools: line, ellipse and rectangle (the two-point tool)
// and the clip rectangle.
#include "app/controlUnit.h"

#include "toolkit/graphics/Checked.h"

using namespace checked;

// --- The shapes ---------------------------------------------------------------

namespace {
// The current tool's shape between the stored points, on a surface or
// through a recorder of the work surface (both take the same calls).
template <class Surface>
void DrawToolShape(const TToolController& c, Surface& S) {
  switch (c.CurrentTool) {
    case ToolLine: S.Line(c.StartX, c.StartY, c.EndX, c.EndY); break;
    case ToolEllipse:
    case ToolArc: S.Ellipse(c.StartX, c.StartY, c.EndX, c.EndY); break;
    case ToolRectangle: S.Rectangle(c.StartX, c.StartY, c.EndX, c.EndY, c.CurRectRadius); break;
    default: break;
  }
}
}  // namespace

void TToolController::DrawShape(TCorvex& S) { DrawToolShape(*this, S); }
void TToolController::DrawShape(script::TRecorder& S) { DrawToolShape(*this, S); }

// --- The band shared by the two-point and clip tools ----------------------

bool TToolController::StartBand() {
  if (ToolState != BandIdle) return false;
  ToolState = BandPressed;
  StartX = MouseX;
  StartY = MouseY;
  return true;
}

void TToolController::MoveBand(TRect (TToolController::*DrawBand)()) {
  if (ToolState != BandPressed && ToolState != BandDragging) return;
  // The previous band's rectangle is still in ChangedArea.
  if (ToolState == BandDragging) RestoreDisplay();
  EndX = MouseX;
  EndY = MouseY;
  ChangedArea = (this->*DrawBand)();
  AddDirty(ChangedArea);
  ShowDisplay();
  ToolState = BandDragging;
}

TRect TToolController::DrawShapeBand() {
  DrawShape(*DisplaySurface);
  return DisplaySurface->ChangedRect();
}

TRect TToolController::DrawClipBand() {
  // With the pen of SetBandPen, set at the press.
  DisplayCanvas().Rectangle(StartX, StartY, EndX, EndY);
  TRect r;
  OrderedRect(StartX, StartY, EndX, EndY, r);
  return r;
}

// --- Line, ellipse, rectangle -----------------------------------------------

void TToolController::TwoPointTool() {
  switch (MouseAction) {
    case MousePress:
      // The band is drawn with the final shape's settings.
      if (StartBand()) ApplySettings(*DisplaySurface);
      break;
    case MouseMove: MoveBand(&TToolController::DrawShapeBand); break;
    case MouseRelease:
      if (ToolState == BandDragging) {
        ToolState = BandFinishing;
        ApplySettings(*WorkSurface);
        // Ends at the last move's point, not the release's.
        DrawShape(Session.Recorder());
        RefreshView();
      }
      ToolState = BandIdle;
      break;
  }
}

// --- The clip rectangle -------------------------------------------------------

void TToolController::ClipTool() {
  switch (MouseAction) {
    case MousePress:
      if (!StartBand()) return;
      ClipActive = false;
      ClipArea = FullRect;
      ChangedArea = FullRect;
      WorkSurface->SetClipRect(ClipArea);
      SetBandPen();
      // Restores the whole display: the old frame and any overlay go.
      RefreshView();
      break;
    case MouseMove: MoveBand(&TToolController::DrawClipBand); break;
    case MouseRelease:
      if (ToolState == BandDragging) {
        OrderedRect(StartX, StartY, EndX, EndY, ClipArea);
        ClipActive = true;
      }
      // One clip rectangle per press of the "cliprect" button.
      FWindow.ReleaseBtn(CurrentTool);
      CurrentTool = NoTool;
      ToolState = BandIdle;
      break;
  }
}
