// The tools that drag out no new shape: flood fill, the polygon and the
// picture.
#include "app/controlUnit.h"

#include <string>

#include "toolkit/graphics/Checked.h"
#include "toolkit/graphics/Exceptions.h"

using namespace checked;

// --- Flood fill -------------------------------------------------------------

void TToolController::FloodFillTool() {
  TCorvex& w = *WorkSurface;
  w.SetFillStyle(CurFillStyle);
  w.FillSize = CurFillSize;
  w.SetClipRect(ClipArea);  // whether or not a clip is active
  ApplyBrush(w);
  const int16_t x = ToInt16(MouseX), y = ToInt16(MouseY);
  Session.Recorder().FloodFill(x, y);
  // The fill's own changed rectangle is not used: the clip is refreshed.
  ChangedArea = ClipArea;
  RefreshView();
}

// --- The polygon ------------------------------------------------------------

void TToolController::DrawPolygon() {
  PaintPolygon();
  ChangedArea = ClipArea;
  RefreshView();
}

void TToolController::PaintPolygon() {
  TCorvex& w = *WorkSurface;
  // Pen style and arrows stay as the last ApplySettings or ClearWork left them.
  ApplyPen(w);
  ApplyBrush(w);
  w.BrushEnabled = CurBrushOn;
  w.SetClipRect(ClipActive ? ClipArea : FullRect);
  Session.Recorder().Polygon(PolyPoints);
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
      if (PolyHover) ToolState = PointerDragging;
      break;
    case MouseRelease: ToolState = PointerTracking; break;
    case MouseMove:
      if (ToolState == PointerTracking) {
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
          AddChanged(PolyMarker);
          RefreshView();
        }
        PolyHoverPrev = PolyHover;
      } else if (ToolState == PointerDragging) {
        PolyPoints[PolyIndex] = Point(MouseX, MouseY);
        ClearWork();
        PaintPolygon();
        // The cleared sheet changed everywhere, not only in the clip: the
        // screen shows what a save would write.
        ChangedArea = FullRect;
        RefreshView();
      }
      break;
  }
}

// --- The picture ------------------------------------------------------------

void TToolController::ApplyStretchMode() {
  WorkSurface->StretchMode = FWindow.StretchModeItem() == 1 ? 1 : 0;
}

void TToolController::FreePicture() {
  if (!Picture) return;
  FPreviousPicture = std::move(Picture);
  FPreviousPictureFile = std::move(PictureFile);
  FPreviousPictureSha256 = std::move(PictureSha256);
  PictureFile.clear();
  PictureSha256.clear();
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
  // Always a new picture: undo steps may hold the one before.
  Picture = std::make_shared<TCorvex>();
  try {
    Picture->LoadFromFile(fileName);
    // The script names the file by its bytes as well.
    PictureSha256 = script::FileSha256(fileName);
    PictureFile = fileName;
  } catch (...) {
    // Nothing is copied or refreshed. An earlier picture comes back;
    // without one the picture is a new, black one, from no file.
    if (FPreviousPicture) {
      Picture = std::move(FPreviousPicture);
      PictureFile = std::move(FPreviousPictureFile);
      PictureSha256 = std::move(FPreviousPictureSha256);
    } else {
      Picture = std::make_shared<TCorvex>();
      PictureFile.clear();
      PictureSha256.clear();
    }
    Picture->UpdateScanInfo();
    throw;
  }
  FPreviousPicture.reset();
  Picture->UpdateScanInfo();
  PutPictureInto(w.ClipRect());
  // The handles are the corners of the rectangle the picture went into,
  // also after a corner drag moved them elsewhere.
  if (!ClipActive) ClipArea = w.ClipRect();
  RefreshView();
}

void TToolController::PutPictureInto(const TRect& Dest) {
  const TRect src = Rect(0, 0, Picture->Width(), Picture->Height());
  Session.Recorder().PutPicture(Dest, *Picture, src, PictureFile, PictureSha256);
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
  // Centred on the pointer, not on the corner, but kept inside the sheet:
  // at a corner of the sheet the whole square shows, not a quarter of it.
  TRect r = Rect(Sub(MouseX, 5), Sub(MouseY, 5), Add(MouseX, 5), Add(MouseY, 5));
  const int32_t dx = r.Left < FullRect.Left     ? Sub(FullRect.Left, r.Left)
                     : r.Right > FullRect.Right ? Sub(FullRect.Right, r.Right)
                                                : 0;
  const int32_t dy = r.Top < FullRect.Top         ? Sub(FullRect.Top, r.Top)
                     : r.Bottom > FullRect.Bottom ? Sub(FullRect.Bottom, r.Bottom)
                                                  : 0;
  HandleMarker = Rect(Add(r.Left, dx), Add(r.Top, dy), Add(r.Right, dx), Add(r.Bottom, dy));
  c.Rectangle(HandleMarker);
  AddDirty(HandleMarker);
  ShowDisplay();
}

void TToolController::SetHandleCode(uint8_t Code) {
  HandleCode = Code;
  FWindow.ShowHandleCursor(Code);
}

void TToolController::EraseHandleMarker() {
  ChangedArea = HandleMarker;
  RefreshView();
}

void TToolController::PictureTool() {
  if (!Picture) return;
  switch (MouseAction) {
    case MousePress:
      if (HandleCode != 0) ToolState = PointerDragging;
      break;
    case MouseRelease: ToolState = PointerTracking; break;
    case MouseMove:
      if (ToolState == PointerTracking) {
        const uint8_t code = HandleCodeAt();
        if (code != HandleCode) {
          EraseHandleMarker();
          if (code != 0) DrawHandleMarker();
        }
        SetHandleCode(code);
      } else if (ToolState == PointerDragging) {
        if (HandleCode != 0) EraseHandleMarker();
        MoveHandleEdges();
        ClearWork();
        ApplyStretchMode();
        PutPictureInto(ClipArea);
        // The cleared sheet changed everywhere, not only in the old and the
        // new picture rectangle: the screen shows what a save would write.
        ChangedArea = FullRect;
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
