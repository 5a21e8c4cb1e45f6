#pragma once
// What the picture copy's fast kernels share (surface/fast/picture*.cpp):
// the pixels of a surface as GetPixel reads them, the footprints and
// weights of the reference (TCorvex::PutPicture, surface/picture.cpp), the
// visible part of the destination, the weight guard and the reference
// arithmetic of one pixel, which is every kernel's fallback.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "surface/CorvexInternal.h"
#include "surface/PixelGrid.h"
#include "surface/fast/picture.h"

#define CORVEX_FMA __attribute__((target("sse4.1,fma")))
#define CORVEX_AVX2 __attribute__((target("avx2,fma")))

// The pixels of one surface: inside its bitmap, or white outside, as
// GetPixel reads them.
struct PicturePixels {
  PixelGrid grid;
  explicit PicturePixels(const TCorvex& s) : grid(PixelGrid::Whole(s)) {}
  uint32_t At(int32_t x, int32_t y) const {
    return grid.Inside(x, y) ? *grid.At(x, y) : 0x00FFFFFF;
  }
  // Row y from column x on, when columns x .. x + count - 1 are all inside.
  const uint32_t* Run(int32_t x, int32_t y, int32_t count) const {
    return grid.Inside(x, y) && grid.Inside(x + count - 1, y) ? grid.At(x, y) : nullptr;
  }
};

// --- Footprints, as the reference computes them ---

// The weight of source index l (row or column) under the footprint [x0, x1].
inline float Weight(int32_t l, float x0, float x1) {
  float w = 1;
  if (l < x0) w = float(w - (Extended(x0) - l));
  if (l + 1 > x1) w = float(w - (l + 1 - Extended(x1)));
  return w;
}

struct Footprint {
  int32_t first, end;  // source indexes first .. end - 1
};
inline Footprint FootprintOf(int32_t j, float step, float& x0, float& x1) {
  x0 = float(Extended(j) * step);
  x1 = float(Extended(x0) + step);
  return {TruncIndex(x0), CeilIndex(x1)};
}

// The source rows under destination row i, set up once per row by every
// kernel: rows first .. first + n - 1; row first + k weighs Wy(k), and
// Wya(k) = wy * area, exact in double precision (48 bits).
struct SourceRows {
  int32_t first, n;
  float y0, y1, area;
  SourceRows(int32_t i, const PictureCopy& c) : area(c.area) {
    const Footprint f = FootprintOf(i, c.step, y0, y1);
    first = f.first;
    n = f.end - f.first;
  }
  float Wy(int32_t k) const { return Weight(first + k, y0, y1); }
  double Wya(int32_t k) const { return double(Wy(k)) * double(area); }
};

// The destination pixels inside the target: columns Left .. Right - 1 and
// rows Top .. Bottom - 1 of the W x H picture, of its rows RowBegin ..
// RowEnd - 1.
inline TRect VisiblePart(const PicturePixels& target, const PictureCopy& c) {
  TRect v = target.grid.Window(c.Dest.Left, c.Dest.Top, c.W, c.H);
  v.Top = std::max(v.Top, c.RowBegin);
  v.Bottom = std::max(v.Top, std::min(v.Bottom, c.RowEnd));
  return v;
}

// --- The weight guard ---
//
// The reference rounds each weight w = wx * wy * area and each running sum
// b + byte * w first to extended and then to single precision. The kernels
// do it in one rounding, and are exact under this guard:
// - The sums: with every weight at least 2^-20, each weight, each product
//   byte * w and each stored sum is a multiple of 2^-43, and every sum is
//   below 2^10 (the weights of a pixel add up to about 1), so b + byte * w
//   has at most 53 bits and is exact in extended precision: the reference
//   rounds it once, to single precision, which is what a fused
//   multiply-add in single precision does.
// - The weights: wy * area is exact in double precision (48 bits), and so
//   is the product with wx when wx or wy is 1; otherwise it is rounded
//   once, to the same double as (wx * wy) * area, and both it and the
//   extended product lie within 2^-53 of the exact value, relative: unless
//   the double lies within two units in its last place of a midpoint
//   between two floats, every value in that range rounds to the same
//   float. The low 29 bits of a double's significand tell its place
//   between two floats (2^28 is the midpoint).
// A pixel with a weight below 2^-20 or near a midpoint is left to the
// reference arithmetic (ReferencePixel).
inline bool NearMidpoint(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return uint32_t(bits & 0x1FFFFFFF) - ((1u << 28) - 2) < 5;
}

// Whether the significand of v has at most 29 bits, so that its product
// with any float is exact in double precision.
inline bool ShortSignificand(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits & 0xFFFFFF) == 0;  // the low 52 - 28 = 24 bits are zero
}

// Whether a source row of weight wy needs no guard for any of its terms,
// when no column weight is below minWx: every product wx * wya is exact
// (wy is 1, or wya has a short significand), and none rounds below 2^-20
// (the rounding is monotone).
inline bool RowNeedsNoGuard(float wy, double wya, double minWx) {
  return (wy == 1.0f || ShortSignificand(wya)) && float(minWx * wya) >= 0x1p-20f;
}

// Destination pixel (j, i) by the reference arithmetic.
uint32_t ReferencePixel(const PicturePixels& source, const PictureCopy& c, int32_t j, int32_t i);

// --- Eight lanes at a time (AVX2) ---

constexpr int32_t kLanes = 8;

CORVEX_AVX2 inline __m256i Load8(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// NearMidpoint of four doubles: their low 29 bits - (2^28 - 3) in 1 .. 5.
CORVEX_AVX2 inline __m256i Near4(__m256d d) {
  const __m256i off =
      _mm256_sub_epi64(_mm256_and_si256(_mm256_castpd_si256(d), _mm256_set1_epi64x(0x1FFFFFFF)),
                       _mm256_set1_epi64x((1 << 28) - 3));
  return _mm256_and_si256(_mm256_cmpgt_epi64(off, _mm256_setzero_si256()),
                          _mm256_cmpgt_epi64(_mm256_set1_epi64x(6), off));
}

// The lanes of eight weights that fail the guard: lo and hi are their
// doubles, w the floats they round to; a weight fails when its double lies
// near a midpoint or when it is positive and below 2^-20.
CORVEX_AVX2 inline uint32_t GuardFails8(__m256d lo, __m256d hi, __m256 w) {
  const __m256 small = _mm256_and_ps(_mm256_cmp_ps(w, _mm256_setzero_ps(), _CMP_GT_OQ),
                                     _mm256_cmp_ps(w, _mm256_set1_ps(0x1p-20f), _CMP_LT_OQ));
  return uint32_t(_mm256_movemask_pd(_mm256_castsi256_pd(Near4(lo)))) |
         uint32_t(_mm256_movemask_pd(_mm256_castsi256_pd(Near4(hi)))) << 4 |
         uint32_t(_mm256_movemask_ps(small));
}

// One channel (shift 0, 8 or 16) of eight pixel words, as floats.
template <int shift>
CORVEX_AVX2 inline __m256 Channel8(__m256i p) {
  return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, shift), _mm256_set1_epi32(0xFF)));
}

// Eight destination words from their sums (b, g, r), truncated: the sums
// are non-negative floats below 2^31, so truncation is exact.
CORVEX_AVX2 inline __m256i PackSums8(__m256 b, __m256 g, __m256 r) {
  const __m256i word = _mm256_or_si256(
      _mm256_or_si256(_mm256_cvttps_epi32(b), _mm256_slli_epi32(_mm256_cvttps_epi32(g), 8)),
      _mm256_slli_epi32(_mm256_cvttps_epi32(r), 16));
  return _mm256_and_si256(word, _mm256_set1_epi32(int(kColourBits)));
}

// Stores the words of the m <= 8 pixels from out on; the lanes set in
// `fails` take the reference arithmetic instead (pixel t of the group is
// destination pixel (j + t, i)).
CORVEX_AVX2 inline void Store8(uint32_t* out, __m256i word, int32_t m, uint32_t fails,
                               const PicturePixels& source, const PictureCopy& c, int32_t j,
                               int32_t i) {
  if (m == kLanes && fails == 0) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), word);
    return;
  }
  alignas(32) uint32_t words[kLanes];
  _mm256_store_si256(reinterpret_cast<__m256i*>(words), word);
  for (int32_t u = 0; u < m; ++u)
    if (fails >> u & 1) words[u] = ReferencePixel(source, c, j + u, i);
  std::memcpy(out, words, size_t(m) * sizeof(uint32_t));
}

// --- The kernels ---
//
// Each copies the whole picture and returns true, or returns false having
// written nothing when it does not apply. Target and source are different
// surfaces.

// The halving of count destination pixels from source rows a and b (two
// source pixels per destination pixel): returns how many it wrote, from
// the first on; the rest is left to the plain loop.
using HalvingKernel = int32_t (*)(uint32_t* out, const uint32_t* a, const uint32_t* b,
                                  int32_t count);
int32_t HalveRowSSE2(uint32_t* out, const uint32_t* a, const uint32_t* b, int32_t count);
int32_t HalveRowAVX2(uint32_t* out, const uint32_t* a, const uint32_t* b, int32_t count);

// The exact reduction by 2^m (surface/fast/picture_halving.cpp); halve may
// be null (the plain loop does every row).
bool ReduceByPowerOfTwo(const PicturePixels& target, const PicturePixels& source,
                        const PictureCopy& c, HalvingKernel halve);

using PictureKernel = bool (*)(const PicturePixels& target, const PicturePixels& source,
                               const PictureCopy& c);
// Any scale, SSE4.1 and FMA (surface/fast/picture_guarded.cpp).
bool GuardedCopy(const PicturePixels& target, const PicturePixels& source, const PictureCopy& c);
// step <= 1, AVX2 (surface/fast/picture_enlarge.cpp).
bool Enlarge(const PicturePixels& target, const PicturePixels& source, const PictureCopy& c);
// 1 < step, footprints inside the source, AVX2 (surface/fast/picture_reduce.cpp).
bool Reduce(const PicturePixels& target, const PicturePixels& source, const PictureCopy& c);
