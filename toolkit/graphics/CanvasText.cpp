// Text on a canvas goes through the installed font engine (the widgets layer
// installs one built on Qt); without one, text draws nothing and measures 0.
#include <algorithm>
#include <cstdint>

#include "toolkit/graphics/Bitmap.h"
#include "toolkit/graphics/Canvas.h"

namespace {
ITextEngine* gTextEngine = nullptr;
}

void SetTextEngine(ITextEngine* engine) { gTextEngine = engine; }

void TCanvas::TextOut(int32_t x, int32_t y, std::string_view text) {
  if (!gTextEngine || text.empty()) return;
  const TColor background = Brush.Color;
  gTextEngine->TextOut(FBitmap, x, y, text, Font,
                       Brush.Style == TBrushStyle::bsClear ? nullptr : &background);
  // Only the text's box changed.
  const int64_t right = int64_t(x) + gTextEngine->TextWidth(text, Font);
  const int64_t bottom = int64_t(y) + gTextEngine->TextHeight(text, Font);
  Changed(Rect(x, y, int32_t(std::min<int64_t>(right, INT32_MAX)),
               int32_t(std::min<int64_t>(bottom, INT32_MAX))));
}

int32_t TCanvas::TextWidth(std::string_view text) const {
  return gTextEngine ? gTextEngine->TextWidth(text, Font) : 0;
}

int32_t TCanvas::TextHeight(std::string_view text) const {
  return gTextEngine ? gTextEngine->TextHeight(text, Font) : 0;
}
