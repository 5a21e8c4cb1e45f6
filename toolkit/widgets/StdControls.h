#pragma once
// The standard controls: label, static text, up-down, check box and radio
// group.
#include <string>
#include <vector>

#include "toolkit/widgets/Components.h"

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
