// The tool controller: the dispatcher, the refresh machinery, the shared
// operations and the tools, in that order.
#include "app/controlUnit.h"

#include "toolkit/graphics/Checked.h"

using namespace checked;

// --- Dispatcher -------------------------------------------------------------

void TToolController::DispatchMouse() {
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
  ToolState = 0;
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
      if (ToolState != 0) return;
      ToolState = 1;
      StartX = MouseX;
      StartY = MouseY;
      // The band is drawn with the final shape's settings.
      ApplySettings(*DisplaySurface);
      break;
    case MouseMove:
      if (ToolState != 1 && ToolState != 2) return;
      // The previous band's rectangle is still in ChangedArea.
      if (ToolState == 2) RestoreDisplay();
      EndX = MouseX;
      EndY = MouseY;
      DrawShape(*DisplaySurface);
      ChangedArea = DisplaySurface->ChangedRect();
      AddDirty(ChangedArea);
      ShowDisplay();
      ToolState = 2;
      break;
    case MouseRelease:
      if (ToolState == 2) {
        ToolState = 3;
        ApplySettings(*WorkSurface);
        // Ends at the last move's point, not the release's.
        DrawShape(*WorkSurface);
        RefreshView();
      }
      ToolState = 0;
      break;
  }
}

// --- Rubber-band tools: the clip rectangle ---------------------------------

void TToolController::ClipTool() {
  switch (MouseAction) {
    case MousePress:
      if (ToolState != 0) return;
      ToolState = 1;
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
      if (ToolState != 1 && ToolState != 2) return;
      if (ToolState == 2) RestoreDisplay();
      EndX = MouseX;
      EndY = MouseY;
      DisplayCanvas().Rectangle(StartX, StartY, EndX, EndY);
      OrderedRect(StartX, StartY, EndX, EndY, ChangedArea);
      AddDirty(ChangedArea);
      ShowDisplay();
      ToolState = 2;
      break;
    case MouseRelease:
      if (ToolState == 2) {
        OrderedRect(StartX, StartY, EndX, EndY, ClipArea);
        ClipActive = true;
      }
      // One clip rectangle per press of the "cliprect" button.
      FWindow.ReleaseBtn(CurrentTool);
      CurrentTool = NoTool;
      ToolState = 0;
      break;
  }
}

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
  TRect united;
  UnionRects(ChangedArea, r, united);
  ChangedArea = united;
  AddDirty(r);
}

void TToolController::ArcTool() {
  TCorvex& d = *DisplaySurface;
  switch (MouseAction) {
    case MousePress:
      if (ToolState <= 2) {
        TwoPointTool();  // acts in state 0 only
      } else if (ToolState == 4) {
        // The start point is fixed; at first the end point equals it.
        ArcToX = MouseX;
        ArcToY = MouseY;
        RestoreDisplay();
        DrawArcGuide(ArcToX, ArcToY);
        d.Arc(StartX, StartY, EndX, EndY, ArcFromX, ArcFromY, ArcToX, ArcToY);
        AddDirty(d.ChangedRect());
        ChangedArea = DirtyArea;
        ShowDisplay();
        ToolState = 5;
      }
      break;
    case MouseMove:
      switch (ToolState) {
        case 1:
          // Every ellipse and arc of this tool on the display is unfilled.
          d.BrushEnabled = false;
          DisplayCanvas().Brush.Style = TBrushStyle::bsClear;
          TwoPointTool();
          break;
        case 2:
          TwoPointTool();
          break;
        case 3:
          // Drawn over the last band and merged; shown with the next move.
          ArcFromX = MouseX;
          ArcFromY = MouseY;
          DrawArcGuide(ArcFromX, ArcFromY);
          ToolState = 4;
          break;
        case 4:
          ArcFromX = MouseX;
          ArcFromY = MouseY;
          RestoreDisplay();
          DrawArcGuide(ArcFromX, ArcFromY);
          ShowDisplay();
          break;
        case 5: {
          ArcToX = MouseX;
          ArcToY = MouseY;
          RestoreDisplay();
          DrawArcGuide(ArcToX, ArcToY);
          d.Arc(StartX, StartY, EndX, EndY, ArcFromX, ArcFromY, ArcToX, ArcToY);
          const TRect r = d.ChangedRect();
          AddDirty(r);
          TRect united;
          UnionRects(ChangedArea, r, united);
          ChangedArea = united;
          ShowDisplay();
          break;
        }
        default:
          break;
      }
      break;
    case MouseRelease:
      if (ToolState == 2) {
        // The box is fixed; its last band stays until state 4 restores.
        ToolState = 3;
        GuideX = Add(StartX, EndX) / 2;  // rounds toward zero
        GuideY = Add(StartY, EndY) / 2;
      } else if (ToolState == 5) {
        ToolState = 6;
        RestoreDisplay();
        ApplySettings(*WorkSurface);
        WorkSurface->Arc(StartX, StartY, EndX, EndY, ArcFromX, ArcFromY, ArcToX, ArcToY);
        AddDirty(WorkSurface->ChangedRect());
        TRect united;
        UnionRects(ChangedArea, DirtyArea, united);
        ChangedArea = united;
        RefreshView();
        ToolState = 0;
      }
      break;
  }
}

// --- Flood fill -------------------------------------------------------------

void TToolController::FloodFillTool() {
  TCorvex& w = *WorkSurface;
  w.SetFillStyle(CurFillStyle);
  w.FillSize = CurFillSize;
  w.SetClipRect(ClipArea);  // whether or not a clip is active
  ApplyBrush(w);
  w.FloodFill(ToInt16(MouseX), ToInt16(MouseY));
  // The fill's own changed rectangle is not used: the clip is refreshed.
  ChangedArea = ClipArea;
  RefreshView();
}

// --- The polygon ------------------------------------------------------------

void TToolController::DrawPolygon() {
  TCorvex& w = *WorkSurface;
  // Pen style and arrows stay as the last ApplySettings or ClearWork left them.
  ApplyPen(w);
  ApplyBrush(w);
  w.BrushEnabled = CurBrushOn;
  w.SetClipRect(ClipActive ? ClipArea : FullRect);
  w.Polygon(PolyPoints);
  ChangedArea = ClipArea;
  RefreshView();
}

void TToolController::DrawPointMarker(const TRect& R) {
  TCanvas& c = DisplayCanvas();
  c.Pen.Color = clFuchsia;
  c.Pen.Width = 2;
  c.Brush.Style = TBrushStyle::bsClear;
  c.Rectangle(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
  DirtyArea = R;
  ShowDisplay();
}

namespace {
// Within reach: less than 5 pixels away on both axes.
bool WithinReach(int32_t a, int32_t b) {
  const int64_t d = int64_t(a) - b;
  return d > -5 && d < 5;
}
}  // namespace

void TToolController::PolygonTool() {
  switch (MouseAction) {
    case MousePress:
      if (PolyHover) ToolState = 1;
      break;
    case MouseRelease:
      ToolState = 0;
      break;
    case MouseMove:
      if (ToolState == 0) {
        // The lowest index within reach wins.
        uint8_t found = 0;
        PolyHover = false;
        for (uint8_t i = 0; i < PolyPoints.size(); ++i) {
          if (WithinReach(MouseX, PolyPoints[i].X) && WithinReach(MouseY, PolyPoints[i].Y)) {
            PolyHover = true;
            found = i;
            break;
          }
        }
        if (PolyHover && !PolyHoverPrev) {
          const TPoint p = PolyPoints[found];
          PolyMarker = Rect(Sub(p.X, 5), Sub(p.Y, 5), Add(p.X, 5), Add(p.Y, 5));
          PolyIndex = found;
          DrawPointMarker(PolyMarker);
        }
        if (!PolyHover && PolyHoverPrev) {
          // The marker lies on the display surface: the restore must cover
          // it, also when ChangedArea (the clip) does not.
          DirtyArea = PolyMarker;
          TRect united;
          UnionRects(ChangedArea, PolyMarker, united);
          ChangedArea = united;
          RefreshView();
        }
        PolyHoverPrev = PolyHover;
      } else if (ToolState == 1) {
        PolyPoints[PolyIndex] = Point(MouseX, MouseY);
        ClearWork();
        DrawPolygon();
      }
      break;
  }
}

// --- The picture ------------------------------------------------------------

void TToolController::ApplyStretchMode() {
  WorkSurface->StretchMode = FWindow.StretchModeItem() == 1 ? 1 : 0;
}

void TToolController::FreePicture() {
  if (Picture) FPreviousPicture = std::move(Picture);
}

void TToolController::LoadPicture() {
  TCorvex& w = *WorkSurface;
  w.SetClipRect(ClipActive ? ClipArea : FullRect);
  ChangedArea = w.ClipRect();
  ApplyStretchMode();
  std::string fileName;
  if (!FWindow.ExecuteOpenDialog(fileName)) {
    FPreviousPicture.reset();  // a cancelled dialog leaves no picture
    return;
  }
  if (!Picture) Picture = std::make_unique<TCorvex>();
  try {
    Picture->LoadFromFile(fileName);
  } catch (...) {
    // Nothing is copied or refreshed. The picture keeps a store that its
    // size and row addresses describe; an earlier picture comes back.
    Picture->UpdateScanInfo();
    if (FPreviousPicture) Picture = std::move(FPreviousPicture);
    throw;
  }
  FPreviousPicture.reset();
  Picture->UpdateScanInfo();
  w.PutPicture(w.ClipRect(), *Picture, Rect(0, 0, Picture->Width(), Picture->Height()));
  RefreshView();
}

uint8_t TToolController::HandleCodeAt() const {
  int sum = 0;
  if (WithinReach(MouseX, ClipArea.Left)) sum += 1;
  if (WithinReach(MouseY, ClipArea.Top)) sum += 2;
  if (WithinReach(MouseX, ClipArea.Right)) sum += 4;
  if (WithinReach(MouseY, ClipArea.Bottom)) sum += 8;
  // Corners give 3, 6, 9, 12; all four edges (a tiny rectangle) give 15.
  return sum % 3 == 0 ? uint8_t(sum / 3) : 0;
}

void TToolController::DrawHandleMarker() {
  TCanvas& c = DisplayCanvas();
  c.Brush.Style = TBrushStyle::bsClear;
  c.Pen.Color = clFuchsia;
  c.Pen.Width = 1;
  // Centred on the pointer, not on the corner.
  HandleMarker = Rect(Sub(MouseX, 5), Sub(MouseY, 5), Add(MouseX, 5), Add(MouseY, 5));
  c.Rectangle(HandleMarker);
  AddDirty(HandleMarker);
  ShowDisplay();
}

void TToolController::EraseHandleMarker() {
  ChangedArea = HandleMarker;
  RefreshView();
}

void TToolController::PictureTool() {
  if (!Picture) return;
  switch (MouseAction) {
    case MousePress:
      if (HandleCode != 0) ToolState = 1;
      break;
    case MouseRelease:
      ToolState = 0;
      break;
    case MouseMove:
      if (ToolState == 0) {
        const uint8_t code = HandleCodeAt();
        if (code != HandleCode) {
          EraseHandleMarker();
          if (code != 0) DrawHandleMarker();
        }
        HandleCode = code;
      } else if (ToolState == 1) {
        if (HandleCode != 0) EraseHandleMarker();
        AddDirty(ClipArea);  // the old picture rectangle
        MoveHandleEdges();
        ClearWork();
        ApplyStretchMode();
        WorkSurface->PutPicture(ClipArea, *Picture, Rect(0, 0, Picture->Width(), Picture->Height()));
        AddDirty(ClipArea);  // the new one
        ChangedArea = DirtyArea;
        RefreshView();
      }
      break;
  }
}

void TToolController::MoveHandleEdges() {
  // An edge moves only while the rectangle stays more than 10 pixels wide
  // or high; code 5 (all four edges) moves none.
  const bool left = HandleCode == 1 || HandleCode == 3;
  const bool right = HandleCode == 2 || HandleCode == 4;
  const bool top = HandleCode == 1 || HandleCode == 2;
  const bool bottom = HandleCode == 3 || HandleCode == 4;
  if (left && Sub(ClipArea.Right, 10) > MouseX) ClipArea.Left = MouseX;
  if (right && Add(ClipArea.Left, 10) < MouseX) ClipArea.Right = MouseX;
  if (top && Sub(ClipArea.Bottom, 10) > MouseY) ClipArea.Top = MouseY;
  if (bottom && Add(ClipArea.Top, 10) < MouseY) ClipArea.Bottom = MouseY;
}

void TToolController::FreeSurfaces() {
  WorkSurface.reset();
  DisplaySurface.reset();
  Picture.reset();
  FPreviousPicture.reset();
}
