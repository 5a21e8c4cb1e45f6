// Rectangles with rounded corners: the brush fills the inside, the straight
// sides are pen-wide bands of spans, and the pen is stamped along the four
// quarter circles. Always solid: neither the dash pattern nor a fill pattern
// applies.
#include <algorithm>
#include <cmath>

#include "surface/Corvex.h"
#include "surface/Paths.h"
#include "toolkit/graphics/Checked.h"

using namespace checked;

namespace {

// The straight sides: bands PenWidth thick, centred on the box edges the
// way a stamp is centred on its point. Then the corners: each pair of
// stamps covers one octant from the axis (j = 0, which joins the straight
// side) to about 45 degrees, and its mirror. The factor is 0.707 as
// written, not the exact half root of two.
template <class Writer>
void RoundedOutline(Writer& w, const TCorvex& s, int32_t L, int32_t T, int32_t R, int32_t B,
                    int32_t r, int32_t r2) {
  const int32_t o = s.PenRadius();
  for (int32_t i = 0; i < s.PenWidth(); ++i) {
    const int32_t shift = i - o;
    w.HSpan(Add(L, r), Add(T, shift), Sub(R, r));
    w.HSpan(Add(L, r), Add(B, shift), Sub(R, r));
    w.VSpan(Add(L, shift), Add(T, r), Sub(B, r));
    w.VSpan(Add(R, shift), Add(T, r), Sub(B, r));
  }
  const int32_t n = Round<int32_t>(Extended(r) * 0.707_ext);
  const int32_t left = Add(L, r), top = Add(T, r), right = Sub(R, r), bottom = Sub(B, r);
  for (int32_t j = 0; j <= n; ++j) {
    const int32_t d = Round<int32_t>(ext::Sqrt(Extended(r2 - j * j)));
    w.Stamp(Sub(left, j), Sub(top, d));  // top left
    w.Stamp(Sub(left, d), Sub(top, j));
    w.Stamp(Sub(left, j), Add(bottom, d));  // bottom left
    w.Stamp(Sub(left, d), Add(bottom, j));
    w.Stamp(Add(right, j), Add(bottom, d));  // bottom right
    w.Stamp(Add(right, d), Add(bottom, j));
    w.Stamp(Add(right, j), Sub(top, d));  // top right
    w.Stamp(Add(right, d), Sub(top, j));
  }
}

}  // namespace

void TCorvex::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int Radius) {
  // Radius is an 8-bit parameter: its conversion comes first, so a call it
  // fails changes nothing, not even ChangedRect.
  int32_t r = ToUInt8(Radius);
  const int32_t L = std::min(x1, x2), R = std::max(x1, x2);
  const int32_t T = std::min(y1, y2), B = std::max(y1, y2);
  SetChangedRect(L, T, R, B, (FPenWidth >> 1) + 2);

  // The radius is the smallest of Radius, half the width and half the height;
  // r squared must fit 16 bits (r at most 181).
  if (Sub(R, L) <= 2 * r) r = Sub(R, L) / 2;
  if (Sub(B, T) <= 2 * r) r = Sub(B, T) / 2;
  const int32_t r2 = ToInt16(Mul(r, r));

  WithPath([&](auto path) {
    // The middle band, then the rounded columns on either side: column i
    // from the edge starts e rows below the top and ends e rows above the
    // bottom.
    if (BrushEnabled) {
      WithWriter(path, *this, FBrushColor, [&](auto& w) {
        for (int32_t y = T; y <= B; ++y) w.HSpan(Add(L, r), y, Sub(R, r));
        for (int32_t i = 0; i < r; ++i) {
          const int32_t e = r - Round<int32_t>(ext::Sqrt(Extended(r2 - (r - i) * (r - i))));
          w.VSpan(Add(L, i), Add(T, e), Sub(B, e));
          w.VSpan(Sub(R, i), Add(T, e), Sub(B, e));
        }
      });
    }
    WithWriter(path, *this, FPenColor,
               [&](auto& w) { RoundedOutline(w, *this, L, T, R, B, r, r2); });
  });
}
