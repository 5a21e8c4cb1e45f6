#pragma once
// The ellipse's reference roots: trunc(sqrt(m) * ratio + bias) in extended
// precision. Their fast pair is FastRoots (surface/fast/ellipses.h).
// Internal to the surface; not installed.
#include <cmath>
#include <cstdint>

#include "toolkit/graphics/Checked.h"

struct ReferenceRoots {
  static int32_t Of(int32_t m, float ratio, Extended bias) {
    return checked::Trunc<int32_t>(ext::Sqrt(Extended(m)) * ratio + bias);
  }
};
