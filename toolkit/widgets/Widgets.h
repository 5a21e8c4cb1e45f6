#pragma once
// The toolkit's control classes on Qt 6 Widgets: application object and
// message loop, components with owners, controls, the graphic control that
// shows its own screen image, paint box, form, label, static text, up-down,
// check box, radio group and the file dialogs.
//
// Every call from Qt into client code (Paint, OnPaint, mouse handlers,
// OnClick, OnKeyDown, ...) goes through one guard that catches the exception
// and reports it through Application->HandleException; the program goes on.
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <QtCore/QPointer>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include "toolkit/graphics/Bitmap.h"
#include "toolkit/graphics/Canvas.h"
#include "toolkit/graphics/Types.h"

class QApplication;

class TObject {
 public:
  virtual ~TObject() = default;
};
using TNotifyEvent = std::function<void(TObject* Sender)>;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
// Shift state: a bit set; test with (Shift & ssCtrl).
enum TShiftFlag : uint32_t {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64
};
using TShiftState = uint32_t;
enum class TCursor { crDefault, crArrow, crHandPoint, crCross };
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;

// Runs `call`; an exception escaping it is reported through
// Application->HandleException(Sender) and goes no further.
void GuardedCall(TObject* Sender, const std::function<void()>& call);

// ---------------------------------------------------------------------------
// Components and controls

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);  // registers with the owner
  ~TComponent() override;                   // frees owned components (reverse creation order)
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return int(FComponents.size()); }
  TComponent* Components(int Index) const;  // creation order; ERangeError outside
  std::string Name;
  // The design-state flag; always false at run time (there is no designer).
  bool Designing() const { return false; }

 protected:
  // Frees the owned components, the newest first.
  void DestroyComponents();

 private:
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
};

class TWinControl;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // Places the control on the form: its Qt widget becomes a child of the
  // form's widget at (Left, Top).
  void SetParent(TWinControl* AParent);
  TWinControl* Parent() const { return FParent; }

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int value);
  void SetTop(int value);
  // Negative sizes count as 0; a size change repaints the control.
  virtual void SetWidth(int value);
  virtual void SetHeight(int value);
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Rect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }
  TRect ClientRect() const { return Rect(0, 0, FWidth, FHeight); }

  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);

  // Applied to the Qt widget at creation and by FontChanged() after edits.
  TFont Font;
  void FontChanged();

  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor value);

  // Deferred repaint: Paint/OnPaint run from the event loop.
  virtual void Invalidate();
  // Immediate repaint.
  virtual void Repaint();

  // The Qt widget behind the control (tests send QTest events to it).
  QWidget* Widget() const { return FWidget.data(); }

 protected:
  // Each kind of control creates its Qt widget in its constructor and hands
  // it over here; the control owns it.
  void AttachWidget(QWidget* widget);
  void DestroyWidget();
  // After the size changed (the widget is already resized).
  virtual void Resized() {}
  virtual void ColorChanged() {}
  virtual void FontApplied() {}
  // After the widget took the bounds (a control may adjust it).
  virtual void GeometryApplied() {}
  // For forms: the widget is a window whose size is fixed to the bounds.
  void SetTopLevel() { FTopLevel = true; }

 private:
  void ApplyGeometry();
  bool FTopLevel = false;
  QPointer<QWidget> FWidget;
  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  TColor FColor = clBtnFace;
  TCursor FCursor = TCursor::crDefault;
  friend class TWinControl;
};

class CorvexGraphicWidget;

// A control without a window of its own in the toolkit's sense; here a
// QWidget that shows its screen image, a TBitmap of the control's size.
// Paint runs on Invalidate, on a size change and when the control is first
// shown; the window system's exposures re-show the image. Drawing on the
// canvas outside a paint shows at once without running Paint.
//
// Mouse: moves arrive with no button held too; a press captures the
// pointer, so a drag that leaves the control keeps reporting moves and the
// release, with negative coordinates left of or above it. MouseEnter and
// MouseLeave follow the pointer, during such a drag too.
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;

  TCanvas& Canvas() { return FScreenImage.Canvas(); }
  // What the user sees of the control (tests read it).
  const TBitmap& ScreenImage() const { return FScreenImage; }

  void Invalidate() override;
  void Repaint() override;

 protected:
  // Redraws the screen image. Before it runs, the image is erased with the
  // parent's colour, as a windowless control shows its parent behind it.
  virtual void Paint() {}
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);  // also with no button held
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseEnter();  // the pointer entered the control
  virtual void MouseLeave();  // the pointer left the control
  void Resized() override;

 private:
  friend class CorvexGraphicWidget;
  void RunPaint();        // erase, Paint (guarded), show the whole image
  void ImageChanged(const TRect& r);
  TBitmap FScreenImage;
  CorvexGraphicWidget* FView = nullptr;
  bool FInPaint = false;
  bool FPaintPending = false;
};

class TPaintBox : public TGraphicControl {  // default size 105 x 105
 public:
  explicit TPaintBox(TComponent* AOwner);
  TNotifyEvent OnPaint;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;

 protected:
  // The canvas takes the control's font and colour, then OnPaint runs.
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
};

// A control that holds other controls; TForm is the only one.
class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  int ControlCount() const { return int(FControls.size()); }
  TControl* Controls(int Index) const;  // in the order they were placed

 private:
  friend class TControl;
  std::vector<TControl*> FControls;
};

class CorvexFormWidget;

// A top-level window with a fixed client size. Its canvas is the form's
// background image (client size), erased with Color and then drawn by
// OnPaint on Invalidate, on a size change and when first shown.
//
// Order: the constructor of a derived form builds its controls, then calls
// DoCreate(), which runs OnCreate. Free() runs OnDestroy while the derived
// form still exists and then deletes it; the application frees its forms
// that way when Run ends.
class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* AOwner);  // AOwner usually Application
  ~TForm() override;

  std::string Caption() const { return FCaption; }
  void SetCaption(const std::string& value);
  // Fixed: the user cannot resize the window.
  void SetClientSize(int AWidth, int AHeight);
  int ClientWidth() const { return Width(); }
  int ClientHeight() const { return Height(); }
  bool KeyPreview = false;  // the form's OnKeyDown sees keys before the focused control
  TCanvas& Canvas() { return FBackground.Canvas(); }
  const TBitmap& BackgroundImage() const { return FBackground; }
  TNotifyEvent OnCreate, OnDestroy, OnActivate, OnPaint;
  TKeyEvent OnKeyDown;

  void Show();   // centred on the screen the first time
  void Close();  // hides the form; closing the main form ends Run
  void CentreOnScreen();
  void Invalidate() override;
  void Repaint() override;

  void DoCreate();   // runs OnCreate (guarded)
  void DoDestroy();  // runs OnDestroy once (guarded)
  void Free();       // DoDestroy, then delete

 protected:
  void Resized() override;
  void ColorChanged() override;

 private:
  friend class CorvexFormWidget;
  friend class CorvexQApplication;
  void RunPaint();
  void ImageChanged(const TRect& r);
  // Key handling: true when the key was consumed (Key set to 0).
  bool KeyDown(int qtKey, Qt::KeyboardModifiers modifiers);
  TBitmap FBackground;
  CorvexFormWidget* FView = nullptr;
  std::string FCaption;
  bool FInPaint = false;
  bool FPaintPending = false;
  bool FDestroyDone = false;
  bool FShownOnce = false;
};

// A label keeps the bounds it is given, but its text is never cut: the
// fallback fonts run a little wider than the one a layout was made for, so
// the Qt widget grows to the caption's size when that is larger.
class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* AOwner);
  std::string Caption;  // set through SetCaption to show it
  void SetCaption(const std::string& value);

 protected:
  void FontApplied() override;
  void GeometryApplied() override;
};

// Right-aligned text in a sunken border; bold font of 13 pixels.
class TStaticText : public TControl {
 public:
  explicit TStaticText(TComponent* AOwner);
  void SetCaption(const std::string& value);
  std::string Caption() const { return FCaption; }

 private:
  std::string FCaption;
};

// Spin buttons: up above, down below. A click moves Position by one within
// Min..Max, writes it into the associated static text and then fires
// OnClick (also when the position stood at its limit and did not move).
class TUpDown : public TControl {
 public:
  explicit TUpDown(TComponent* AOwner);
  void SetAssociate(TStaticText* value);  // writes the position into it at once
  TStaticText* Associate() const { return FAssociate; }
  int Min = 0, Max = 100;
  int Position() const { return FPosition; }
  void SetPosition(int value);  // clamped to Min..Max; updates the associate; no OnClick
  TNotifyEvent OnClick;
  // The two arrow buttons (tests click them).
  QWidget* UpButton() const;
  QWidget* DownButton() const;
  void Click(bool up);  // what a click on an arrow does

 private:
  TStaticText* FAssociate = nullptr;
  int FPosition = 0;
  QPointer<QWidget> FUp, FDown;
};

// OnClick fires when the user toggles the box; SetChecked does not fire it.
class TCheckBox : public TControl {
 public:
  explicit TCheckBox(TComponent* AOwner);
  void SetCaption(const std::string& value);
  std::string Caption() const { return FCaption; }
  bool Checked() const;
  void SetChecked(bool value);
  TNotifyEvent OnClick;

 private:
  std::string FCaption;
};

// A captioned group of radio buttons in one column. OnClick fires when the
// user selects another item; SetItemIndex does not fire it.
class TRadioGroup : public TControl {
 public:
  explicit TRadioGroup(TComponent* AOwner);
  void SetCaption(const std::string& value);
  std::string Caption() const { return FCaption; }
  std::vector<std::string> Items;  // set through SetItems to show them
  void SetItems(std::vector<std::string> value);
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int value);  // -1 selects nothing; other values outside the items too
  TNotifyEvent OnClick;
  // The radio button of item `index` (tests click it); nullptr outside.
  QWidget* ItemButton(int index) const;

 protected:
  void Resized() override;
  void FontApplied() override;

 private:
  void LayoutButtons();
  void UserSelected(int index);
  std::string FCaption;
  int FItemIndex = -1;
  std::vector<QPointer<QWidget>> FButtons;
};

// The open-file dialog: a modal, non-native QFileDialog.
class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* AOwner);
  std::string Filter;      // "bitmap|*.bmp" (description|pattern pairs; patterns joined by ';')
  std::string DefaultExt;  // "bmp": added to a typed name without an extension
  std::string FileName;    // the chosen file; also the initial selection
  std::string Title;       // the window title; a standard one when empty
  virtual bool Execute();  // true when the user accepted (FileName set)

 protected:
  bool Run(bool save);
};

class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* AOwner);
  bool Execute() override;
};

// ---------------------------------------------------------------------------
// The application object

class CorvexQApplication;

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Creates the QApplication (high-DPI factors rounded to whole numbers)
  // and installs the Qt text engine. Safe to call again.
  void Initialize();
  void Initialize(int& argc, char** argv);
  bool Initialized() const;

  // new T(this); the first form created becomes the main form and is shown.
  // As in the toolkit, Reference already points at the form while its
  // constructor (and so OnCreate) runs.
  template <class T>
  void CreateForm(T*& Reference) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned forms are not supported");
    void* memory = ::operator new(sizeof(T));
    Reference = static_cast<T*>(memory);
    try {
      new (memory) T(this);
    } catch (...) {
      Reference = nullptr;
      ::operator delete(memory);
      throw;
    }
    FormCreated(Reference);
  }
  // Qt's event loop until the main form closes; then the application's
  // forms are freed, newest first, each running OnDestroy.
  void Run();
  // Handles the events waiting now (posted events, deferred paints, updates).
  void ProcessMessages();

  // A message box with the message, unless OnException is set.
  void ShowException(const std::exception& E);
  std::function<void(TObject* Sender, const std::exception& E)> OnException;
  // Called in a catch block: reports the exception being handled.
  void HandleException(TObject* Sender);
  TForm* MainForm() const { return FMainForm; }
  // Caption of the message boxes; when empty, the caption of the window a
  // box reports for, or else the program name.
  std::string Title;

 private:
  void FormCreated(TForm* form);
  void FormGone(TForm* form);
  friend class TForm;
  std::unique_ptr<QApplication> FOwnedApp;
  TForm* FMainForm = nullptr;
  QPointer<QWidget> FReportWindow;  // the window of the sender being reported
};
extern TApplication* Application;

// ---------------------------------------------------------------------------
// Text and fonts

// The QFont that stands for `font`: "MS Sans Serif" (not on Linux) becomes a
// common sans-serif font of the same pixel height; no antialiasing, so text
// pixels are crisp.
QFont ToQFont(const TFont& font);
// The family used for "MS Sans Serif".
QString SansSerifFallbackFamily();
// Installs the ITextEngine built on QFont/QPainter for every TCanvas
// (Initialize does it; a QGuiApplication must exist).
void InstallQtTextEngine();

// Toolkit key codes for the Qt keys (letters and digits as their upper-case
// characters, 'P' = 80); 0 for keys without one.
uint16_t KeyCodeFromQt(int qtKey);
TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
