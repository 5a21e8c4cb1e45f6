// The fiddle's engine: the renderer's core compiled to WebAssembly. The page
// (fiddle.js) hands it a script, it draws the script on the 601 x 501 empty
// sheet, and the page reads the results through these functions: the
// pixels as RGBA rows for a canvas (the drawing or its levels), the BMP
// file and its SHA-256 (the same as corvex-render --sha256), and a failing
// script's message, line and column.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/RenderCore.h"
#include "script/Script.h"

namespace {

struct Drawing {
  TCorvex Sheet;
  std::vector<uint8_t> Rgba;  // top row first, as a canvas takes it
  std::vector<uint8_t> Bmp;
  std::string Sha256;
  std::string Error;    // empty when the whole script was drawn
  std::string Excerpt;  // the line at fault and a caret under the column
  int Line = 0, Column = 0;
};

Drawing& Current() {
  static Drawing d;
  return d;
}

// The drawing's colours, or its levels: 0 (the top) black, then darker to
// lighter greys up to 3, white.
void ToRgba(Drawing& d, bool levels) {
  const int w = d.Sheet.Width(), h = d.Sheet.Height();
  d.Rgba.resize(size_t(w) * size_t(h) * 4);
  uint8_t* out = d.Rgba.data();
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = d.Sheet.ScanLine(y);
    for (int x = 0; x < w; ++x, out += 4) {
      const uint32_t p = row[x];
      if (levels) {
        const uint8_t grey = uint8_t((p & 3) * 85);
        out[0] = out[1] = out[2] = grey;
      } else {
        out[0] = uint8_t(p >> 16), out[1] = uint8_t(p >> 8), out[2] = uint8_t(p);
      }
      out[3] = 255;
    }
  }
}

// Line `line` (from 1) of `text`.
std::string LineOf(const std::string& text, int line) {
  size_t start = 0;
  for (int i = 1; i < line; ++i) {
    start = text.find('\n', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  std::string s = text.substr(start, text.find('\n', start) - start);
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}

}  // namespace

extern "C" {

// Draws `script`; returns 0 when it was drawn whole, 1 when it failed: a
// script that cannot be read keeps the last drawing, one whose call fails
// keeps what it drew before the error.
EMSCRIPTEN_KEEPALIVE int FiddleDraw(const char* script, int levels) {
  Drawing& d = Current();
  const std::string text = script;
  d.Error.clear(), d.Excerpt.clear();
  d.Line = d.Column = 0;
  try {
    // A script that cannot be read leaves the last drawing as it was
    // (while one types, most pauses fall in an unfinished line).
    script::ReadScript(text);
    render::DrawScript(text, d.Sheet, {});
  } catch (const script::EScriptError& e) {
    d.Error = e.What, d.Line = e.Line, d.Column = e.Column;
    d.Excerpt = script::ShowScriptLine(LineOf(text, e.Line), e.Column);
  } catch (const std::exception& e) {
    d.Error = e.what();
  }
  if (d.Sheet.Width() < 1) {  // the first script could not be read
    d.Sheet.SetWidth(601);
    d.Sheet.SetHeight(501);
    script::DrawEmptySheet(d.Sheet);
  }
  ToRgba(d, levels != 0);
  d.Bmp = render::BmpFile(d.Sheet);
  d.Sha256 = render::BmpFileSha256(d.Sheet);
  return d.Error.empty() ? 0 : 1;
}

// Shows the last drawing as colours (0) or levels (1) without drawing again.
EMSCRIPTEN_KEEPALIVE void FiddleShow(int levels) { ToRgba(Current(), levels != 0); }

EMSCRIPTEN_KEEPALIVE const uint8_t* FiddleRgba() { return Current().Rgba.data(); }
EMSCRIPTEN_KEEPALIVE int FiddleWidth() { return Current().Sheet.Width(); }
EMSCRIPTEN_KEEPALIVE int FiddleHeight() { return Current().Sheet.Height(); }
EMSCRIPTEN_KEEPALIVE const uint8_t* FiddleBmp() { return Current().Bmp.data(); }
EMSCRIPTEN_KEEPALIVE int FiddleBmpSize() { return int(Current().Bmp.size()); }
EMSCRIPTEN_KEEPALIVE const char* FiddleSha256() { return Current().Sha256.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* FiddleError() { return Current().Error.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* FiddleExcerpt() { return Current().Excerpt.c_str(); }
EMSCRIPTEN_KEEPALIVE int FiddleLine() { return Current().Line; }
EMSCRIPTEN_KEEPALIVE int FiddleColumn() { return Current().Column; }

}  // extern "C"
