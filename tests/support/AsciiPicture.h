#pragma once
// ASCII pictures of pixel areas: one character per pixel, one line per row.
// Each pixel word is looked up in a legend of (word, character); a word not
// in the legend shows as '?'.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "toolkit/graphics/Bitmap.h"

inline std::string AsciiPicture(const TBitmap& bitmap, int left, int top, int width, int height,
                                std::initializer_list<std::pair<uint32_t, char>> legend) {
  std::string out;
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      char c = ' ';
      if (x >= 0 && y >= 0 && x < bitmap.Width() && y < bitmap.Height()) {
        const uint32_t p = bitmap.ScanLine(y)[x];
        c = '?';
        for (const auto& [word, ch] : legend)
          if (word == p) c = ch;
      }
      out += c;
    }
    out += '\n';
  }
  return out;
}

// Joins rows given as separate literals into the AsciiPicture form.
inline std::string Rows(std::initializer_list<const char*> rows) {
  std::string out;
  for (const char* r : rows) (out += r) += '\n';
  return out;
}

inline void FillBitmap(TBitmap& bitmap, uint32_t word) {
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) bitmap.ScanLine(y)[x] = word;
}
