#pragma once
// The ellipse's fast roots. Their reference is ReferenceRoots
// (surface/ellipses.cpp): trunc(sqrt(m) * ratio + bias) in extended
// precision.
#include <cmath>
#include <cstdint>

#include "surface/Branches.h"
#include "toolkit/graphics/Checked.h"

// For 0 <= m < 2^21 and 0 < ratio <= 1000, where sqrt(m) * ratio is at most
// 2^21 (the radii are at most 1000, so the walk and the fill never leave
// this): the extended value and the double one here both lie within 1e-12
// of the real value, so both truncate to the same integer unless the double
// lies within 1e-9 of an integer; there the extended computation decides.
struct FastRoots {
  static int32_t Of(int32_t m, float ratio, Extended bias) {
    const double v = std::sqrt(double(m)) * double(ratio) + double(bias);
    const int64_t whole = int64_t(v);
    const double fraction = v - double(whole);
    if (fraction < 1e-9 || fraction > 1 - 1e-9) {
      CORVEX_BRANCH(RootsExtended);
      return checked::Trunc<int32_t>(ext::Sqrt(Extended(m)) * ratio + bias);
    }
    CORVEX_BRANCH(RootsDouble);
    return int32_t(whole);
  }
};
