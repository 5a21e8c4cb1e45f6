// The one-pixel pen's line. Its reference is StampSteps over a writer
// (surface/CorvexInternal.h), which stamps through StampPen.
#include "surface/fast/lines.h"

#include "surface/fast/Sse2.h"

#include <algorithm>
#include <bit>

#include "surface/Branches.h"
#include "surface/PixelGrid.h"

namespace {

// The loop proper: both accumulators in one vector, added as the two
// single-precision sums of the reference (each lane rounds as addss
// does), widened to double, 0.5 added and truncated as PixelRound16/32
// do (cvttpd2dq truncates as cvttsd2si within 32 bits). Clipped when
// kClip; otherwise every point lies inside the clip.
template <bool kClip, bool kRead>
void Walk(const PixelGrid& grid, uint32_t word, int32_t px, int32_t py, float fx, float fy,
          const LineSteps& s) {
  auto put = [&](int32_t x, int32_t y) {
    if (kClip && !grid.Inside(x, y)) return;
    if (kRead)
      TakeUnderLevelRule(grid.At(x, y), word);
    else
      *grid.At(x, y) = word;  // level 0: taken by every pixel
  };
  put(px, py);
  __m128 f = _mm_setr_ps(fx, fy, 0.0f, 0.0f);
  const __m128 step = _mm_setr_ps(s.xstep, s.ystep, 0.0f, 0.0f);
  const __m128d half = _mm_set1_pd(0.5);
  for (uint32_t i = 0; i < s.n; ++i) {
    f = _mm_add_ps(f, step);
    const __m128i r = _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(f), half));
    put(_mm_cvtsi128_si32(r), _mm_cvtsi128_si32(_mm_shuffle_epi32(r, 1)));
  }
}

}  // namespace

// Why no point can raise: the ideal values of an accumulator, f0 + i step
// with the float step taken exactly, lie between its ends, at most A from
// 0. While every value is below 2^e in size, each sum rounds by at most
// 2^(e - 25) < 2^(e - 24), so after i <= n steps an accumulator lies
// within D = n 2^(e - 24) of its ideal value; an e with
// A + D + 1 < 2^e keeps that true for every step (e <= 15, as A <= 32000
// and D < 128). A rounded point trunc(v + 0.5) then lies in the box of the
// ideal ends widened by D and one pixel; a box inside +-32000 means no
// StampPen raises and no PixelRound range check fails, and a box inside
// the clip needs no clipping.
bool FastPixelLine(TCorvex& Surface, int32_t px, int32_t py, float fx, float fy,
                   const LineSteps& s) {
  constexpr int32_t kLimit = 32000;
  if (px < -kLimit || px > kLimit || py < -kLimit || py > kLimit) {
    CORVEX_BRANCH(PixelLineRefused);
    return false;
  }
  const double n = s.n, x0 = fx, y0 = fy;
  const double x1 = x0 + n * double(s.xstep), y1 = y0 + n * double(s.ystep);
  const double xlo = std::min(x0, x1), xhi = std::max(x0, x1);
  const double ylo = std::min(y0, y1), yhi = std::max(y0, y1);
  const double a = std::max(std::max(-xlo, xhi), std::max(-ylo, yhi));
  if (!(a <= kLimit)) {
    CORVEX_BRANCH(PixelLineRefused);
    return false;
  }
  // 2^e: the power of two above A + 1 + n 2^-9 (from the exponent bits),
  // at most 2^15, so that n p 2^-24 <= n 2^-9 and A + D + 1 < p.
  const uint64_t bits = std::bit_cast<uint64_t>(a + 1.0 + n * 0x1p-9);
  const double p = std::bit_cast<double>(((bits >> 52) + 1) << 52);
  const double d = n * p * 0x1p-24 + 1.0 / 1024;  // and the ends' rounding in double
  // Truncation widened by one pixel each way covers floor and ceil.
  const int32_t left = int32_t(xlo - d) - 1, right = int32_t(xhi + d) + 2;
  const int32_t top = int32_t(ylo - d) - 1, bottom = int32_t(yhi + d) + 2;
  if (left < -kLimit || top < -kLimit || right > kLimit || bottom > kLimit) {
    CORVEX_BRANCH(PixelLineRefused);
    return false;
  }

  const PixelGrid grid = PixelGrid::Of(Surface);
  const TRect& c = grid.clip;
  const bool inside = std::min(left, px) >= c.Left && std::max(right, px) < c.Right &&
                      std::min(top, py) >= c.Top && std::max(bottom, py) < c.Bottom;
  const uint32_t word = Surface.PenColor(), level = Surface.PenLevel();
  if (inside && level == 0) {
    CORVEX_BRANCH(PixelLineInsideLevel0);
    Walk<false, false>(grid, word, px, py, fx, fy, s);
  } else if (inside) {
    CORVEX_BRANCH(PixelLineInside);
    Walk<false, true>(grid, word, px, py, fx, fy, s);
  } else if (level == 0) {
    CORVEX_BRANCH(PixelLineClippedLevel0);
    Walk<true, false>(grid, word, px, py, fx, fy, s);
  } else {
    CORVEX_BRANCH(PixelLineClipped);
    Walk<true, true>(grid, word, px, py, fx, fy, s);
  }
  return true;
}
