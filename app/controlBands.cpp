// The rubber-band tools: line, ellipse and rectangle (the two-point tool)
// and the clip rectangle.
#include "app/controlUnit.h"

#include "toolkit/graphics/Checked.h"

using namespace checked;

// --- Rubber-band tools: line, ellipse, rectangle --------------------------

void TToolController::DrawShape(TCorvex& S) {
  switch (CurrentTool) {
    case ToolLine:
      S.Line(StartX, StartY, EndX, EndY);
      break;
    case ToolEllipse:
    case ToolArc:
      S.Ellipse(StartX, StartY, EndX, EndY);
      break;
    case ToolRectangle:
      S.Rectangle(StartX, StartY, EndX, EndY, CurRectRadius);
      break;
    default:
      break;
  }
}

void TToolController::TwoPointTool() {
  switch (MouseAction) {
    case MousePress:
      if (ToolState != BandIdle) return;
      ToolState = BandPressed;
      StartX = MouseX;
      StartY = MouseY;
      // The band is drawn with the final shape's settings.
      ApplySettings(*DisplaySurface);
      break;
    case MouseMove:
      if (ToolState != BandPressed && ToolState != BandDragging) return;
      // The previous band's rectangle is still in ChangedArea.
      if (ToolState == BandDragging) RestoreDisplay();
      EndX = MouseX;
      EndY = MouseY;
      DrawShape(*DisplaySurface);
      ChangedArea = DisplaySurface->ChangedRect();
      AddDirty(ChangedArea);
      ShowDisplay();
      ToolState = BandDragging;
      break;
    case MouseRelease:
      if (ToolState == BandDragging) {
        ToolState = BandFinishing;
        ApplySettings(*WorkSurface);
        // Ends at the last move's point, not the release's.
        DrawShape(*WorkSurface);
        RefreshView();
      }
      ToolState = BandIdle;
      break;
  }
}

// --- Rubber-band tools: the clip rectangle ---------------------------------

void TToolController::ClipTool() {
  switch (MouseAction) {
    case MousePress:
      if (ToolState != BandIdle) return;
      ToolState = BandPressed;
      StartX = MouseX;
      StartY = MouseY;
      ClipActive = false;
      ClipArea = FullRect;
      ChangedArea = FullRect;
      WorkSurface->SetClipRect(ClipArea);
      SetBandPen();
      // Restores the whole display: the old frame and any overlay go.
      RefreshView();
      break;
    case MouseMove:
      if (ToolState != BandPressed && ToolState != BandDragging) return;
      if (ToolState == BandDragging) RestoreDisplay();
      EndX = MouseX;
      EndY = MouseY;
      DisplayCanvas().Rectangle(StartX, StartY, EndX, EndY);
      OrderedRect(StartX, StartY, EndX, EndY, ChangedArea);
      AddDirty(ChangedArea);
      ShowDisplay();
      ToolState = BandDragging;
      break;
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
