#pragma once
// The ellipse's fast roots. Their reference is ReferenceRoots
// (surface/ellipses.cpp): trunc(sqrt(m) * ratio + bias) in extended
// precision.
#include "surface/fast/Sse2.h"

#include <algorithm>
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
    // The square root by the instruction itself: std::sqrt may call the
    // library to set errno, and m is never negative here.
    const double root = _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(double(m))));
    const double v = root * double(ratio) + double(bias);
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

// The outline's walk a region at a time. Its reference is WalkOutline
// (surface/ellipses.cpp), which stamps the start place, steps, and stops
// at the first place equal to the end, after at most a whole turn. Within
// a region a step only moves the position by one until it reaches the
// region's last held value, so a run of places is stamped by a plain loop
// and the reference's own step takes the walk into the next region; the end
// is looked for among a run's places other than its first (the start is
// never compared; any later run's first place was compared on arrival).
// put(offset) stamps the place at that offset from the centre.
template <class Roots, class Walk, class Place, class Down, class Put>
void WalkOutlineByRuns(const Walk& e, Place start, Place end, Down down, Put put) {
  using Region = decltype(start.region);
  const int32_t total = e.Places();
  Place place = start;
  int32_t i = 0;
  while (i < total) {
    int32_t step, last;  // the position's step, and its last value in the region
    switch (place.region) {
      case Region::Top: step = -1, last = -e.X0 + 1; break;
      case Region::Left: step = 1, last = e.Y0 - 1; break;
      case Region::Bottom: step = 1, last = e.X0 - 1; break;
      default: step = -1, last = -e.Y0 + 1; break;
    }
    // A start beyond its region's last value is stamped alone, then stepped.
    int32_t n = std::max((last - place.position) * step + 1, 1);
    n = std::min(n, total - i);
    bool atEnd = false;
    if (end.region == place.region) {
      const int32_t d = (end.position - place.position) * step;
      if (d >= 1 && d < n) n = d, atEnd = true;
    }
    // The places' offsets as ArcPoint gives them, the region decided once.
    const bool across = place.region == Region::Top || place.region == Region::Bottom;
    const bool negative = place.region == Region::Top || place.region == Region::Left;
    const int32_t square = across ? e.a2 : e.b2;
    const float ratio = across ? e.yPerX : e.xPerY;
    for (int32_t k = 0, v = place.position; k < n; ++k, ++i, v += step) {
      if (!down(uint32_t(i))) continue;
      const int32_t root = Roots::Of(square - v * v, ratio, 0.25_ext);
      const int32_t off = negative ? -root : root;
      put(across ? TPoint{v, off} : TPoint{off, v});
    }
    if (atEnd) return;
    place.position += (n - 1) * step;
    e.StepForward(place);
    if (place == end) return;
  }
}
