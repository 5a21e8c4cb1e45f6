#pragma once
// The pixel under the pointer: the status line's text for it, and the
// magnifier window, which shows the 32 x 32 pixels around the pointer at
// eight times their size, in their colours or their levels.
// Both read the drawing itself (the work surface), never the guides and
// rubber bands drawn over it on the screen.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/widgets/Widgets.h"

inline constexpr const char* MagnifierCaption = "Corvex magnifier";

// "x 123  y 45  #FF8000  level 2": the unsnapped sheet point, the pixel's
// word as stored (level bits included) and its level; "" off the drawing.
std::string PixelStatusText(const TBitmap& Drawing, int X, int Y);

class TMagnifier : public TForm {
 public:
  static constexpr int Span = 32;                   // pixels shown across and down
  static constexpr int Zoom = 8;                    // screen pixels per pixel, grid line included
  static constexpr int ViewSize = Span * Zoom + 1;  // 257: a grid line closes each side
  static constexpr int Centre = Span / 2;           // the pointer's pixel: 16 of 0..31
  // Cells of pixels outside the drawing: a grey and white hatch.
  static constexpr uint32_t GridColour = 0x808080;
  static constexpr uint32_t MarkOuter = 0x000000, MarkInner = 0xFF00FF;  // the pointer's pixel
  // The levels view: 0 (the top layer, a flood fill's wall) to 3.
  static constexpr std::array<uint32_t, 4> LevelColours = {0x000000, 0xE02020, 0x20A020, 0xFFFFFF};

  explicit TMagnifier(TComponent* AOwner);

  // The drawing to show (nullptr: none, every cell hatched) and the sheet
  // point under the pointer; each call redraws the view.
  void SetDrawing(const TBitmap* Drawing);
  void Track(int X, int Y);
  void Refresh();  // the drawing changed
  bool ShowsLevels() const;

  TPaintBox* View;
  TCheckBox* LevelsCheck;
  TPaintBox* Legend;
  // Ctrl+M pressed in this window (the main window opens and closes it).
  std::function<void()> OnToggleKey;

 private:
  void DrawView();
  void DrawLegend();
  uint32_t CellColour(int x, int y) const;  // sheet pixel (x, y) as the view shows it
  const TBitmap* FDrawing = nullptr;
  int FX = 0, FY = 0;
};
