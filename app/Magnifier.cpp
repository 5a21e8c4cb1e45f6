// The pixel under the pointer: the status line's text and the magnifier window.
#include "app/Magnifier.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr int kMargin = 8;
constexpr int kCheckTop = kMargin + TMagnifier::ViewSize + 6;
constexpr int kLegendTop = kCheckTop + 22;
constexpr int kSwatch = 11;       // a legend entry's square
constexpr int kLegendPitch = 64;  // from one legend entry to the next

bool Inside(const TBitmap* b, int64_t x, int64_t y) {
  return b && x >= 0 && y >= 0 && x < b->Width() && y < b->Height();
}

}  // namespace

std::string PixelStatusText(const TBitmap& Drawing, int X, int Y) {
  if (!Inside(&Drawing, X, Y)) return "";
  const uint32_t word = Drawing.ScanLine(Y)[X];
  char text[64];
  std::snprintf(text, sizeof text, "x %d  y %d  #%06X  level %u", X, Y, word & 0xFFFFFFu,
                word & 3u);
  return text;
}

TMagnifier::TMagnifier(TComponent* AOwner) : TForm(AOwner) {
  Name = "Magnifier";
  SetCaption(MagnifierCaption);
  SetClientSize(kMargin + ViewSize + kMargin, kLegendTop + kSwatch + kMargin);
  KeyPreview = true;

  View = new TPaintBox(this);
  View->Name = "View";
  View->SetParent(this);
  View->SetBounds(kMargin, kMargin, ViewSize, ViewSize);
  View->OnPaint = [this](TObject*) { DrawView(); };

  LevelsCheck = new TCheckBox(this);
  LevelsCheck->Name = "LevelsCheck";
  LevelsCheck->SetParent(this);
  LevelsCheck->SetBounds(kMargin, kCheckTop, 80, 17);
  LevelsCheck->SetCaption("levels");
  LevelsCheck->OnClick = [this](TObject*) { Refresh(); };

  Legend = new TPaintBox(this);
  Legend->Name = "Legend";
  Legend->SetParent(this);
  Legend->SetBounds(kMargin, kLegendTop, ViewSize, kSwatch);
  Legend->OnPaint = [this](TObject*) { DrawLegend(); };

  OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState Shift) {
    constexpr TShiftState held = ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle;
    if ((Shift & held) == ssCtrl && Key == 'M' && OnToggleKey) OnToggleKey();
  };
}

void TMagnifier::SetDrawing(const TBitmap* Drawing) {
  FDrawing = Drawing;
  Refresh();
}

void TMagnifier::Track(int X, int Y) {
  if (X == FX && Y == FY) return;
  FX = X;
  FY = Y;
  Refresh();
}

void TMagnifier::Refresh() { View->Invalidate(); }

bool TMagnifier::ShowsLevels() const { return LevelsCheck->Checked(); }

uint32_t TMagnifier::CellColour(int x, int y) const {
  const uint32_t word = FDrawing->ScanLine(y)[x];
  return ShowsLevels() ? LevelColours[word & 3] : word & 0xFFFFFFu;
}

void TMagnifier::DrawView() {
  TBitmap image(ViewSize, ViewSize);
  // Grid lines everywhere first; each cell's 7 x 7 inside is then filled.
  for (int y = 0; y < ViewSize; ++y) std::fill_n(image.ScanLine(y), ViewSize, GridColour);
  for (int j = 0; j < Span; ++j) {
    for (int i = 0; i < Span; ++i) {
      // In 64 bits: the pointer may be anywhere a drag took it, even near
      // the ends of int.
      const int64_t x = int64_t(FX) - Centre + i, y = int64_t(FY) - Centre + j;
      const bool inside = Inside(FDrawing, x, y);
      const uint32_t colour = inside ? CellColour(int(x), int(y)) : 0;
      for (int v = 1; v < Zoom; ++v) {
        uint32_t* row = image.ScanLine(j * Zoom + v) + i * Zoom;
        for (int u = 1; u < Zoom; ++u)
          row[u] = inside ? colour : ((u + v) & 2) ? 0xC0C0C0 : 0xFFFFFF;
      }
    }
  }
  // The pointer's pixel: its own grid ring in fuchsia inside a black one,
  // so that it shows on every colour.
  const auto ring = [&image](int first, int last, uint32_t colour) {
    for (int k = first; k <= last; ++k) {
      image.ScanLine(first)[k] = image.ScanLine(last)[k] = colour;
      image.ScanLine(k)[first] = image.ScanLine(k)[last] = colour;
    }
  };
  ring(Centre * Zoom - 1, (Centre + 1) * Zoom + 1, MarkOuter);
  ring(Centre * Zoom, (Centre + 1) * Zoom, MarkInner);
  View->Canvas().Draw(0, 0, image);
}

void TMagnifier::DrawLegend() {
  TCanvas& c = Legend->Canvas();
  c.Brush.Style = TBrushStyle::bsSolid;
  for (int level = 0; level < 4; ++level) {
    const int left = level * kLegendPitch;
    // A black frame keeps the white swatch of level 3 visible.
    c.Brush.Color = clBlack;
    c.FillRect(Rect(left, 0, left + kSwatch, kSwatch));
    c.Brush.Color = PixelWordToTColor(LevelColours[level]);
    c.FillRect(Rect(left + 1, 1, left + kSwatch - 1, kSwatch - 1));
    c.Brush.Color = Color();
    c.TextOut(left + kSwatch + 4, 0, "level " + std::to_string(level));
  }
}
