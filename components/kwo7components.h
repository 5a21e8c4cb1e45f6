#pragma once
// Unit kwo7components: two windowless controls that paint themselves.
//
//   TKwoArrayBtn      a grid of latching push buttons (the exerciser's tool bar)
//   Tkwo7ColorPicker  a generated palette of 8, 64 or 512 colours
//
// Published properties are getter/setter pairs (BtnWidth() / SetBtnWidth()).
// The properties that the controls store as bytes take an int in their
// setters: a value outside 0..255 is not a byte and raises ERangeError
// (nothing changes); a byte outside the property's own range is clamped
// silently. Enumeration values outside their type raise ERangeError as well.
#include <array>
#include <cstdint>
#include <functional>

#include "toolkit/graphics/Exceptions.h"
#include "toolkit/graphics/Types.h"
#include "toolkit/widgets/Widgets.h"

// ---------------------------------------------------------------- button array

enum class TBtnShape : uint8_t { bsFlat = 0, bs3D = 1 };

// stHI is only ever passed to painting; a button's stored status is one of
// the first three.
enum class TBtnStatus : uint8_t { stHidden = 0, stFlat = 1, stDown = 2, stHI = 3 };

using TBtnChangeProc =
    std::function<void(TObject* sender, uint8_t BtnNr, TBtnStatus status, TMouseButton button)>;
using TBtnPaintProc = std::function<void(TObject* sender, uint8_t BtnNr, TBtnStatus status)>;

// The colour set buttons are painted with (TColor, $00BBGGRR).
struct TBtnColors {
  TColor FaceColor;      // face of up and highlighted buttons
  TColor DownFaceColor;  // face of pressed buttons
  TColor FrameColor;     // both edges of up buttons; the control frame
  TColor LightColor;     // lit edges
  TColor DarkColor;      // shaded edges
};

class TKwoArrayBtn : public TGraphicControl {
 public:
  // FHotBtn's value when the pointer is over no button. Entry NoBtn of
  // FBtnStates never belongs to a button and always reads as stHidden.
  static constexpr uint8_t NoBtn = 48;
  static constexpr int MaxBtns = 48;

  explicit TKwoArrayBtn(TComponent* AOwner);

  // Events; none fires in the design state.
  TBtnChangeProc onBtnChange;  // an up button was pressed down
  // A button already down was pressed again. The bar changes nothing and
  // fires no onBtnChange; an owner whose tool can act again (open another
  // picture) hears of it here.
  TBtnChangeProc onBtnRepress;
  TBtnPaintProc onBtnPaint;  // a button face was painted (never for stHidden)
  TNotifyEvent OnEnter;      // the pointer entered the control
  TNotifyEvent OnLeave;      // the pointer left the control

  int Border() const { return FBorder; }
  void SetBorder(int Value);  // 0..255
  int BtnHeight() const { return FBtnHeight; }
  void SetBtnHeight(int Value);  // below 10 becomes 10
  int BtnSpacing() const { return FBtnSpacing; }
  void SetBtnSpacing(int Value);  // 0..255
  TBtnShape BtnShape() const { return FBtnShape; }
  void SetBtnShape(TBtnShape Value);  // deferred repaint
  int BtnWidth() const { return FBtnWidth; }
  void SetBtnWidth(int Value);  // below 10 becomes 10
  int BtnEdge() const { return FBtnEdge; }
  void SetBtnEdge(int Value);  // 0 becomes 1, above 2 becomes 2; repaints the buttons at once
  // Both reset every button to up; Rows x Columns never exceeds 48.
  int Columns() const { return FColumns; }
  void SetColumns(int Value);  // 0 becomes 1, above 48 becomes 48; Rows becomes 1 if needed
  int Rows() const { return FRows; }
  void SetRows(int Value);  // as Columns, roles exchanged

  // Pops a pressed button up (painted at once, no event). BtnNr must be at
  // most 48 (ERangeError otherwise).
  void ReleaseBtn(int BtnNr);
  // The button's rectangle in control coordinates; numbers beyond the grid
  // give rectangles beyond its last row. BtnNr is a byte (ERangeError outside 0..255).
  void GetBtnRect(int BtnNr, TRect& R) const;
  TRect GetBtnRect(int BtnNr) const;

  // Read-only views of the button state, for the owner and for tests.
  // The accessors require BtnNr <= 48 and raise ERangeError otherwise.
  TBtnStatus GetBtnStatus(int BtnNr) const;
  int GetBtnMode(int BtnNr) const;
  int GetBtnGroup(int BtnNr) const;
  uint8_t HotBtn() const { return FHotBtn; }

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseEnter() override;
  void MouseLeave() override;

 private:
  void SetBtnStatus(int BtnNr, TBtnStatus Status);
  void ResetBtnStates();
  void UpdateSize();
  void PaintBtn(int BtnNr, TBtnStatus Status);
  void PaintAllBtns();
  void ReleaseBtnGroup(int BtnNr);
  uint8_t HitTest(int X, int Y) const;
  // The hot tracking of a mouse-move at (X, Y).
  void TrackHotBtn(int X, int Y);
  bool IsLiveBtn(uint8_t BtnNr) const;
  int BtnCount() const { return FRows * FColumns; }
  void RowsOrColumnsChanged();

  uint8_t FHotBtn;
  uint8_t FRows;
  uint8_t FColumns;
  uint8_t FBtnWidth;
  uint8_t FBtnHeight;
  uint8_t FBtnEdge;
  uint8_t FBtnSpacing;
  uint8_t FBorder;
  TBtnShape FBtnShape;
  const TBtnColors* FColors;
  // One state byte per button number: bits 7..6 status, 5..4 mode (always 1,
  // latching), 3..0 group.
  std::array<uint8_t, MaxBtns + 1> FBtnStates{};
};

// The built-in colour set of TKwoArrayBtn.
extern const TBtnColors KwoBtnColors;

// ---------------------------------------------------------------- colour picker

enum class TcolorDepth : uint8_t { cb8 = 0, cb64 = 1, cb512 = 2 };
enum class Tcolorboxdir : uint8_t { cbHor = 0, cbVert = 1 };

// color is the selected colour as $00BBGGRR.
using TColorSelect = std::function<void(TObject* sender, int32_t color)>;

// An intensity table: eight bytes, entries beyond the listed ones 0.
using TLevelTable = std::array<uint8_t, 8>;
extern const TLevelTable Levels2;  // 0, 255
extern const TLevelTable Levels4;  // 0, 112, 208, 255
extern const TLevelTable Levels8;  // 0, 80, 128, 160, 192, 216, 240, 255

// A palette cell in the horizontal layout: top-left corner in control
// coordinates and its colour.
struct TColorCell {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Color = 0;
};

class Tkwo7ColorPicker : public TGraphicControl {
 public:
  explicit Tkwo7ColorPicker(TComponent* AOwner);

  // Fired at every mouse-up on a cell, whichever mouse button it is.
  TColorSelect OnSelect;

  Tcolorboxdir direction() const { return Fdirection; }
  void Setdirection(Tcolorboxdir Value);
  TcolorDepth colordepth() const { return Fcolordepth; }
  void Setcolordepth(TcolorDepth Value);  // limits Csquare for the new depth
  int Csquare() const { return FCsquare; }
  void SetCsquare(int Value);  // at most 40, 20 or 10 by depth, at least 5
  int border() const { return Fborder; }
  void Setborder(int Value);  // above 10 becomes 10
  int32_t borderlight() const { return Fborderlight; }
  void Setborderlight(int32_t Value);  // repaints the whole control at once
  int32_t borderdark() const { return Fborderdark; }
  void Setborderdark(int32_t Value);  // repaints the whole control at once

  // Intensities per primary (cells on the short side) and the last colour
  // number of the current depth.
  int LevelCount() const;
  int LastIndex() const;

 protected:
  void Paint() override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  void UpdateSize();
  void GetCell(int Index, TColorCell& Cell) const;

  TcolorDepth Fcolordepth;
  Tcolorboxdir Fdirection;
  uint8_t Fborder;
  int32_t Fborderlight;
  int32_t Fborderdark;
  uint8_t FCsquare;
  const TLevelTable* FLevels;
};
