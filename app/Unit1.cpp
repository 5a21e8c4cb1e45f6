// The main window: layout, start-up and shutdown, grid snapping, the tool
// bar's labels and actions, the settings controls, the previews and the
// keys. Its files (saving, the close question, Ctrl+O) are in Unit1Files.cpp.
#include "app/Unit1.h"

#include "toolkit/graphics/Checked.h"

using namespace checked;

// Builds the main window in code and turns its events into calls on the tool controller. The
// constructor creates the controls, binds their handlers and then runs the create event, which
// makes the drawing and preview surfaces. Mouse events are snapped and handed to the controller as
// an action and a point, while setting handlers store one value in the controller and, where a
// preview depends on it, redraw that preview. The controller draws on surfaces the window only
// copies to the screen, and calls back into the window for its canvas, cursor, dialog and buttons.
// At shutdown the surfaces go before the controls.
TForm1* Form1 = nullptr;

// Adding 5 before the truncating division moves halves up: 14 gives 19 / 10 = 1 and so 10, while
// 15 gives 20 / 10 = 2 and so 20. Add and Mul are the checked forms; SetMousePoint deals with the
// error for a coordinate too far out.
int32_t SnapToGrid(int32_t v) { return Mul(Add(v, 5) / 10, 10); }

namespace {

// Shared first step of the helpers below. The form is passed both as the owner, which puts the
// control in the component list that FormPaint walks, and as the parent it is shown in. The order
// of the calls in BuildControls is therefore the order of that list.
template <class T>
T* Place(TForm1* form, const char* name, int left, int top, int width, int height) {
  T* control = new T(form);
  control->Name = name;
  control->SetParent(form);
  control->SetBounds(left, top, width, height);
  return control;
}

TLabel* PlaceLabel(TForm1* form, const char* name, int left, int top, int width, int height,
                   const char* caption) {
  TLabel* label = Place<TLabel>(form, name, left, top, width, height);
  label->SetCaption(caption);
  return label;
}

// A static text showing an up-down's position: right-aligned, sunken,
// MS Sans Serif 13 pixels bold.
TStaticText* PlaceStaticText(TForm1* form, const char* name, int left, int top, int width,
                             int height, const char* caption) {
  TStaticText* text = Place<TStaticText>(form, name, left, top, width, height);
  text->Font.Name = "MS Sans Serif";
  text->Font.Height = 13;
  text->Font.Bold = true;
  text->FontChanged();
  text->SetCaption(caption);
  return text;
}

// The static text has to exist already, so each caller places it first. The range is set before
// the position, so that a start value such as 1 for a range of 1 to 32 meets its own limits and
// not the defaults.
TUpDown* PlaceUpDown(TForm1* form, const char* name, int left, int top, int width, int height,
                     TStaticText* associate, int min, int max, int position) {
  TUpDown* upDown = Place<TUpDown>(form, name, left, top, width, height);
  upDown->Min = min;
  upDown->Max = max;
  upDown->SetAssociate(associate);
  upDown->SetPosition(position);
  return upDown;
}

TCheckBox* PlaceCheckBox(TForm1* form, const char* name, int left, int top, int width, int height,
                         const char* caption, bool checked) {
  TCheckBox* box = Place<TCheckBox>(form, name, left, top, width, height);
  box->SetCaption(caption);
  box->SetChecked(checked);
  return box;
}

// The items go in before the index, since index 0 needs an item to refer to. Each group therefore
// starts with its first entry selected.
TRadioGroup* PlaceRadioGroup(TForm1* form, const char* name, int left, int top, int width,
                             int height, const char* caption, std::vector<std::string> items) {
  TRadioGroup* group = Place<TRadioGroup>(form, name, left, top, width, height);
  group->SetCaption(caption);
  group->SetItems(std::move(items));
  group->SetItemIndex(0);
  return group;
}

// Takes only a position, unlike the other helpers: the picker's size follows from its square size,
// depth and border.
Tkwo7ColorPicker* PlaceColorPicker(TForm1* form, const char* name, int left, int top) {
  auto* picker = new Tkwo7ColorPicker(form);
  picker->Name = name;
  picker->SetParent(form);
  picker->SetLeft(left);
  picker->SetTop(top);
  picker->Setdirection(Tcolorboxdir::cbHor);
  picker->Setcolordepth(TcolorDepth::cb64);  // before Csquare: cb64 allows up to 20
  picker->SetCsquare(15);
  picker->Setborder(2);  // 245 x 65
  picker->Setborderlight(0xFFFFFF);
  picker->Setborderdark(0);
  return picker;
}

}  // namespace

// The order of the last steps matters. BindEvents dereferences the control pointers, so
// BuildControls must have set them, and DoCreate must follow BindEvents, because FormCreate is
// reached only through the OnCreate handler bound there.
TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  Name = "Form1";
  SetCaption(FormCaption);
  // The height is 597 + 20 = 617; the status line lies in the strip below the bench.
  SetClientSize(FormClientWidth, BenchHeight + StatusLineHeight);  // single border: not resizable
  SetColor(clBtnFace);
  Font.Name = "MS Sans Serif";
  Font.Height = 11;
  FontChanged();
  // Lets FormKeyDown see the keys even while a control of the form has the focus.
  KeyPreview = true;
  BuildControls();
  BindEvents();
  CentreOnScreen();
  DoCreate();
}

// FDestroyed tells whether FormDestroy has run already, so the surfaces are released once on
// either way out.
TForm1::~TForm1() {
  // Freed without Free(): the surfaces still go before the controls.
  if (!FDestroyed) FormDestroy(this);
  // The handler captures this form. Clearing it keeps the base class destructor from calling into
  // a form whose own members are already gone.
  OnDestroy = nullptr;
}

// Start values are set while no handler is bound, so none of them can reach UpdateLinePreview or
// UpdateFillPreview before the preview surfaces exist. It also means that nothing here copies
// these values into Controller: its own defaults have to agree with what the controls show, for
// instance pen width 1, brush level 3 and brush on.
void TForm1::BuildControls() {
  mainbtn = new TKwoArrayBtn(this);
  mainbtn->Name = "mainbtn";
  mainbtn->SetParent(this);
  mainbtn->SetLeft(16);
  mainbtn->SetTop(8);
  mainbtn->SetColumns(10);
  mainbtn->SetRows(1);
  mainbtn->SetBtnWidth(75);
  mainbtn->SetBtnHeight(45);
  mainbtn->SetBtnSpacing(5);
  // Width: 10 buttons of 75, 9 gaps of 5 and 2 borders of 5 make 750 + 45 + 10 = 805. Height: 45 +
  // 2 * 5 = 55. The column count has to stay in step with Captions, which is indexed by button
  // number.
  mainbtn->SetBorder(5);  // 805 x 55
  mainbtn->SetBtnEdge(1);
  mainbtn->SetBtnShape(TBtnShape::bs3D);
  mainbtn->Font.Name = "MS Sans Serif";
  mainbtn->Font.Height = 13;
  mainbtn->Font.Bold = true;
  mainbtn->FontChanged();

  // The odd size makes the last grid points part of the area: x runs from 0 to 600 and y from 0 to
  // 500, so a point snapped to 600 or 500 is still a pixel of the surfaces, which take their size
  // from this box.
  PaintBox1 = Place<TPaintBox>(this, "PaintBox1", 304, 80, 601, 501);
  PaintBox1->SetCursor(TCursor::crCross);  // pointing at pixels
  Label7 = PlaceLabel(this, "Label7", 16, 72, 39, 13, "penstyle");
  linebox = Place<TPaintBox>(this, "linebox", 16, 96, 169, 40);
  stretchgroup = PlaceRadioGroup(this, "stretchgroup", 208, 72, 81, 65, "stretch mode",
                                 {"full source", "full dest"});
  Label10 = PlaceLabel(this, "Label10", 16, 152, 49, 13, "brushcolor");
  Label11 = PlaceLabel(this, "Label11", 72, 152, 30, 13, "fillstyle");
  brushbox = Place<TPaintBox>(this, "brushbox", 16, 176, 40, 40);
  fillbox = Place<TPaintBox>(this, "fillbox", 72, 176, 40, 40);
  Label12 = PlaceLabel(this, "Label12", 128, 168, 42, 13, "fillpattern");
  StaticText7 = PlaceStaticText(this, "StaticText7", 128, 192, 49, 20, "0");
  fillstyleUD = PlaceUpDown(this, "fillstyleUD", 177, 192, 18, 20, StaticText7, 0, 15, 0);
  fillpatgroup =
      PlaceRadioGroup(this, "fillpatgroup", 208, 152, 81, 65, "fillsize", {"8   pix", "24 pix"});
  arr1check = PlaceCheckBox(this, "arr1check", 16, 232, 81, 17, "begin arrow", false);
  arr2check = PlaceCheckBox(this, "arr2check", 16, 256, 73, 17, "end arrow", false);
  Label8 = PlaceLabel(this, "Label8", 128, 232, 50, 13, "arrow style");
  StaticText1 = PlaceStaticText(this, "StaticText1", 128, 248, 50, 20, "0");
  arrowstyleUD = PlaceUpDown(this, "arrowstyleUD", 178, 248, 18, 20, StaticText1, 0, 15, 0);
  Label9 = PlaceLabel(this, "Label9", 208, 232, 49, 13, "rect radius");
  statictext2 = PlaceStaticText(this, "statictext2", 208, 248, 33, 20, "0");
  radiusUD = PlaceUpDown(this, "radiusUD", 241, 248, 18, 20, statictext2, 0, 20, 0);
  Label4 = PlaceLabel(this, "Label4", 16, 288, 43, 13, " penlevel");
  statictext3 = PlaceStaticText(this, "statictext3", 16, 304, 41, 25, "0");
  penlevelUD = PlaceUpDown(this, "penlevelUD", 57, 304, 18, 25, statictext3, 0, 3, 0);
  Label2 = PlaceLabel(this, "Label2", 136, 288, 43, 13, "penwidth");
  statictext4 = PlaceStaticText(this, "statictext4", 136, 304, 41, 25, "1");
  penwidthUD = PlaceUpDown(this, "penwidthUD", 177, 304, 18, 25, statictext4, 1, 32, 1);
  Label3 = PlaceLabel(this, "Label3", 208, 288, 39, 13, "penstyle");
  statictext5 = PlaceStaticText(this, "statictext5", 208, 304, 33, 25, "0");
  penstyleUD = PlaceUpDown(this, "penstyleUD", 241, 304, 18, 25, statictext5, 0, 19, 0);
  Label1 = PlaceLabel(this, "Label1", 16, 344, 41, 13, "pencolor");
  kwo7ColorPicker1 = PlaceColorPicker(this, "kwo7ColorPicker1", 16, 368);
  Label6 = PlaceLabel(this, "Label6", 16, 440, 48, 13, "brushlevel");
  statictext6 = PlaceStaticText(this, "statictext6", 16, 456, 49, 25, "3");
  brushlevelUD = PlaceUpDown(this, "brushlevelUD", 65, 456, 19, 25, statictext6, 0, 3, 3);
  brushcheck = PlaceCheckBox(this, "brushcheck", 96, 464, 65, 17, "brush", true);
  brushcheck->Font.Bold = true;
  brushcheck->FontChanged();
  Label5 = PlaceLabel(this, "Label5", 16, 488, 49, 13, "brushcolor");
  kwo7ColorPicker2 = PlaceColorPicker(this, "kwo7ColorPicker2", 16, 512);

  BuildDialogs();

  // Shares the left edge and width of PaintBox1. It starts at 597 + 3 = 600 and is 13 high, which
  // fits the strip that ends at 617.
  StatusLine = PlaceLabel(this, "StatusLine", 304, BenchHeight + 3, 601, 13, "");
  Magnifier = new TMagnifier(this);
  // Gives the magnifier window a way back to the same toggle that Ctrl+M uses in FormKeyDown.
  Magnifier->OnToggleKey = [this] { ToggleMagnifier(); };
}

// Each dialog's title says what it does.
void TForm1::BuildDialogs() {
  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->Name = "OpenDialog1";
  OpenDialog1->Title = "Open picture";
  OpenDialog1->DefaultExt = "bmp";
  // The loader reads more than bitmaps; the second entry saves typing the
  // names of the others.
  OpenDialog1->Filter = "bitmap|*.bmp|all pictures|*.bmp;*.png;*.jpg;*.jpeg;*.gif";
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->Name = "SaveDialog1";
  SaveDialog1->Title = "Save drawing";
  SaveDialog1->DefaultExt = "bmp";
  // A name typed without an extension takes the chosen filter's, which
  // then decides the format.
  SaveDialog1->Filter = "Bitmap|*.bmp|PNG|*.png";
  ScriptDialog = new TSaveDialog(this);
  ScriptDialog->Name = "ScriptDialog";
  ScriptDialog->Title = "Save session script";
  ScriptDialog->DefaultExt = "cvx";
  ScriptDialog->Filter = "Session script|*.cvx";
  // Extension and filter match those of ScriptDialog, so that a script saved with the one is
  // listed by the other.
  OpenScriptDialog = new TOpenDialog(this);
  OpenScriptDialog->Name = "OpenScriptDialog";
  OpenScriptDialog->Title = "Open session script";
  OpenScriptDialog->DefaultExt = "cvx";
  OpenScriptDialog->Filter = "Session script|*.cvx";
  ReplayProgress = new TProgressDialog(this);
  ReplayProgress->Name = "ReplayProgress";
  ReplayProgress->Title = "Replaying session script";
}

// The handlers capture a plain pointer to this form, so they are valid only as long as the form
// lives. Every control used here must have been created by BuildControls.
void TForm1::BindEvents() {
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
  OnPaint = [this](TObject* s) { FormPaint(s); };
  OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { FormKeyDown(s, k, sh); };
  OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };

  mainbtn->onBtnChange = [this](TObject* s, uint8_t n, TBtnStatus st, TMouseButton b) {
    mainbtnBtnChange(s, n, st, b);
  };
  mainbtn->onBtnRepress = [this](TObject* s, uint8_t n, TBtnStatus st, TMouseButton b) {
    mainbtnBtnRepress(s, n, st, b);
  };
  mainbtn->onBtnPaint = [this](TObject* s, uint8_t n, TBtnStatus st) { mainbtnBtnPaint(s, n, st); };

  PaintBox1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    PaintBox1MouseDown(s, b, sh, x, y);
  };
  PaintBox1->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
    PaintBox1MouseMove(s, sh, x, y);
  };
  PaintBox1->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    PaintBox1MouseUp(s, b, sh, x, y);
  };
  PaintBox1->OnPaint = [this](TObject* s) { PaintBox1Paint(s); };
  // Only the flag changes; the last point is kept. InspectPointer then empties the status line,
  // while an open magnifier stays on that last point.
  PaintBox1->OnMouseLeave = [this](TObject*) {
    FPointerOver = false;
    InspectPointer();
  };
  linebox->OnPaint = [this](TObject* s) { lineboxPaint(s); };
  brushbox->OnPaint = [this](TObject* s) { brushboxPaint(s); };
  fillbox->OnPaint = [this](TObject* s) { fillboxPaint(s); };

  penwidthUD->OnClick = [this](TObject* s) { penwidthUDClick(s); };
  penstyleUD->OnClick = [this](TObject* s) { penstyleUDClick(s); };
  penlevelUD->OnClick = [this](TObject* s) { penlevelUDClick(s); };
  arrowstyleUD->OnClick = [this](TObject* s) { arrowstyleUDClick(s); };
  arr1check->OnClick = [this](TObject* s) { arr1checkClick(s); };
  arr2check->OnClick = [this](TObject* s) { arr1checkClick(s); };  // one handler for both
  brushcheck->OnClick = [this](TObject* s) { brushcheckClick(s); };
  brushlevelUD->OnClick = [this](TObject* s) { brushlevelUDClick(s); };
  radiusUD->OnClick = [this](TObject* s) { radiusUDClick(s); };
  fillstyleUD->OnClick = [this](TObject* s) { fillstyleUDClick(s); };
  fillpatgroup->OnClick = [this](TObject* s) { fillpatgroupClick(s); };
  stretchgroup->OnClick = [this](TObject* s) { stretchgroupClick(s); };
  kwo7ColorPicker1->OnSelect = [this](TObject* s, int32_t c) { kwo7ColorPicker1Select(s, c); };
  kwo7ColorPicker2->OnSelect = [this](TObject* s, int32_t c) { kwo7ColorPicker2Select(s, c); };
}

// --- Start-up and shutdown --------------------------------------------------

void TForm1::FormCreate(TObject*) {
  TToolController& c = Controller;
  c.FullRect = Rect(0, 0, PaintBox1->Width(), PaintBox1->Height());
  PaintBox1->Canvas().CopyMode = TCopyMode::cmSrcCopy;

  // The work surface holds the drawing itself: the session is attached to it, and the status line
  // and magnifier read it. The display surface made below has the same size and is the one
  // PaintBox1Paint shows.
  c.WorkSurface = std::make_unique<TCorvex>();
  c.WorkSurface->SetWidth(PaintBox1->Width());
  c.WorkSurface->SetHeight(PaintBox1->Height());
  c.WorkSurface->Canvas().CopyMode = TCopyMode::cmSrcCopy;
  c.WorkSurface->SetClipRect(c.FullRect);
  // Clipping starts out as the whole sheet.
  c.ClipArea = c.FullRect;
  c.Session.Attach(*c.WorkSurface);

  c.DisplaySurface = std::make_unique<TCorvex>();
  c.DisplaySurface->SetWidth(PaintBox1->Width());
  c.DisplaySurface->SetHeight(PaintBox1->Height());
  c.DisplaySurface->Canvas().CopyMode = TCopyMode::cmSrcCopy;
  c.DisplaySurface->SetClipRect(c.FullRect);

  LinePreview = std::make_unique<TCorvex>();
  LinePreview->SetWidth(linebox->Width());
  LinePreview->SetHeight(linebox->Height());
  LinePreview->SetClipRect(Rect(0, 0, LinePreview->Width(), LinePreview->Height()));

  FillPreview = std::make_unique<TCorvex>();
  FillPreview->SetWidth(fillbox->Width());
  FillPreview->SetHeight(fillbox->Height());
  FillPreview->SetClipRect(Rect(0, 0, FillPreview->Width(), FillPreview->Height()));

  c.ClearAll();
  c.Session.Restart();  // the empty sheet is where the session starts
  MarkDrawingSaved();   // and nothing of it needs saving
  mainbtn->Canvas().Font.SetSize(10);
  mainbtn->Canvas().Font.Bold = true;
}

// FDestroyed is set first, so that an InspectPointer still to come returns at once. The magnifier
// holds the address of the work surface and must let go of it before FreeSurfaces.
void TForm1::FormDestroy(TObject*) {
  FDestroyed = true;
  Magnifier->SetDrawing(nullptr);
  Controller.FreeSurfaces();
  LinePreview.reset();
  FillPreview.reset();
}

// Draws the previews from the current settings; until then their surfaces hold no sample. Needs
// the surfaces from FormCreate.
void TForm1::FormActivate(TObject*) {
  UpdateLinePreview();
  UpdateFillPreview();
}

// --- Mouse on the drawing area ----------------------------------------------

void TForm1::SetMousePoint(TShiftState Shift, int X, int Y) {
  try {
    const int32_t x = (Shift & ssShift) ? X : SnapToGrid(X);
    const int32_t y = (Shift & ssShift) ? Y : SnapToGrid(Y);
    Controller.MouseX = x;
    Controller.MouseY = y;
  } catch (...) {
    // A point too far out to snap: the report's box takes the rest of the
    // gesture, as for an error of a tool.
    Controller.EndGesture();
    // Passed on so that the caller does not go on to DispatchMouse with the old point.
    throw;
  }
}

// Keeps the point as reported, not snapped, since the status line and magnifier show the actual
// pixel. The handlers call it before SetMousePoint, so the point is recorded even if snapping
// raises.
void TForm1::PointerAt(int X, int Y) {
  FPointerX = X;
  FPointerY = Y;
  FPointerOver = true;
}

void TForm1::PaintBox1MouseDown(TObject*, TMouseButton, TShiftState Shift, int X, int Y) {
  // Declared first and so destroyed last: the pixel is read after the tool has drawn. It also runs
  // while an error unwinds, which is why InspectPointer must not throw.
  TInspectAfter inspect{*this};
  PointerAt(X, Y);
  SetMousePoint(Shift, X, Y);
  // DispatchMouse takes no arguments; action and point must both be in the controller before the
  // call.
  Controller.MouseAction = MousePress;
  Controller.DispatchMouse();
}

// Forwards moves whether or not a button is down; telling a drag from a hover is left to the
// controller.
void TForm1::PaintBox1MouseMove(TObject*, TShiftState Shift, int X, int Y) {
  TInspectAfter inspect{*this};
  PointerAt(X, Y);
  SetMousePoint(Shift, X, Y);
  Controller.MouseAction = MouseMove;
  Controller.DispatchMouse();
}

void TForm1::PaintBox1MouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  TInspectAfter inspect{*this};
  // A release is handled at the point of the last press or move.
  Controller.MouseAction = MouseRelease;
  Controller.DispatchMouse();
}

// --- Painting -----------------------------------------------------------------

void TForm1::PaintBox1Paint(TObject*) {
  // The surface is missing before FormCreate and after FormDestroy, and a paint event at such a
  // time draws nothing.
  if (Controller.DisplaySurface) PaintBox1->Canvas().Draw(0, 0, *Controller.DisplaySurface);
}

void TForm1::lineboxPaint(TObject*) {
  if (LinePreview) linebox->Canvas().Draw(0, 0, *LinePreview);
}

void TForm1::fillboxPaint(TObject*) {
  if (FillPreview) fillbox->Canvas().Draw(0, 0, *FillPreview);
}

// Has no surface of its own: it fills the box from the current brush colour, so a change of colour
// shows only after the box is invalidated.
void TForm1::brushboxPaint(TObject*) {
  TCanvas& c = brushbox->Canvas();
  c.Brush.Color = Controller.CurBrushColor;
  c.Brush.Style = TBrushStyle::bsSolid;
  c.FillRect(Rect(0, 0, brushbox->Width(), brushbox->Height()));
}

// The frames lie outside the paint boxes, on the form's own canvas, so the form has to draw them.
// A new paint box gets its frame without further code here, as long as it is among the components
// looked at.
void TForm1::FormPaint(TObject*) {
  // The component count is a byte: at most 256 components are looked at.
  const int count = std::min(ComponentCount(), 256);
  for (int i = 0; i < count; ++i) {
    if (auto* box = dynamic_cast<TPaintBox*>(Components(i))) DrawSunkenFrame(box);
  }
}

// For linebox at (16, 96), 169 x 40, this gives l = 14, t = 94, r = 186 and b = 137. The control
// covers columns 16 to 184, so the two rings take columns 14, 15 and 185, 186. The rectangle
// passed on ends one past the frame, at (187, 138).
void TForm1::DrawSunkenFrame(TControl* Box) {
  TCanvas& c = Canvas();
  const int32_t l = Sub(Box->Left(), 2), t = Sub(Box->Top(), 2);
  const int32_t r = Add(Add(Box->Left(), Box->Width()), 1);
  const int32_t b = Add(Add(Box->Top(), Box->Height()), 1);
  // Two rings, the inner one touching the control: black top and left,
  // grey bottom and right. (r, b) is the frame's bottom-right pixel.
  DrawBevel(c, Rect(l, t, Add(r, 1), Add(b, 1)), 2, clBlack, 0xA0A0A0);
}

// --- Tool bar -----------------------------------------------------------------

void TForm1::mainbtnBtnChange(TObject*, uint8_t BtnNr, TBtnStatus, TMouseButton) {
  TInspectAfter inspect{*this};
  TToolController& c = Controller;
  // The tool left behind ends its gesture and takes its overlays along.
  c.EndGesture();
  try {
    ToolButtonAction(BtnNr);
  } catch (...) {
    // The event is closed on the error path too; otherwise it would stay open into the next press.
    c.Session.EndEvent(c.AreaButtonHeld);
    throw;
  }
  // "clear", the polygon and a picture copy end a step here.
  c.Session.EndEvent(c.AreaButtonHeld);
  c.ReportRecording();
}

// Goes through the full change handler, so the running gesture is ended and the event closed just
// as for a first press.
void TForm1::mainbtnBtnRepress(TObject* Sender, uint8_t BtnNr, TBtnStatus status,
                               TMouseButton button) {
  if (BtnNr == ToolPicture) mainbtnBtnChange(Sender, BtnNr, status, button);
}

// CurrentTool is set before the action, so the calls below already find the new tool there, and it
// stays set if one of them raises. The four tools that share a case start with no band under way;
// the polygon enters its tracking state before its first drawing.
void TForm1::ToolButtonAction(uint8_t BtnNr) {
  TToolController& c = Controller;
  c.CurrentTool = BtnNr;
  switch (BtnNr) {
    case ToolClear: c.ClearButton(); break;
    case ToolClipRect: c.CancelClip(); break;
    case ToolLine:
    case ToolEllipse:
    case ToolArc:
    case ToolRectangle: c.ToolState = BandIdle; break;
    case ToolPolygon:
      c.ToolState = PointerTracking;
      c.DrawPolygon();
      break;
    case ToolPicture:
      c.FreePicture();
      c.LoadPicture();
      break;
    default:  // "dot" and "floodfil" need nothing more
      break;
  }
}

void TForm1::mainbtnBtnPaint(TObject*, uint8_t BtnNr, TBtnStatus) {
  // Guards the array against a button number beyond the ten captions.
  if (BtnNr >= Captions.size()) return;
  const TRect r = mainbtn->GetBtnRect(BtnNr);
  const char* text = Captions[BtnNr];
  TCanvas& c = mainbtn->Canvas();
  // Centred; the halvings round down.
  const auto half = [](int32_t v) { return v >= 0 ? v / 2 : (v - 1) / 2; };
  // A text wider than its button gives a negative difference: 75 - 80 = -5 becomes (-5 - 1) / 2 =
  // -3, where plain division would give -2. A width of 40 gives 35 / 2 = 17 pixels on the left.
  const int32_t x = r.Left + half(mainbtn->BtnWidth() - c.TextWidth(text));
  const int32_t y = r.Top + half(mainbtn->BtnHeight() - c.TextHeight(text));
  c.TextOut(x, y, text);
}

// --- Settings -----------------------------------------------------------------

void TForm1::penwidthUDClick(TObject*) {
  // The up-down's range of 1 to 32 fits the byte stored here; the other up-downs stay within a
  // byte as well.
  Controller.CurPenWidth = ToUInt8(penwidthUD->Position());
  UpdateLinePreview();
}

void TForm1::penstyleUDClick(TObject*) {
  Controller.CurPenStyle = ToUInt8(penstyleUD->Position());
  UpdateLinePreview();
}

// Stores the level only; the line preview takes it up with the next call of UpdateLinePreview.
void TForm1::penlevelUDClick(TObject*) { Controller.CurPenLevel = ToUInt8(penlevelUD->Position()); }

// The style, 0 to 15, takes the low four bits and the high four are carried over: 0xA3 with
// position 5 becomes 0xA5. A style above 15 would spill into the flags.
void TForm1::arrowstyleUDClick(TObject*) {
  Controller.CurArrowFlags =
      uint8_t(ToUInt8(arrowstyleUD->Position()) | (Controller.CurArrowFlags & 0xF0));
  UpdateLinePreview();
}

// Rebuilds both flags from both boxes, so it does not matter which box was clicked. The other
// bits, among them the arrow style, are kept.
void TForm1::arr1checkClick(TObject*) {
  uint8_t flags = Controller.CurArrowFlags & ~(ArrowBegin | ArrowEnd);
  if (arr1check->Checked()) flags |= ArrowBegin;
  if (arr2check->Checked()) flags |= ArrowEnd;
  Controller.CurArrowFlags = flags;
  UpdateLinePreview();
}

void TForm1::brushcheckClick(TObject*) {
  Controller.CurBrushOn = brushcheck->Checked();
  UpdateLinePreview();
}

void TForm1::brushlevelUDClick(TObject*) {
  Controller.CurBrushLevel = ToUInt8(brushlevelUD->Position());
}

void TForm1::radiusUDClick(TObject*) { Controller.CurRectRadius = ToUInt8(radiusUD->Position()); }

void TForm1::fillstyleUDClick(TObject*) {
  Controller.CurFillStyle = ToUInt8(fillstyleUD->Position());
  UpdateFillPreview();
}

// Any index other than 0 or 1, such as -1 for no selection, leaves the last size in place; cast to
// a byte, -1 would become 255.
void TForm1::fillpatgroupClick(TObject*) {
  const int item = fillpatgroup->ItemIndex();
  if (item == 0 || item == 1) Controller.CurFillSize = uint8_t(item);
  UpdateFillPreview();
}

// The picture tool reads the stretch mode when it runs.
void TForm1::stretchgroupClick(TObject*) {}

void TForm1::kwo7ColorPicker1Select(TObject*, int32_t color) {
  Controller.CurPenColor = TColor(color);
  UpdateLinePreview();
}

// The brush colour shows in three places: the fill sample, the line sample and the swatch. The
// first two are redrawn on their surfaces, whereas the swatch only needs a repaint.
void TForm1::kwo7ColorPicker2Select(TObject*, int32_t color) {
  Controller.CurBrushColor = TColor(color);
  UpdateFillPreview();
  UpdateLinePreview();
  brushbox->Invalidate();
}

// --- Previews -----------------------------------------------------------------

void TForm1::UpdateLinePreview() {
  const TToolController& c = Controller;
  TCorvex& p = *LinePreview;
  // White has both low bits set: the background lies at level 3.
  p.Canvas().Brush.Color = clWhite;
  p.Canvas().Brush.Style = TBrushStyle::bsSolid;
  p.Canvas().FillRect(Rect(0, 0, p.Width(), p.Height()));
  p.SetPenColor(c.CurPenColor);
  p.SetBrushColor(c.CurBrushColor);
  p.SetBrushLevel(c.CurBrushLevel);
  p.SetPenLevel(c.CurPenLevel);
  p.SetPenStyle(c.CurPenStyle);
  p.SetPenWidth(c.CurPenWidth);
  p.ArrowFlags = c.CurArrowFlags;
  p.BrushEnabled = c.CurBrushOn;
  // In a box of 169 x 40 the line runs from (20, 20) to (149, 20), leaving the same margin at both
  // ends.
  const int32_t m = p.Height() / 2;
  p.Line(20, m, p.Width() - 20, m);
  linebox->Invalidate();
}

// The white background must come before the fill, because a flood fill spreads according to the
// pixels it finds; over the previous pattern it would not cover the box evenly.
void TForm1::UpdateFillPreview() {
  const TToolController& c = Controller;
  TCorvex& p = *FillPreview;
  // The canvas brush stays at its default, solid white.
  p.Canvas().FillRect(Rect(0, 0, p.Width(), p.Height()));
  p.SetFillStyle(c.CurFillStyle);
  p.FillSize = c.CurFillSize;
  p.SetBrushLevel(c.CurBrushLevel);
  p.SetBrushColor(c.CurBrushColor);
  // A flood fill never paints the ring along the edge: a white border stays.
  p.FloodFill(10, 10);
  fillbox->Invalidate();
}

// --- Keys -------------------------------------------------------------------

void TForm1::FormKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  // Ctrl alone (no Shift, Alt or mouse button with it), or Ctrl and Shift.
  // The key is not consumed.
  constexpr TShiftState held = ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle;
  // The mask drops any other bits of the state, and the comparison then demands exactly Ctrl. With
  // a mouse button held nothing matches, so undo, redo or a replay cannot start from here in the
  // middle of a drag.
  const bool ctrl = (Shift & held) == ssCtrl;
  const bool ctrlShift = (Shift & held) == (ssCtrl | ssShift);
  TInspectAfter inspect{*this};  // undo, redo and replays change the drawing
  if (ctrl && Key == 'P') {      // the drawing
    SaveDrawing();
  } else if (ctrl && Key == 'Q') {  // as the window's close button
    // Goes through OnCloseQuery, so the question about unsaved changes is asked here too.
    Close();
  } else if (ctrl && Key == 'S') {  // the session's script
    // A cancelled dialog writes nothing; the inspection declared above still runs on this return.
    if (!ScriptDialog->Execute()) return;
    Controller.Session.SaveScript(ScriptDialog->FileName);
  } else if (ctrl && Key == 'O') {  // a session script, drawn into the window
    OpenScript();
  } else if (ctrl && Key == 'Z') {
    Controller.Undo();
  } else if ((ctrlShift && Key == 'Z') || (ctrl && Key == 'Y')) {
    Controller.Redo();
  } else if (ctrl && Key == 'M') {
    ToggleMagnifier();
  }
}

// --- The pixel under the pointer ----------------------------------------------

void TForm1::ToggleMagnifier() {
  if (Magnifier->Widget()->isVisible()) {
    Magnifier->Close();
    return;
  }
  const bool first = !FMagnifierShown;
  Magnifier->Show();
  // Done only the first time, after Show; later openings leave the window's position alone.
  if (first) Magnifier->PlaceBeside(*this);  // off the sheet it magnifies, where it fits
  FMagnifierShown = true;
  // Must follow Show, since InspectPointer feeds the magnifier only while it is visible. Without
  // it the window would wait for the next mouse event.
  InspectPointer();
}

void TForm1::InspectPointer() noexcept {
  // Covers events that arrive before FormCreate or after FormDestroy, including a handler's
  // closing inspection once the surfaces are gone.
  if (FDestroyed || !Controller.WorkSurface) return;
  try {
    const TBitmap& drawing = *Controller.WorkSurface;
    const std::string status = FPointerOver ? PixelStatusText(drawing, FPointerX, FPointerY) : "";
    // Setting the caption only when it differs spares the label needless updates while the mouse
    // moves.
    if (status != StatusLine->Caption) StatusLine->SetCaption(status);
    if (Magnifier->Widget()->isVisible()) {
      // Hands over an address, not a copy, which is why FormDestroy sets it back to null.
      Magnifier->SetDrawing(&drawing);
      Magnifier->Track(FPointerX, FPointerY);
    }
  } catch (...) {
    // Showing a pixel never stands in the way of the event that moved it.
  }
}

// --- What the controller needs of the window --------------------------------

TCanvas& TForm1::PaintBoxCanvas() { return PaintBox1->Canvas(); }

void TForm1::InvalidatePaintBox() { PaintBox1->Invalidate(); }

void TForm1::ReleaseBtn(uint8_t BtnNr) { mainbtn->ReleaseBtn(BtnNr); }

// Read from the control at each call, so no setting has to be kept in step: 0 is "full source", 1
// is "full dest".
int TForm1::StretchModeItem() { return stretchgroup->ItemIndex(); }

// On cancel the caller's FileName is left as it was.
bool TForm1::ExecuteOpenDialog(std::string& FileName) {
  if (!OpenDialog1->Execute()) return false;
  FileName = OpenDialog1->FileName;
  return true;
}

// Codes other than 1 to 5 bring back the cross that BuildControls set.
void TForm1::ShowHandleCursor(uint8_t HandleCode) {
  // Top-left and bottom-right lie on one diagonal, top-right and
  // bottom-left on the other; code 5 (a tiny rectangle) takes the first.
  TCursor cursor = TCursor::crCross;
  if (HandleCode == 1 || HandleCode == 4 || HandleCode == 5) cursor = TCursor::crSizeNWSE;
  if (HandleCode == 2 || HandleCode == 3) cursor = TCursor::crSizeNESW;
  // The cursor is touched only when it changes, so repeated calls with the same code cost nothing
  // more than the comparison.
  if (PaintBox1->Cursor() != cursor) PaintBox1->SetCursor(cursor);
}
