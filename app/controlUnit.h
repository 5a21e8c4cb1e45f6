#pragma once
// controlUnit: the exerciser's tool controller. It turns mouse events on the
// drawing area into TCorvex drawing calls and keeps the screen in step.
//
// Two surfaces of the drawing area's size: WorkSurface holds the drawing,
// DisplaySurface is a copy of it with the transient overlays (rubber bands,
// markers, the arc guide, the clip frame). Every change reaches the screen in
// two copies: ChangedArea from work to display, then DirtyArea from display
// to the paint box.
//
// The program-wide state lives in one TToolController, owned by the main
// window and shared by the tools and the window.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/Session.h"
#include "script/Script.h"
#include "surface/Corvex.h"
#include "toolkit/graphics/Canvas.h"
#include "toolkit/graphics/Types.h"

// Tool numbers are the button numbers of the tool bar; 10 is never used.
inline constexpr uint8_t ToolClear = 0;
inline constexpr uint8_t ToolClipRect = 1;
inline constexpr uint8_t ToolDot = 2;
inline constexpr uint8_t ToolLine = 3;
inline constexpr uint8_t ToolEllipse = 4;
inline constexpr uint8_t ToolArc = 5;
inline constexpr uint8_t ToolRectangle = 6;
inline constexpr uint8_t ToolFloodFill = 7;
inline constexpr uint8_t ToolPolygon = 8;
inline constexpr uint8_t ToolPicture = 9;
inline constexpr uint8_t NoTool = 11;

// ToolState values. One byte serves every tool; 0 is idle for all of them.
// "line", "ellipse", "rectangle", "cliprect" and the first phase of "arc":
inline constexpr uint8_t BandIdle = 0;
inline constexpr uint8_t BandPressed = 1;    // start stored, nothing drawn yet
inline constexpr uint8_t BandDragging = 2;   // a band is on the display
inline constexpr uint8_t BandFinishing = 3;  // only while the release draws the shape
// "arc":
inline constexpr uint8_t ArcIdle = 0;
inline constexpr uint8_t ArcPressed = 1;        // pressed on the box's first corner
inline constexpr uint8_t ArcDraggingBox = 2;    // dragging the bounding box
inline constexpr uint8_t ArcBoxFixed = 3;       // box fixed, guide not drawn yet
inline constexpr uint8_t ArcChoosingStart = 4;  // the guide follows the pointer
inline constexpr uint8_t ArcDraggingEnd = 5;    // guide and arc follow the pointer
inline constexpr uint8_t ArcFinishing = 6;      // only while the release draws the arc
// "polygon" and "picture":
inline constexpr uint8_t PointerTracking = 0;  // following the pointer
inline constexpr uint8_t PointerDragging = 1;  // dragging a point or a handle

// MouseAction values.
inline constexpr uint8_t MousePress = 0;
inline constexpr uint8_t MouseRelease = 1;
inline constexpr uint8_t MouseMove = 2;

// The empty sheet: pale yellow at level 3 with a grey grid every 20 pixels
// (script::DrawEmptySheet, which a script's "clear" draws too).
inline constexpr TColor SheetColor = script::SheetColor;
inline constexpr TColor GridColor = script::GridColor;
inline constexpr int32_t GridPitch = script::GridPitch;

// The sixteen points of the polygon tool at start-up.
inline constexpr std::array<TPoint, 16> InitialPolyPoints = {{
    {50, 250},
    {100, 200},
    {100, 150},
    {200, 175},
    {250, 50},
    {300, 125},
    {350, 150},
    {400, 220},
    {450, 250},
    {450, 300},
    {300, 350},
    {300, 400},
    {250, 450},
    {200, 420},
    {150, 350},
    {150, 300},
}};

// How the calls of a replayed script become steps of the session.
enum class TReplaySteps : uint8_t { EachCall, AllInOne };
// What a replay reports as it goes: the calls done of the total. Answering
// false stops it.
using TReplayProgress = std::function<bool(size_t Done, size_t Total)>;

// What the controller needs of the main window.
class TToolWindow {
 public:
  virtual ~TToolWindow() = default;
  virtual TCanvas& PaintBoxCanvas() = 0;       // PaintBox1's canvas (what the screen shows)
  virtual void InvalidatePaintBox() = 0;       // repaint PaintBox1 from DisplaySurface
  virtual void ReleaseBtn(uint8_t BtnNr) = 0;  // mainbtn.ReleaseBtn
  virtual int StretchModeItem() = 0;           // selected item of "stretch mode"
  virtual bool ExecuteOpenDialog(std::string& FileName) = 0;  // OpenDialog1
  // The drawing area's cursor for the picture handle under the pointer:
  // a diagonal resize cursor over a corner, the cross over none (code 0).
  virtual void ShowHandleCursor(uint8_t HandleCode) = 0;
};

class TToolController {
 public:
  explicit TToolController(TToolWindow& Window);
  TToolController(const TToolController&) = delete;
  TToolController& operator=(const TToolController&) = delete;

  // --- Surfaces: created in FormCreate, freed in FormDestroy ---
  std::unique_ptr<TCorvex> WorkSurface;     // the drawing
  std::unique_ptr<TCorvex> DisplaySurface;  // drawing plus overlays; shown by PaintBox1
  std::shared_ptr<TCorvex> Picture;         // the loaded bitmap, or null; undo steps share it

  // --- Rectangles ---
  TRect FullRect{};  // the whole drawing area
  TRect ClipArea{};  // the user's clip rectangle (FullRect when none)
  bool ClipActive = false;
  TRect ChangedArea{};  // work-surface rectangle the next RestoreDisplay copies
  TRect DirtyArea{};    // display rectangle still to be shown
  bool DirtyPending = false;

  // --- Tool selection and input ---
  uint8_t CurrentTool = NoTool;
  uint8_t ToolState = BandIdle;
  uint8_t MouseAction = 0;
  int32_t MouseX = 0, MouseY = 0;

  // --- Stored points of the shape tools ---
  int32_t StartX = 0, StartY = 0, EndX = 0, EndY = 0;
  int32_t ArcFromX = 0, ArcFromY = 0, ArcToX = 0, ArcToY = 0;
  int32_t GuideX = 0, GuideY = 0;

  // --- Current settings, written by the window's controls ---
  TColor CurPenColor = clBlack;
  uint8_t CurPenWidth = 1;
  uint8_t CurPenLevel = 0;
  uint8_t CurPenStyle = 0;
  uint8_t CurArrowFlags = 0;
  TColor CurBrushColor = clWhite;
  uint8_t CurBrushLevel = 3;
  bool CurBrushOn = true;
  uint8_t CurFillSize = 0;
  uint8_t CurFillStyle = 0;
  uint8_t CurRectRadius = 0;

  // --- Polygon tool ---
  std::array<TPoint, 16> PolyPoints = InitialPolyPoints;
  uint8_t PolyIndex = 0;
  bool PolyHover = false;
  bool PolyHoverPrev = false;
  TRect PolyMarker{};

  // --- Picture tool ---
  uint8_t HandleCode = 0;
  TRect HandleMarker{};

  // --- Undo, redo and the session script ---
  // Every finished change to WorkSurface is a step of Session; the tools
  // draw on it through Session.Recorder().
  TSession Session;
  bool AreaButtonHeld = false;  // a press on the drawing area not yet released
  std::string PictureFile;      // the file Picture was loaded from ("" for none)
  std::string PictureSha256;    // and its checksum
  // Ctrl+Z and Ctrl+Shift+Z / Ctrl+Y: nothing while a button is held on
  // the drawing area. An unfinished gesture with no button held (an arc
  // waiting for its second drag) is ended instead, and nothing else done.
  // The tool state the step changed comes back with its pixels.
  void Undo();
  void Redo();
  // Raises EFileError with what the session has to say about its record
  // file (a write that failed, a recording that stopped), once; called at
  // the end of each input event, when the screen is up to date.
  void ReportRecording();
  // Draws a script on the work surface and shows it, as the session's next
  // steps: a step for each call (--replay) or one for all of them (Ctrl+O).
  // All or nothing: a call that fails raises EScriptError, and a Progress
  // that answers false (Cancel) makes it return false; either way the
  // drawing, the history and the script stay as they were.
  // Options.OnCall hears of each call after its step, and may raise to stop.
  bool ReplayScript(const script::TCheckedScript& Script, const script::TReplayOptions& Options,
                    TReplaySteps Steps, const TReplayProgress& Progress = {});

  // --- Dispatcher ---
  // Routes a mouse event to the current tool; a step ends after it unless
  // a button is still held on the drawing area. An error raised by a tool
  // ends the gesture (EndGesture) on its way to the caller.
  void DispatchMouse();
  // Ends whatever gesture the current tool is in: it is idle again, and
  // every overlay goes (the whole display is restored from the work
  // surface and shown), so that screen and drawing agree. Called when a
  // tool reports an error and when another tool is chosen.
  void EndGesture();

  // --- Refresh machinery ---
  void AddDirty(const TRect& R);
  // ChangedArea := UnionRects(ChangedArea, R): the next restore covers R too.
  void AddChanged(const TRect& R);
  void RestoreDisplay();
  void ShowDisplay();
  void RefreshView();

  // --- Shared operations ---
  void ApplySettings(TCorvex& S);
  // The pen (colour, level, width) and the brush (colour, level) settings
  // alone, for the tools that take only those.
  void ApplyPen(TCorvex& S) const;
  void ApplyBrush(TCorvex& S) const;
  void SetBandPen();
  void DrawClipFrame();
  void ClearWork();
  void ClearAll();
  void ClearButton();  // the "clear" button (tool 0)
  void CancelClip();   // the "cliprect" button (tool 1)

  // --- Tools ---
  void DotTool();
  void TwoPointTool();
  void DrawShape(TCorvex& S);
  void DrawShape(script::TRecorder& S);  // on the work surface, recorded
  void ClipTool();
  void ArcTool();
  void DrawArcGuide(int32_t X, int32_t Y);
  void InflateByPenWidth(TRect& R) const;
  void FloodFillTool();
  void DrawPolygon();
  void PolygonTool();
  void DrawPointMarker(const TRect& R);
  // Frees the loaded picture when the "picture" button is pressed again. It
  // is kept aside until the next LoadPicture knows whether a new one loaded:
  // a file that cannot be read leaves the earlier picture in place.
  void FreePicture();
  void LoadPicture();
  void PictureTool();
  uint8_t HandleCodeAt() const;
  void DrawHandleMarker();
  void EraseHandleMarker();
  // HandleCode := Code, and the cursor that shows it.
  void SetHandleCode(uint8_t Code);

  // Frees the surfaces and any picture (FormDestroy).
  void FreeSurfaces();

 private:
  void RouteMouse();
  // DrawPolygon without its refresh: the polygon on the work surface.
  void PaintPolygon();
  // The whole picture into Dest of the work surface. A picture that cannot
  // be fitted raises the copy's error with a message that says why.
  void PutPictureInto(const TRect& Dest);
  // The rubber band of the two-point and clip tools. StartBand is the
  // press: in BandIdle it stores the start and returns true. MoveBand is
  // the move: in BandPressed or BandDragging it wipes the previous band,
  // stores the end, draws the new band with DrawBand (which returns its
  // rectangle) and shows it.
  bool StartBand();
  void MoveBand(TRect (TToolController::*DrawBand)());
  TRect DrawShapeBand();
  TRect DrawClipBand();
  void ApplyStretchMode();
  // The tool state a step keeps (Session.CaptureState), and going on from
  // one that undo or redo gave back.
  TStepState StepState() const;
  void ShowUndone(const std::optional<TUndone>& Undone);
  // Ends an arc that waits for its second gesture; true when there was one.
  bool EndWaitingGesture();
  void ReplayCalls(const script::TCheckedScript& Script, const script::TReplayOptions& Options,
                   TReplaySteps Steps, const TReplayProgress& Progress);
  void MoveHandleEdges();
  TCanvas& DisplayCanvas() { return DisplaySurface->Canvas(); }

  TToolWindow& FWindow;
  std::shared_ptr<TCorvex> FPreviousPicture;  // freed picture, kept until the next load settles
  std::string FPreviousPictureFile, FPreviousPictureSha256;
};
