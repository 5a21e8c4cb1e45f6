// The arc tool: a bounding box dragged as with the ellipse, then the start
// and end points chosen along a silver guide.
#include "app/controlUnit.h"

#include "toolkit/graphics/Checked.h"

using namespace checked;

// --- Rubber-band tools: the arc ---------------------------------------------

void TToolController::InflateByPenWidth(TRect& R) const {
  R.Left = Sub(R.Left, CurPenWidth);
  R.Top = Sub(R.Top, CurPenWidth);
  R.Right = Add(R.Right, CurPenWidth);
  R.Bottom = Add(R.Bottom, CurPenWidth);
}

void TToolController::DrawArcGuide(int32_t X, int32_t Y) {
  TCanvas& c = DisplayCanvas();
  // The silver ellipse of the box, outline only (the brush is clear since
  // the box's first move).
  c.Pen.Width = CurPenWidth;
  c.Pen.Color = clSilver;
  c.Ellipse(StartX, StartY, EndX, EndY);
  TRect r;
  OrderedRect(StartX, StartY, EndX, EndY, r);
  InflateByPenWidth(r);
  ChangedArea = r;
  AddDirty(r);
  // The guide line from the box's centre to (X, Y).
  c.Pen.Width = 1;
  c.MoveTo(GuideX, GuideY);
  c.LineTo(X, Y);
  OrderedRect(GuideX, GuideY, X, Y, r);
  InflateByPenWidth(r);
  AddChanged(r);
  AddDirty(r);
}

void TToolController::ArcTool() {
  TCorvex& d = *DisplaySurface;
  switch (MouseAction) {
    case MousePress:
      if (ToolState <= ArcDraggingBox) {
        TwoPointTool();  // acts in state 0 only
      } else if (ToolState == ArcChoosingStart) {
        // The start point is fixed; at first the end point equals it.
        ArcToX = MouseX;
        ArcToY = MouseY;
        RestoreDisplay();
        DrawArcGuide(ArcToX, ArcToY);
        d.Arc(StartX, StartY, EndX, EndY, ArcFromX, ArcFromY, ArcToX, ArcToY);
        AddDirty(d.ChangedRect());
        ChangedArea = DirtyArea;
        ShowDisplay();
        ToolState = ArcDraggingEnd;
      }
      break;
    case MouseMove:
      switch (ToolState) {
        case ArcPressed:
          // Every ellipse and arc of this tool on the display is unfilled.
          d.BrushEnabled = false;
          DisplayCanvas().Brush.Style = TBrushStyle::bsClear;
          TwoPointTool();
          break;
        case ArcDraggingBox: TwoPointTool(); break;
        case ArcBoxFixed:
          // Drawn over the last band and merged; shown with the next move.
          ArcFromX = MouseX;
          ArcFromY = MouseY;
          DrawArcGuide(ArcFromX, ArcFromY);
          ToolState = ArcChoosingStart;
          break;
        case ArcChoosingStart:
          ArcFromX = MouseX;
          ArcFromY = MouseY;
          RestoreDisplay();
          DrawArcGuide(ArcFromX, ArcFromY);
          ShowDisplay();
          break;
        case ArcDraggingEnd: {
          ArcToX = MouseX;
          ArcToY = MouseY;
          RestoreDisplay();
          DrawArcGuide(ArcToX, ArcToY);
          d.Arc(StartX, StartY, EndX, EndY, ArcFromX, ArcFromY, ArcToX, ArcToY);
          const TRect r = d.ChangedRect();
          AddDirty(r);
          AddChanged(r);
          ShowDisplay();
          break;
        }
        default: break;
      }
      break;
    case MouseRelease:
      if (ToolState == ArcDraggingBox) {
        // The box is fixed; its last band stays until the first move of
        // ArcChoosingStart restores the display.
        ToolState = ArcBoxFixed;
        GuideX = Add(StartX, EndX) / 2;  // rounds toward zero
        GuideY = Add(StartY, EndY) / 2;
      } else if (ToolState == ArcDraggingEnd) {
        ToolState = ArcFinishing;
        RestoreDisplay();
        ApplySettings(*WorkSurface);
        Session.Recorder().Arc(StartX, StartY, EndX, EndY, ArcFromX, ArcFromY, ArcToX, ArcToY);
        AddDirty(WorkSurface->ChangedRect());
        AddChanged(DirtyArea);
        RefreshView();
        ToolState = ArcIdle;
      }
      break;
  }
}
