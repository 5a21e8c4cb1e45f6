#pragma once
// The renderer's core, without Qt: a session script drawn on the empty sheet,
// and the drawing as the bytes of a 32-bit Windows bitmap file and their
// SHA-256. corvex-render's command line and the browser fiddle are built
// on it, so both give the same pixels and the same checksum.
#include <cstdint>
#include <string>
#include <vector>

#include "script/Script.h"
#include "surface/Corvex.h"

namespace render {

struct TDrawOptions {
  int Width = 601;
  int Height = 501;
  // Where relative picture names are read from, and the reader (none: a
  // picture call is an error).
  script::TReplayOptions Replay;
};

// Checks `text` whole as a session script, then draws it on `sheet`, sized
// and cleared to the empty sheet first, a call at a time. Raises
// script::EScriptError (with its line and column) for a bad script, before
// anything is drawn, or for a failing call; whatever was drawn before that
// error stays drawn.
void DrawScript(std::string text, TCorvex& sheet, const TDrawOptions& options);

// The 32-bit Windows bitmap file that TBitmap::SaveToFile writes for `b`:
// the two headers, then the bottom-up store as it is.
std::vector<uint8_t> BmpFile(const TBitmap& b);

// The SHA-256 of that file, in lowercase hex (corvex-render --sha256).
std::string BmpFileSha256(const TBitmap& b);

}  // namespace render
