// The picture copy's fast half, in six parts: the exact reduction by a
// power of two, each column's footprint computed once, the guarded sums in
// double precision, the reference arithmetic as their fallback, and
// kernels of their own for enlargements and for reductions. The reference is TCorvex::PutPicture
// (surface/picture.cpp). Scratch is fixed and bounded, one per thread:
// columns are taken in tiles of kTileColumns (kWideColumns to enlarge).
#include "surface/fast/picture.h"

#include <immintrin.h>
#include <smmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "surface/CorvexInternal.h"

using namespace checked;

namespace {

// The pixels of one surface: inside its bitmap, or white outside, as
// GetPixel reads them.
struct Bitmap {
  PixelGrid grid;
  explicit Bitmap(const TCorvex& s) : grid(PixelGrid::Whole(s)) {}
  uint32_t At(int32_t x, int32_t y) const {
    return grid.Inside(x, y) ? *grid.At(x, y) : 0x00FFFFFF;
  }
  // Row y from column x on, when columns x .. x + count - 1 are all inside.
  const uint32_t* Run(int32_t x, int32_t y, int32_t count) const {
    return grid.Inside(x, y) && grid.Inside(x + count - 1, y) ? grid.At(x, y) : nullptr;
  }
};

// --- The exact reduction by 2^m ---
//
// For m = 0..8, s = 2^-m, step = 2^m and area = 2^-2m are exact, every
// footprint covers whole source pixels (x0 = j 2^m is an integer, so no
// tolerance applies), every weight is 1 and w = area; each running sum is
// a multiple of 2^-2m below 256, which needs at most 8 + 2m <= 24 bits and
// so is exact in single precision. The result per byte is therefore the sum
// of the 4^m source bytes shifted right by 2m.

// The halving: four destination pixels from eight source pixels of each of
// two rows, summed per byte in 16-bit lanes.
inline __m128i HalveFour(const uint32_t* a, const uint32_t* b) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 4));
  const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 4));
  auto pairSum = [&](__m128i x, __m128i y) {  // two pixels of each row -> one sum
    const __m128i s = _mm_add_epi16(x, y);
    return _mm_add_epi16(s, _mm_srli_si128(s, 8));
  };
  const __m128i d0 = pairSum(_mm_unpacklo_epi8(a0, zero), _mm_unpacklo_epi8(b0, zero));
  const __m128i d1 = pairSum(_mm_unpackhi_epi8(a0, zero), _mm_unpackhi_epi8(b0, zero));
  const __m128i d2 = pairSum(_mm_unpacklo_epi8(a1, zero), _mm_unpacklo_epi8(b1, zero));
  const __m128i d3 = pairSum(_mm_unpackhi_epi8(a1, zero), _mm_unpackhi_epi8(b1, zero));
  const __m128i lo = _mm_srli_epi16(_mm_unpacklo_epi64(d0, d1), 2);
  const __m128i hi = _mm_srli_epi16(_mm_unpacklo_epi64(d2, d3), 2);
  return _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(int(kColourBits)));
}

#define CORVEX_AVX2 __attribute__((target("avx2,fma")))

CORVEX_AVX2 inline __m256i Load8(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Four destination pixels from eight source pixels x of one row and y of
// the next: per 128-bit lane, pixels (4n, 4n + 1) and (4n + 2, 4n + 3) of
// both rows summed per byte in 16-bit lanes, each pair to one pixel, so
// (d 2n, d 2n + 1) in lane n.
CORVEX_AVX2 inline __m256i HalveLanes(__m256i x, __m256i y) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = _mm256_add_epi16(_mm256_unpacklo_epi8(x, zero), _mm256_unpacklo_epi8(y, zero));
  const __m256i hi = _mm256_add_epi16(_mm256_unpackhi_epi8(x, zero), _mm256_unpackhi_epi8(y, zero));
  const __m256i l = _mm256_add_epi16(lo, _mm256_bsrli_epi128(lo, 8));
  const __m256i h = _mm256_add_epi16(hi, _mm256_bsrli_epi128(hi, 8));
  return _mm256_srli_epi16(_mm256_unpacklo_epi64(l, h), 2);
}

// The halving of count destination pixels (a multiple of 8) from rows a and
// b, eight at a time, as HalveFour.
CORVEX_AVX2 void HalveRow(uint32_t* out, const uint32_t* a, const uint32_t* b, int32_t count) {
  for (int32_t j = 0; j < count; j += 8) {
    const __m256i d0 = HalveLanes(Load8(a + 2 * j), Load8(b + 2 * j));          // d0 d1 | d2 d3
    const __m256i d1 = HalveLanes(Load8(a + 2 * j + 8), Load8(b + 2 * j + 8));  // d4 d5 | d6 d7
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(d0, d1), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j),
                        _mm256_and_si256(packed, _mm256_set1_epi32(int(kColourBits))));
  }
}

// Copies by the exact reduction when the scale is 2^-m and every footprint
// lies inside the source bitmap; false when it does not apply.
bool ReduceByPowerOfTwo(const Bitmap& target, const Bitmap& source, const PictureCopy& c) {
  int m = -1;
  for (int k = 0; k <= 8; ++k)
    if (c.s == std::ldexp(1.0f, -k)) m = k;
  if (m < 0) return false;
  const int32_t n = 1 << m;
  if (c.step != float(n) || c.area != std::ldexp(1.0f, -2 * m)) return false;
  if (!source.Run(c.Src.Left, c.Src.Top, c.W * n) ||
      !source.Run(c.Src.Left, c.Src.Top + c.H * n - 1, c.W * n))
    return false;
  // Rows in memory order: from the bottom of the picture up.
  for (int32_t i = c.H - 1; i >= 0; --i) {
    const int32_t y = c.Dest.Top + i;
    if (uint32_t(y) >= uint32_t(target.grid.clip.Bottom)) continue;
    auto row = [&](int32_t k) { return source.grid.At(c.Src.Left, c.Src.Top + i * n + k); };
    int32_t j = 0;
    if (m == 1 && __builtin_cpu_supports("avx2")) {
      // The columns inside the target, a multiple of eight of them.
      const int32_t jBegin = std::clamp(target.grid.clip.Left - c.Dest.Left, 0, c.W);
      const int32_t jEnd = std::clamp(target.grid.clip.Right - c.Dest.Left, jBegin, c.W);
      const int32_t n8 = (jEnd - jBegin) / 8 * 8;
      HalveRow(target.grid.At(c.Dest.Left + jBegin, y), row(0) + 2 * jBegin, row(1) + 2 * jBegin,
               n8);
      j = jBegin + n8;
    }
    if (m == 1) {
      for (; j + 4 <= c.W && target.grid.Inside(c.Dest.Left + j, y) &&
             target.grid.Inside(c.Dest.Left + j + 3, y);
           j += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target.grid.At(c.Dest.Left + j, y)),
                         HalveFour(row(0) + 2 * j, row(1) + 2 * j));
    }
    for (; j < c.W; ++j) {
      if (!target.grid.Inside(c.Dest.Left + j, y)) continue;
      uint32_t b = 0, g = 0, r = 0;
      for (int32_t k = 0; k < n; ++k) {
        const uint32_t* p = row(k) + j * n;
        for (int32_t l = 0; l < n; ++l) {
          b += p[l] & 0xFF;
          g += (p[l] >> 8) & 0xFF;
          r += (p[l] >> 16) & 0xFF;
        }
      }
      *target.grid.At(c.Dest.Left + j, y) =
          (b >> (2 * m)) | ((g >> (2 * m)) << 8) | ((r >> (2 * m)) << 16);
    }
  }
  return true;
}

// --- Footprints ---

// The weight of source index l (row or column) under the footprint [x0, x1].
inline float Weight(int32_t l, float x0, float x1) {
  float w = 1;
  if (l < x0) w = float(w - ((long double)x0 - l));
  if (l + 1 > x1) w = float(w - (l + 1 - (long double)x1));
  return w;
}

struct Footprint {
  int32_t first, end;  // source indexes first .. end - 1
};
inline Footprint FootprintOf(int32_t j, float step, float& x0, float& x1) {
  x0 = float((long double)j * step);
  x1 = float((long double)x0 + step);
  return {TruncIndex(x0), CeilIndex(x1)};
}

// Source indexes are 16-bit unsigned (TruncIndex, CeilIndex), and the
// footprints of neighbouring columns meet: column j ends at most two
// indexes past where column j + 1 starts. So the weights of a tile of T
// columns number at most 65535 + 2 T, and a tile always has room for them.
constexpr int32_t kTileColumns = 256;
constexpr int32_t kFusedRows = 2;  // source rows that a pixel takes in one pass (enlargements)
constexpr int32_t kTileWeights = 65536 + 4 * kTileColumns;

// One tile of destination columns, j0 .. j0 + count - 1: each column's
// source columns and their weights, computed once for all rows.
struct ColumnTile {
  int32_t j0 = 0, count = 0;
  Footprint columns[kTileColumns];
  int32_t weightAt[kTileColumns];  // index of the column's first weight
  float wx[kTileWeights];

  // Takes up to kTileColumns columns from `from` on; returns the first left.
  int32_t Build(int32_t from, int32_t W, float step) {
    j0 = from;
    count = std::min(kTileColumns, W - from);
    int32_t used = 0;
    for (int32_t t = 0; t < count; ++t) {
      float x0, x1;
      const Footprint f = FootprintOf(j0 + t, step, x0, x1);
      columns[t] = f;
      weightAt[t] = used;
      for (int32_t l = f.first; l < f.end; ++l) wx[used++] = Weight(l, x0, x1);
    }
    return j0 + count;
  }
};

// --- Guarded sums ---
//
// The reference rounds each weight w = wx * wy * area and each running sum
// b + byte * w first to extended and then to single precision. Here:
// - The sums: with every weight at least 2^-20, each weight, each product
//   byte * w and each stored sum is a multiple of 2^-43, and every sum is
//   below 2^10 (the weights of a pixel add up to about 1), so b + byte * w
//   has at most 53 bits and is exact in extended precision: the reference
//   rounds it once, to single precision, which is what a fused
//   multiply-add in single precision does. The three channels go in one
//   vector.
// - The weights: wy * area is exact in double precision (48 bits), and so
//   is the product with wx when wx or wy is 1; otherwise it is rounded
//   once, to the same double as (wx * wy) * area, and both it and the
//   extended product lie within 2^-53 of the exact value, relative: unless
//   the double lies within two units in its last place of a midpoint
//   between two floats, every value in that range rounds to the same
//   float. The low 29 bits of a double's significand tell its place
//   between two floats (2^28 is the midpoint).
// A pixel with a weight below 2^-20 or near a midpoint is left to the
// reference arithmetic. The kernel needs SSE4.1 and FMA; without them the
// copy takes the reference path (FastPictureCopyRuns).
inline bool NearMidpoint(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return uint32_t(bits & 0x1FFFFFFF) - ((1u << 28) - 2) < 5;
}

#define CORVEX_FMA __attribute__((target("sse4.1,fma")))

// Adds one source row under one pixel's footprint to its sums (b, g, r, 0),
// in the reference's order; risky is set when the guard fails.
CORVEX_FMA inline void AddSourceRow(__m128& sums, bool& risky, const float* wx, int32_t columns,
                                    const uint32_t* row, double wya, bool wholeRow) {
  __m128 bgr = sums;
  bool rk = false;
  for (int32_t l = 0; l < columns; ++l) {
    const float wxl = wx[l];
    const double wd = double(wxl) * wya;
    const float wf = float(wd);
    rk |= (!wholeRow & (wxl != 1.0f) & NearMidpoint(wd)) | !(wf >= 0x1p-20f);
    const __m128 px =
        _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(row[l] & kColourBits))));
    bgr = _mm_fmadd_ps(px, _mm_set1_ps(wf), bgr);
  }
  sums = bgr;
  risky |= rk;
}

// The sums are non-negative floats below 2^31: truncation is exact.
CORVEX_FMA inline uint32_t PackSums(__m128 sums) {
  const __m128i v = _mm_cvttps_epi32(sums);
  const uint32_t b = uint32_t(_mm_cvtsi128_si32(v)), g = uint32_t(_mm_extract_epi32(v, 1));
  const uint32_t r = uint32_t(_mm_extract_epi32(v, 2));
  return (b | (g << 8) | (r << 16)) & kColourBits;
}

// --- The fallback ---

// Destination pixel (j, i) by the reference arithmetic.
uint32_t ReferencePixel(const Bitmap& source, const PictureCopy& c, int32_t j, int32_t i) {
  float y0, y1, x0, x1;
  const Footprint rows = FootprintOf(i, c.step, y0, y1), columns = FootprintOf(j, c.step, x0, x1);
  float b = 0, g = 0, r = 0;
  for (int32_t k = rows.first; k < rows.end; ++k) {
    const float wy = Weight(k, y0, y1);
    for (int32_t l = columns.first; l < columns.end; ++l) {
      const float w = float((long double)Weight(l, x0, x1) * wy * c.area);
      const uint32_t p = source.At(c.Src.Left + l, c.Src.Top + k);
      b = float(b + (long double)(p & 0xFF) * w);
      g = float(g + (long double)((p >> 8) & 0xFF) * w);
      r = float(r + (long double)((p >> 16) & 0xFF) * w);
    }
  }
  // The sums are non-negative floats below 2^31: truncation is exact.
  return (uint32_t(int32_t(b)) | (uint32_t(int32_t(g)) << 8) | (uint32_t(int32_t(r)) << 16)) &
         kColourBits;
}

// --- The enlargement ---
//
// With step <= 1 a footprint [x0, x1] covers at most two source columns:
// x0 + step < floor(x0) + 2, and rounding to single precision is monotone,
// so x1 <= floor(x0) + 2 and CeilIndex(x1) <= floor(x0) + 2 (and as many
// rows). So each destination pixel is at most four terms, in the order
// (k0, l0), (k0, l1), (k1, l0), (k1, l1); a term that is not there gets
// the weight 0, which leaves a sum unchanged (b + byte * 0 = b), as the
// reference leaves it by not visiting it. The columns' footprints and
// weights are computed once per tile, the rows' once per row, and the
// kernel takes eight destination pixels at a time, one vector per channel.
//
// The guard of the weights is that of the general path, decided per row
// where it can be: a term wx * wy * area is exact in double precision
// (and in extended) when wy * area has at most 29 significant bits, e.g.
// at every integer scale (area 9 at s = 3), and its weight then is the
// exact product rounded once, as in the reference; and no weight of a row
// is below 2^-20 when the row's smallest one is not (the rounding is
// monotone). Rows that pass both checks run without the guard; the others
// compute it for every term and give the pixels that fail it to the
// reference arithmetic.
constexpr int32_t kWideColumns = 1024;  // destination columns of one enlargement tile
constexpr int32_t kLanes = 8;

struct EnlargeScratch {
  // Per destination column of the tile, padded to whole vectors: the index
  // of its first and second source column and their weights; a column
  // that is not there weighs 0 and names any source column of the tile.
  int32_t column0[kWideColumns + kLanes], column1[kWideColumns + kLanes];
  double wx0[kWideColumns + kLanes], wx1[kWideColumns + kLanes];
  // Two source rows spread out over the tile's columns: p0[t] is the
  // pixel at column0[t], p1[t] the one at column1[t].
  struct Spread {
    int32_t row;
    uint32_t p0[kWideColumns + kLanes], p1[kWideColumns + kLanes];
  } spread[2];
};
thread_local EnlargeScratch enlargeScratch;

// Whether the significand of v has at most 29 bits, so that its product
// with any float is exact in double precision.
inline bool ShortSignificand(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits & 0xFFFFFF) == 0;  // the low 52 - 28 = 24 bits are zero
}

// Spreads source row k (relative to Src.Top) over the tile's columns. Row
// and columns inside the source bitmap are read directly; otherwise each
// pixel as GetPixel reads it, white outside.
void SpreadRow(EnlargeScratch::Spread& out, const EnlargeScratch& e, int32_t padded,
               const Bitmap& source, const PictureCopy& c, int32_t k, int32_t lo, int32_t hi) {
  out.row = k;
  const int32_t y = c.Src.Top + k;
  if (const uint32_t* row = lo <= hi ? source.Run(c.Src.Left + lo, y, hi - lo + 1) : nullptr) {
    for (int32_t t = 0; t < padded; ++t) {
      out.p0[t] = row[e.column0[t] - lo];
      out.p1[t] = row[e.column1[t] - lo];
    }
    return;
  }
  for (int32_t t = 0; t < padded; ++t) {
    out.p0[t] = source.At(c.Src.Left + e.column0[t], y);
    out.p1[t] = source.At(c.Src.Left + e.column1[t], y);
  }
}

// NearMidpoint of four doubles: their low 29 bits - (2^28 - 3) in 1 .. 5.
CORVEX_AVX2 inline __m256i Near4(__m256d d) {
  const __m256i off =
      _mm256_sub_epi64(_mm256_and_si256(_mm256_castpd_si256(d), _mm256_set1_epi64x(0x1FFFFFFF)),
                       _mm256_set1_epi64x((1 << 28) - 3));
  return _mm256_and_si256(_mm256_cmpgt_epi64(off, _mm256_setzero_si256()),
                          _mm256_cmpgt_epi64(_mm256_set1_epi64x(6), off));
}

// Eight weights float(wx * wya); when guarded, marks risky if any of them
// fails the guard: its double lies near a midpoint between two floats (as
// NearMidpoint), or it is positive and below 2^-20.
CORVEX_AVX2 inline __m256 Weights8(const double* wx, __m256d wya, bool guarded, __m256i& risky) {
  const __m256d lo = _mm256_mul_pd(_mm256_loadu_pd(wx), wya);
  const __m256d hi = _mm256_mul_pd(_mm256_loadu_pd(wx + 4), wya);
  const __m256 w = _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo));
  if (guarded) {
    const __m256 small = _mm256_and_ps(_mm256_cmp_ps(w, _mm256_setzero_ps(), _CMP_GT_OQ),
                                       _mm256_cmp_ps(w, _mm256_set1_ps(0x1p-20f), _CMP_LT_OQ));
    risky = _mm256_or_si256(
        risky, _mm256_or_si256(_mm256_or_si256(Near4(lo), Near4(hi)), _mm256_castps_si256(small)));
  }
  return w;
}

// One channel (shift 0, 8 or 16) of eight pixel words, as floats.
template <int shift>
CORVEX_AVX2 inline __m256 Channel8(__m256i p) {
  return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, shift), _mm256_set1_epi32(0xFF)));
}

// One channel of the sums of eight pixels, truncated: one multiply-add per
// term, in the reference's order.
template <int shift, int kTerms>
CORVEX_AVX2 inline __m256i Sum8(const __m256i (&p)[4], const __m256 (&w)[4]) {
  __m256 v = _mm256_mul_ps(Channel8<shift>(p[0]), w[0]);
  for (int k = 1; k < kTerms; ++k) v = _mm256_fmadd_ps(Channel8<shift>(p[k]), w[k], v);
  return _mm256_cvttps_epi32(v);
}

// One destination row of a tile from the spread source rows r0 and, with
// kTwoRows, r1. (Without it the row's footprint has one source row; the
// terms of a second would weigh 0 and change no sum, so they are left out.)
template <bool kTwoRows, bool kGuarded>
CORVEX_AVX2 void EnlargeRow(uint32_t* out, const EnlargeScratch& e, int32_t count,
                            const EnlargeScratch::Spread& r0, const EnlargeScratch::Spread& r1,
                            double wya0, double wya1, const Bitmap& source, const PictureCopy& c,
                            int32_t j0, int32_t i) {
  constexpr int kTerms = kTwoRows ? 4 : 2;
  const __m256d a0 = _mm256_set1_pd(wya0), a1 = _mm256_set1_pd(wya1);
  for (int32_t t = 0; t < count; t += kLanes) {
    __m256i risky = _mm256_setzero_si256();
    __m256 w[4];
    __m256i p[4];
    w[0] = Weights8(e.wx0 + t, a0, kGuarded, risky);
    w[1] = Weights8(e.wx1 + t, a0, kGuarded, risky);
    p[0] = Load8(r0.p0 + t);
    p[1] = Load8(r0.p1 + t);
    if (kTwoRows) {
      w[2] = Weights8(e.wx0 + t, a1, kGuarded, risky);
      w[3] = Weights8(e.wx1 + t, a1, kGuarded, risky);
      p[2] = Load8(r1.p0 + t);
      p[3] = Load8(r1.p1 + t);
    }
    const __m256i word = _mm256_and_si256(
        _mm256_or_si256(
            _mm256_or_si256(Sum8<0, kTerms>(p, w), _mm256_slli_epi32(Sum8<8, kTerms>(p, w), 8)),
            _mm256_slli_epi32(Sum8<16, kTerms>(p, w), 16)),
        _mm256_set1_epi32(int(kColourBits)));
    const int32_t m = std::min(kLanes, count - t);
    if (m == kLanes && (!kGuarded || _mm256_testz_si256(risky, risky))) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + t), word);
      continue;
    }
    alignas(32) uint32_t words[kLanes];
    _mm256_store_si256(reinterpret_cast<__m256i*>(words), word);
    if (kGuarded && !_mm256_testz_si256(risky, risky))
      for (int32_t u = 0; u < m; ++u) words[u] = ReferencePixel(source, c, j0 + t + u, i);
    std::memcpy(out + t, words, size_t(m) * sizeof(uint32_t));
  }
}

// Copies by the enlargement kernel; c.step <= 1.
CORVEX_AVX2 void Enlarge(const Bitmap& target, const Bitmap& source, const PictureCopy& c) {
  EnlargeScratch& e = enlargeScratch;
  // The destination pixels inside the target bitmap; the others are skipped.
  const int32_t jBegin = std::max(0, target.grid.clip.Left - c.Dest.Left);
  const int32_t jEnd = std::min(c.W, target.grid.clip.Right - c.Dest.Left);
  const int32_t iBegin = std::max(0, target.grid.clip.Top - c.Dest.Top);
  const int32_t iEnd = std::min(c.H, target.grid.clip.Bottom - c.Dest.Top);
  for (int32_t j0 = jBegin; j0 < jEnd; j0 += kWideColumns) {
    const int32_t count = std::min(kWideColumns, jEnd - j0);
    const int32_t padded = (count + kLanes - 1) / kLanes * kLanes;
    // The tile's columns; lo .. hi are the source columns they cover.
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    double minWx = 1;
    for (int32_t t = 0; t < count; ++t) {
      float x0, x1;
      const Footprint f = FootprintOf(j0 + t, c.step, x0, x1);
      const int32_t n = f.end - f.first;
      e.column0[t] = f.first;
      e.column1[t] = n == 2 ? f.first + 1 : f.first;
      e.wx0[t] = n >= 1 ? Weight(f.first, x0, x1) : 0;
      e.wx1[t] = n == 2 ? Weight(f.first + 1, x0, x1) : 0;
      if (n >= 1) {
        lo = std::min(lo, f.first);
        hi = std::max(hi, f.first + n - 1);
        minWx = std::min({minWx, e.wx0[t], n == 2 ? e.wx1[t] : 1.0});
      }
    }
    // A term of weight 0 may read any source column of the tile.
    const int32_t any = lo <= hi ? lo : 0;
    for (int32_t t = 0; t < padded; ++t) {
      if (t >= count) e.wx0[t] = e.wx1[t] = 0;
      if (e.wx0[t] == 0) e.column0[t] = any;
      if (e.wx1[t] == 0) e.column1[t] = any;
    }
    e.spread[0].row = e.spread[1].row = -1;
    // Rows in memory order: from the bottom of the picture up.
    for (int32_t i = iEnd - 1; i >= iBegin; --i) {
      float y0, y1;
      const Footprint rows = FootprintOf(i, c.step, y0, y1);
      const int32_t n = rows.end - rows.first;
      const float wy0 = n >= 1 ? Weight(rows.first, y0, y1) : 0;
      const float wy1 = n == 2 ? Weight(rows.first + 1, y0, y1) : 0;
      const double wya0 = double(wy0) * double(c.area), wya1 = double(wy1) * double(c.area);
      auto exact = [&](float wy, double wya) {
        return wy == 0 || ((wy == 1.0f || ShortSignificand(wya)) && float(minWx * wya) >= 0x1p-20f);
      };
      const bool guarded = !exact(wy0, wya0) || !exact(wy1, wya1);
      // The two source rows, spread, each kept while rows above use it.
      auto spreadOf = [&](int32_t k, int32_t other) -> const EnlargeScratch::Spread* {
        for (auto& s : e.spread)
          if (s.row == k) return &s;
        EnlargeScratch::Spread& s = e.spread[0].row == other ? e.spread[1] : e.spread[0];
        SpreadRow(s, e, padded, source, c, k, lo, hi);
        return &s;
      };
      const int32_t k0 = rows.first;
      const EnlargeScratch::Spread* r0 = spreadOf(k0, n == 2 ? k0 + 1 : k0);
      const EnlargeScratch::Spread* r1 = n == 2 ? spreadOf(k0 + 1, k0) : r0;
      uint32_t* const out = target.grid.At(c.Dest.Left + j0, c.Dest.Top + i);
      auto row = n == 2 ? (guarded ? EnlargeRow<true, true> : EnlargeRow<true, false>)
                        : (guarded ? EnlargeRow<false, true> : EnlargeRow<false, false>);
      row(out, e, count, *r0, *r1, wya0, wya1, source, c, j0, i);
    }
  }
}

// --- The reduction ---
//
// With step > 1 a footprint covers a run of source columns first ..
// first + n - 1 and of source rows; the kernel takes eight destination
// pixels at a time, one AVX2 vector per channel, and adds their terms in
// the reference's order: source row by source row, and in each row term q
// of every lane is its column first + q. A lane with fewer than Q terms
// gets the weight 0 for the others (b + byte * 0 = b), read from a column
// it has. The columns' footprints and weights are computed once per tile,
// and so is wx * area, the weight of every term of a row of weight 1; the
// rows' weights once per destination row. The guard is that of the
// enlargement, decided per source row: a row of weight 1 takes the tile's
// weights when none of them is below 2^-20; a row whose wy * area has at
// most 29 significant bits computes its weights without checking them;
// any other row checks each of its terms, and the pixels where one fails
// are given to the reference arithmetic, one by one. The kernel runs when
// every footprint lies inside the source bitmap and has at most
// kReduceTerms columns and rows; otherwise the general path does.
constexpr int32_t kReduceColumns = 2048;  // destination columns of one reduction tile
constexpr int32_t kReduceTerms = 8;

struct ReduceScratch {
  // Per term q and destination column of the tile, padded to whole
  // vectors: the source column (relative to Src.Left), its weight wx (0
  // where the term is not there) and float(wx * area).
  int32_t column[kReduceTerms][kReduceColumns + kLanes];
  float wx[kReduceTerms][kReduceColumns + kLanes];
  float wxa[kReduceTerms][kReduceColumns + kLanes];
};
thread_local ReduceScratch reduceScratch;

// Eight weights float(wx * wya), without a check.
CORVEX_AVX2 inline __m256 Product8(const float* wx, __m256d wya, __m256d& lo, __m256d& hi) {
  const __m256 x = _mm256_loadu_ps(wx);
  lo = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(x)), wya);
  hi = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)), wya);
  return _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo));
}

// One source row's terms of eight destination pixels: row is the source
// row at Src.Left; kMode 0 takes the tile's weights wx * area, 1 computes
// float(wx * wya), 2 computes it and sets the bits of the lanes where a
// weight fails the guard.
template <int kMode>
CORVEX_AVX2 inline void ReduceRow8(__m256 (&v)[3], uint32_t& risky, const ReduceScratch& r,
                                   int32_t t, int32_t Q, const uint32_t* row, __m256d wya) {
  const int* base = reinterpret_cast<const int*>(row);
  for (int32_t q = 0; q < Q; ++q) {
    const __m256i p = _mm256_i32gather_epi32(
        base, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.column[q] + t)), 4);
    __m256 w;
    if (kMode == 0) {
      w = _mm256_loadu_ps(r.wxa[q] + t);
    } else {
      __m256d lo, hi;
      w = Product8(r.wx[q] + t, wya, lo, hi);
      if (kMode == 2) {
        const __m256 small = _mm256_and_ps(_mm256_cmp_ps(w, _mm256_setzero_ps(), _CMP_GT_OQ),
                                           _mm256_cmp_ps(w, _mm256_set1_ps(0x1p-20f), _CMP_LT_OQ));
        risky |= uint32_t(_mm256_movemask_pd(_mm256_castsi256_pd(Near4(lo)))) |
                 uint32_t(_mm256_movemask_pd(_mm256_castsi256_pd(Near4(hi)))) << 4 |
                 uint32_t(_mm256_movemask_ps(small));
      }
    }
    v[0] = _mm256_fmadd_ps(Channel8<0>(p), w, v[0]);
    v[1] = _mm256_fmadd_ps(Channel8<8>(p), w, v[1]);
    v[2] = _mm256_fmadd_ps(Channel8<16>(p), w, v[2]);
  }
}

// Copies by the reduction kernel; false (nothing written) when it does not
// apply. c.step > 1.
CORVEX_AVX2 bool Reduce(const Bitmap& target, const Bitmap& source, const PictureCopy& c) {
  const int32_t jBegin = std::max(0, target.grid.clip.Left - c.Dest.Left);
  const int32_t jEnd = std::min(c.W, target.grid.clip.Right - c.Dest.Left);
  const int32_t iBegin = std::max(0, target.grid.clip.Top - c.Dest.Top);
  const int32_t iEnd = std::min(c.H, target.grid.clip.Bottom - c.Dest.Top);
  if (jBegin >= jEnd || iBegin >= iEnd) return true;
  // Footprints grow with j and i: the first and the last tell the extent.
  float a0, a1;
  const int32_t left = FootprintOf(jBegin, c.step, a0, a1).first;
  const int32_t right = FootprintOf(jEnd - 1, c.step, a0, a1).end - 1;
  const int32_t top = FootprintOf(iBegin, c.step, a0, a1).first;
  const int32_t bottom = FootprintOf(iEnd - 1, c.step, a0, a1).end - 1;
  if (left > right || top > bottom ||
      !source.Run(c.Src.Left + left, c.Src.Top + top, right - left + 1) ||
      !source.Run(c.Src.Left + left, c.Src.Top + bottom, right - left + 1))
    return false;
  // A footprint [x0, x1] with x1 = float(x0 + step) spans fewer than
  // ceil(step) + 2 whole indexes: ceil(x1) <= floor(x0) + 1 + ceil(step) + 1.
  if (std::ceil(double(c.step)) + 2 > kReduceTerms) return false;
  ReduceScratch& r = reduceScratch;
  for (int32_t j0 = jBegin; j0 < jEnd; j0 += kReduceColumns) {
    const int32_t count = std::min(kReduceColumns, jEnd - j0);
    const int32_t padded = (count + kLanes - 1) / kLanes * kLanes;
    int32_t Q = 0;
    double minWx = 1;
    for (int32_t t = 0; t < padded; ++t) {
      float x0 = 0, x1 = 0;
      const Footprint f = t < count ? FootprintOf(j0 + t, c.step, x0, x1) : Footprint{left, left};
      const int32_t n = f.end - f.first;
      Q = std::max(Q, n);
      for (int32_t q = 0; q < kReduceTerms; ++q) {
        const float w = q < n ? Weight(f.first + q, x0, x1) : 0;
        r.column[q][t] = q < n ? f.first + q : std::max(f.first, left);
        r.wx[q][t] = w;
        r.wxa[q][t] = float(double(w) * double(c.area));  // exact, then rounded once
        if (q < n) minWx = std::min(minWx, double(w));
      }
    }
    const bool tableExact = float(minWx * double(c.area)) >= 0x1p-20f;
    // Rows in memory order: from the bottom of the picture up.
    for (int32_t i = iEnd - 1; i >= iBegin; --i) {
      float y0, y1;
      const Footprint rows = FootprintOf(i, c.step, y0, y1);
      const int32_t n = rows.end - rows.first;
      const uint32_t* rowAt[kReduceTerms];
      __m256d wya[kReduceTerms];
      int mode[kReduceTerms];
      for (int32_t k = 0; k < n; ++k) {
        const float wy = Weight(rows.first + k, y0, y1);
        const double a = double(wy) * double(c.area);  // exact: 48 bits
        wya[k] = _mm256_set1_pd(a);
        rowAt[k] = source.grid.At(c.Src.Left, c.Src.Top + rows.first + k);
        const bool exact = (wy == 1.0f || ShortSignificand(a)) && float(minWx * a) >= 0x1p-20f;
        mode[k] = wy == 1.0f && tableExact ? 0 : exact || wy == 0 ? 1 : 2;
      }
      uint32_t* const out = target.grid.At(c.Dest.Left + j0, c.Dest.Top + i);
      for (int32_t t = 0; t < count; t += kLanes) {
        __m256 v[3] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
        uint32_t risky = 0;
        for (int32_t k = 0; k < n; ++k) {
          if (mode[k] == 0)
            ReduceRow8<0>(v, risky, r, t, Q, rowAt[k], wya[k]);
          else if (mode[k] == 1)
            ReduceRow8<1>(v, risky, r, t, Q, rowAt[k], wya[k]);
          else
            ReduceRow8<2>(v, risky, r, t, Q, rowAt[k], wya[k]);
        }
        const __m256i word = _mm256_and_si256(
            _mm256_or_si256(_mm256_or_si256(_mm256_cvttps_epi32(v[0]),
                                            _mm256_slli_epi32(_mm256_cvttps_epi32(v[1]), 8)),
                            _mm256_slli_epi32(_mm256_cvttps_epi32(v[2]), 16)),
            _mm256_set1_epi32(int(kColourBits)));
        const int32_t m = std::min(kLanes, count - t);
        if (m == kLanes && risky == 0) {
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + t), word);
          continue;
        }
        alignas(32) uint32_t words[kLanes];
        _mm256_store_si256(reinterpret_cast<__m256i*>(words), word);
        for (int32_t u = 0; u < m; ++u)
          if (risky >> u & 1) words[u] = ReferencePixel(source, c, j0 + t + u, i);
        std::memcpy(out + t, words, size_t(m) * sizeof(uint32_t));
      }
    }
  }
  return true;
}

// The scratch of one thread: fixed, sized once.
struct Scratch {
  ColumnTile tile;
  __m128 sums[kTileColumns];
  bool eligible[kTileColumns], risky[kTileColumns];
};
thread_local Scratch scratch;

}  // namespace

bool FastPictureCopyRuns() {
  return __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("fma");
}

CORVEX_FMA void FastPutPicture(TCorvex& Target, const TCorvex& Source, const PictureCopy& c) {
  const Bitmap target(Target), source(Source);
  if (ReduceByPowerOfTwo(target, source, c)) return;
  if (c.step <= 1.0f && __builtin_cpu_supports("avx2")) return Enlarge(target, source, c);
  if (c.step > 1.0f && __builtin_cpu_supports("avx2") && Reduce(target, source, c)) return;
  Scratch& sc = scratch;
  ColumnTile& tile = sc.tile;
  for (int32_t next = 0; next < c.W;) {
    next = tile.Build(next, c.W, c.step);
    // The pixels of the tile whose columns lie inside the source and whose
    // place lies inside the target.
    for (int32_t t = 0; t < tile.count; ++t) {
      const Footprint& f = tile.columns[t];
      const int32_t x = c.Src.Left + f.first;
      sc.eligible[t] = f.end > f.first && source.grid.clip.Left <= x &&
                       x + (f.end - f.first) <= source.grid.clip.Right &&
                       uint32_t(c.Dest.Left + tile.j0 + t) < uint32_t(target.grid.clip.Right);
    }
    // Rows in memory order: from the bottom of the picture up.
    for (int32_t i = c.H - 1; i >= 0; --i) {
      const int32_t y = c.Dest.Top + i;
      if (uint32_t(y) >= uint32_t(target.grid.clip.Bottom)) continue;  // outside the target
      float y0, y1;
      const Footprint rows = FootprintOf(i, c.step, y0, y1);
      const bool allRows = rows.end > rows.first &&
                           source.grid.Inside(source.grid.clip.Left, c.Src.Top + rows.first) &&
                           source.grid.Inside(source.grid.clip.Left, c.Src.Top + rows.end - 1);
      if (allRows && rows.end - rows.first <= kFusedRows) {
        // Few source rows (an enlargement or a small reduction): each pixel
        // takes its rows in turn, its sums kept in a register.
        const int32_t count = rows.end - rows.first;
        const uint32_t* rowAt[kFusedRows];
        double wya[kFusedRows];
        bool whole[kFusedRows];
        for (int32_t k = 0; k < count; ++k) {
          const float wy = Weight(rows.first + k, y0, y1);
          wya[k] = double(wy) * double(c.area);  // exact: 48 bits
          whole[k] = wy == 1.0f;
          rowAt[k] = source.grid.At(c.Src.Left, c.Src.Top + rows.first + k);
        }
        uint32_t* const out = target.grid.At(0, y);
        for (int32_t t = 0; t < tile.count; ++t) {
          const int32_t j = tile.j0 + t, x = c.Dest.Left + j;
          if (uint32_t(x) >= uint32_t(target.grid.clip.Right)) continue;
          bool risky = !sc.eligible[t];
          uint32_t result = 0;
          if (!risky) {
            const Footprint& f = tile.columns[t];
            __m128 sums = _mm_setzero_ps();
            for (int32_t k = 0; k < count; ++k)
              AddSourceRow(sums, risky, tile.wx + tile.weightAt[t], f.end - f.first,
                           rowAt[k] + f.first, wya[k], whole[k]);
            result = PackSums(sums);
          }
          out[x] = risky ? ReferencePixel(source, c, j, i) : result;
        }
        continue;
      }
      for (int32_t t = 0; t < tile.count; ++t) {
        sc.sums[t] = _mm_setzero_ps();
        sc.risky[t] = !allRows;
      }
      if (allRows) {
        for (int32_t k = rows.first; k < rows.end; ++k) {
          const float wy = Weight(k, y0, y1);
          const double wya = double(wy) * double(c.area);  // exact: 48 bits
          const uint32_t* row = source.grid.At(c.Src.Left, c.Src.Top + k);
          for (int32_t t = 0; t < tile.count; ++t) {
            if (!sc.eligible[t]) continue;
            const Footprint& f = tile.columns[t];
            AddSourceRow(sc.sums[t], sc.risky[t], tile.wx + tile.weightAt[t], f.end - f.first,
                         row + f.first, wya, wy == 1.0f);
          }
        }
      }
      for (int32_t t = 0; t < tile.count; ++t) {
        const int32_t j = tile.j0 + t, x = c.Dest.Left + j;
        if (!target.grid.Inside(x, y)) continue;
        *target.grid.At(x, y) =
            sc.eligible[t] && !sc.risky[t] ? PackSums(sc.sums[t]) : ReferencePixel(source, c, j, i);
      }
    }
  }
}
