#pragma once
// Unit1: the main window of Corvex-Exerciser V2.0. It holds the drawing area,
// the tool bar, the settings controls, the line and fill previews, the
// brush swatch and the two colour pickers; it snaps mouse events on the
// drawing area to a 10-pixel grid and feeds them to the tool controller.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/Magnifier.h"
#include "app/controlUnit.h"
#include "components/kwo7components.h"
#include "surface/Corvex.h"
#include "toolkit/widgets/Widgets.h"

// The tool-button captions, indexed by button number.
inline constexpr std::array<const char*, 10> Captions = {
    "clear", "cliprect",  "dot",      "line",    "ellipse",
    "arc",   "rectangle", "floodfil", "polygon", "picture"};

inline constexpr const char* FormCaption = "Corvex-Exerciser V2.0";
// The window's client area: the tool bench's 922 x 597, and below it the
// status line of the pixel under the pointer.
inline constexpr int FormClientWidth = 922, BenchHeight = 597, StatusLineHeight = 20;

// The grid snap of the drawing area: the nearest multiple of 10, halves
// rounded up for points >= 0; the division truncates toward zero, so -14..4
// give 0 and -24..-15 give -10.
int32_t SnapToGrid(int32_t v);

class TForm1 : public TForm, public TToolWindow {
 public:
  explicit TForm1(TComponent* AOwner);
  ~TForm1() override;

  // The program-wide state shared by the tools and the window.
  TToolController Controller{*this};
  std::unique_ptr<TCorvex> LinePreview;  // drawn into linebox
  std::unique_ptr<TCorvex> FillPreview;  // drawn into fillbox

  // Controls, in the order of the form's component list.
  TKwoArrayBtn* mainbtn;
  TPaintBox* PaintBox1;
  TLabel* Label7;
  TPaintBox* linebox;
  TRadioGroup* stretchgroup;
  TLabel* Label10;
  TLabel* Label11;
  TPaintBox* brushbox;
  TPaintBox* fillbox;
  TLabel* Label12;
  TStaticText* StaticText7;
  TUpDown* fillstyleUD;
  TRadioGroup* fillpatgroup;
  TCheckBox* arr1check;
  TCheckBox* arr2check;
  TLabel* Label8;
  TStaticText* StaticText1;
  TUpDown* arrowstyleUD;
  TLabel* Label9;
  TStaticText* statictext2;
  TUpDown* radiusUD;
  TLabel* Label4;
  TStaticText* statictext3;
  TUpDown* penlevelUD;
  TLabel* Label2;
  TStaticText* statictext4;
  TUpDown* penwidthUD;
  TLabel* Label3;
  TStaticText* statictext5;
  TUpDown* penstyleUD;
  TLabel* Label1;
  Tkwo7ColorPicker* kwo7ColorPicker1;
  TLabel* Label6;
  TStaticText* statictext6;
  TUpDown* brushlevelUD;
  TCheckBox* brushcheck;
  TLabel* Label5;
  Tkwo7ColorPicker* kwo7ColorPicker2;
  TOpenDialog* OpenDialog1;
  TSaveDialog* SaveDialog1;
  TSaveDialog* ScriptDialog;        // Ctrl+S: the session's script
  TOpenDialog* OpenScriptDialog;    // Ctrl+O: a session script to draw
  TProgressDialog* ReplayProgress;  // a long replay
  // The pixel under the pointer: its word in a line below the bench, and
  // the magnifier window that Ctrl+M opens and closes.
  TLabel* StatusLine;
  TMagnifier* Magnifier;

  // Form events.
  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormPaint(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  // Closing the window (or Ctrl+Q) with changes since the last Ctrl+P save
  // asks "Save the drawing?": Save runs the save dialog, Discard closes,
  // Cancel keeps the window open.
  void FormCloseQuery(TObject* Sender, bool& CanClose);

  // Drawing area and previews.
  void PaintBox1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PaintBox1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void PaintBox1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PaintBox1Paint(TObject* Sender);
  void lineboxPaint(TObject* Sender);
  void brushboxPaint(TObject* Sender);
  void fillboxPaint(TObject* Sender);

  // Tool bar.
  void mainbtnBtnChange(TObject* Sender, uint8_t BtnNr, TBtnStatus status, TMouseButton button);
  // A press on the button that is down already: "picture" opens the dialog
  // again, as a press on the up button does; the other tools do nothing.
  void mainbtnBtnRepress(TObject* Sender, uint8_t BtnNr, TBtnStatus status, TMouseButton button);
  void mainbtnBtnPaint(TObject* Sender, uint8_t BtnNr, TBtnStatus status);

  // Settings.
  void penwidthUDClick(TObject* Sender);
  void penstyleUDClick(TObject* Sender);
  void penlevelUDClick(TObject* Sender);
  void arrowstyleUDClick(TObject* Sender);
  void arr1checkClick(TObject* Sender);
  void brushcheckClick(TObject* Sender);
  void brushlevelUDClick(TObject* Sender);
  void radiusUDClick(TObject* Sender);
  void fillstyleUDClick(TObject* Sender);
  void fillpatgroupClick(TObject* Sender);
  void stretchgroupClick(TObject* Sender);
  void kwo7ColorPicker1Select(TObject* Sender, int32_t color);
  void kwo7ColorPicker2Select(TObject* Sender, int32_t color);

  // Draws the script in `FileName` as the session's next steps, one a call
  // (corvex-exerciser --replay). Raises EScriptError or EFileError; a
  // script that fails anywhere draws nothing. A long replay shows
  // ReplayProgress; false when its Cancel was pressed, which draws nothing.
  // `Progress`, when given, hears after each call how many of the `total`
  // are done, and may raise to stop (which draws nothing either).
  bool ReplayFile(const std::string& FileName,
                  const std::function<void(size_t done, size_t total)>& Progress = {});
  // Ctrl+P: the work surface into the file chosen in SaveDialog1; false
  // when the dialog was cancelled. Raises the writer's error.
  bool SaveDrawing();
  // The drawing differs from what the last Ctrl+P saved (or from the empty
  // sheet at start-up).
  bool DrawingChanged() const;
  // Ctrl+O: the script chosen in OpenScriptDialog, read and checked whole,
  // then drawn as one step; a script that fails is reported naming its file.
  void OpenScript();

  // Form operations.
  void UpdateLinePreview();
  void UpdateFillPreview();
  void DrawSunkenFrame(TControl* Box);
  void ToggleMagnifier();
  // Shows the pixel under the pointer in the status line and the magnifier;
  // runs after every event that can move the pointer or change the drawing.
  void InspectPointer() noexcept;

  // What the tool controller needs of the window.
  TCanvas& PaintBoxCanvas() override;
  void InvalidatePaintBox() override;
  void ReleaseBtn(uint8_t BtnNr) override;
  int StretchModeItem() override;
  bool ExecuteOpenDialog(std::string& FileName) override;
  void ShowHandleCursor(uint8_t HandleCode) override;

 private:
  // MouseX, MouseY := (X, Y), snapped to the grid unless Shift is held.
  void SetMousePoint(TShiftState Shift, int X, int Y);
  void BuildControls();
  void BuildDialogs();
  bool ReplayScriptFile(const std::string& FileName, TReplaySteps Steps,
                        const std::function<void(size_t done, size_t total)>& Progress);
  void ToolButtonAction(uint8_t BtnNr);
  void BindEvents();
  // Runs InspectPointer when a handler ends, also when it raises.
  struct TInspectAfter {
    TForm1& Form;
    ~TInspectAfter() { Form.InspectPointer(); }
  };
  void PointerAt(int X, int Y);
  bool FDestroyed = false;
  int FPointerX = 0, FPointerY = 0;  // the last point the drawing area reported
  bool FPointerOver = false;         // inside the drawing area (or dragging from it)
  bool FMagnifierShown = false;      // placed beside the window the first time
  void MarkDrawingSaved();
  std::vector<uint32_t> FSavedDrawing;  // the work surface's store as last saved
};

// The main form, created by the program's start-up.
extern TForm1* Form1;
