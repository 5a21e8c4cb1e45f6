#pragma once
// The form: a fixed-size top-level window with its own events.
#include <string>

#include "toolkit/graphics/Bitmap.h"
#include "toolkit/widgets/Components.h"
#include "toolkit/widgets/ScreenImage.h"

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
  TCanvas& Canvas() { return FBackground.Image().Canvas(); }
  const TBitmap& BackgroundImage() const { return FBackground.Image(); }
  TNotifyEvent OnCreate, OnDestroy, OnActivate, OnPaint;
  TKeyEvent OnKeyDown;
  // Asked before the form closes (Close, or the window's close button);
  // CanClose := false keeps it open. An exception keeps it open too.
  std::function<void(TObject* Sender, bool& CanClose)> OnCloseQuery;

  void Show();   // centred on the screen the first time
  void Close();  // hides the form unless OnCloseQuery says no; closing the main form ends Run
  void CentreOnScreen();
  // Moves the window next to Other's frame, on its right where the screen
  // has room, else on its left; on a screen too narrow for either, to the
  // screen's left edge, level with Other's top.
  void PlaceBeside(const TForm& Other);
  void Invalidate() override;
  void Repaint() override;

  void DoCreate();    // runs OnCreate (guarded)
  void DoDestroy();   // runs OnDestroy once (guarded)
  bool CloseQuery();  // runs OnCloseQuery (guarded): true when the form may close
  void Free();        // DoDestroy, then delete

 protected:
  void Resized() override;
  void ColorChanged() override;

 private:
  friend class CorvexFormWidget;
  friend class CorvexQApplication;
  // Key handling: true when the key was consumed (Key set to 0).
  bool KeyDown(int qtKey, Qt::KeyboardModifiers modifiers);
  TScreenImage FBackground;  // erased with Color, then OnPaint
  CorvexFormWidget* FView = nullptr;
  std::string FCaption;
  bool FDestroyDone = false;
  bool FShownOnce = false;
};
