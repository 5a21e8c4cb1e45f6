// The picture copy's reduction kernel (step above 1, at most 6), eight
// destination pixels at a time with AVX2. Its reference is
// TCorvex::PutPicture (surface/picture.cpp).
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
#include <algorithm>
#include <cmath>

#include "surface/Branches.h"
#include "surface/fast/PictureKernels.h"

namespace {

constexpr int32_t kReduceColumns = 2048;  // destination columns of one reduction tile
constexpr int32_t kReduceTerms = 8;

struct ReduceScratch {
  // Per term q and destination column of the tile, padded to whole
  // vectors: the source column (relative to Src.Left), its weight wx (0
  // where the term is not there) and float(wx * area).
  int32_t column[kReduceTerms][kReduceColumns + kLanes];
  float wx[kReduceTerms][kReduceColumns + kLanes];
  float wxa[kReduceTerms][kReduceColumns + kLanes];
  int32_t Q;        // the most terms of a column
  bool tableExact;  // no weight wx * area is below 2^-20
  double minWx;     // the smallest weight of a term that is there
};
thread_local ReduceScratch reduceScratch;

// The tile of count columns from j0 on, padded to whole vectors; `left` is
// the first source column of the picture's visible part.
void BuildColumns(ReduceScratch& r, const PictureCopy& c, int32_t j0, int32_t count, int32_t padded,
                  int32_t left) {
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
  r.Q = Q;
  r.minWx = minWx;
  r.tableExact = float(minWx * double(c.area)) >= 0x1p-20f;
}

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
CORVEX_AVX2 inline void ReduceRow8(__m256 (&v)[3], uint32_t& fails, const ReduceScratch& r,
                                   int32_t t, const uint32_t* row, __m256d wya) {
  const int* base = reinterpret_cast<const int*>(row);
  for (int32_t q = 0; q < r.Q; ++q) {
    const __m256i p = _mm256_i32gather_epi32(
        base, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.column[q] + t)), 4);
    __m256 w;
    if (kMode == 0) {
      w = _mm256_loadu_ps(r.wxa[q] + t);
    } else {
      __m256d lo, hi;
      w = Product8(r.wx[q] + t, wya, lo, hi);
      if (kMode == 2) fails |= GuardFails8(lo, hi, w);
    }
    v[0] = _mm256_fmadd_ps(Channel8<0>(p), w, v[0]);
    v[1] = _mm256_fmadd_ps(Channel8<8>(p), w, v[1]);
    v[2] = _mm256_fmadd_ps(Channel8<16>(p), w, v[2]);
  }
}

// Destination row i of the tile of count columns from j0 on.
CORVEX_AVX2 void ReduceRow(uint32_t* out, const ReduceScratch& r, const SourceRows& rows,
                           const PicturePixels& source, const PictureCopy& c, int32_t j0,
                           int32_t count, int32_t i) {
  const uint32_t* rowAt[kReduceTerms];
  __m256d wya[kReduceTerms];
  int mode[kReduceTerms];
  for (int32_t k = 0; k < rows.n; ++k) {
    const float wy = rows.Wy(k);
    const double a = rows.Wya(k);
    wya[k] = _mm256_set1_pd(a);
    rowAt[k] = source.grid.At(c.Src.Left, c.Src.Top + rows.first + k);
    mode[k] = wy == 1.0f && r.tableExact ? 0 : RowNeedsNoGuard(wy, a, r.minWx) || wy == 0 ? 1 : 2;
    if (mode[k] == 0) CORVEX_BRANCH(PictureReduceTableWeights);
    if (mode[k] == 1) CORVEX_BRANCH(PictureReduceUnguarded);
  }
  for (int32_t t = 0; t < count; t += kLanes) {
    __m256 v[3] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
    uint32_t fails = 0;
    for (int32_t k = 0; k < rows.n; ++k) {
      if (mode[k] == 0)
        ReduceRow8<0>(v, fails, r, t, rowAt[k], wya[k]);
      else if (mode[k] == 1)
        ReduceRow8<1>(v, fails, r, t, rowAt[k], wya[k]);
      else
        ReduceRow8<2>(v, fails, r, t, rowAt[k], wya[k]);
    }
    if (fails) CORVEX_BRANCH(PictureReduceFallback);
    Store8(out + t, PackSums8(v[0], v[1], v[2]), std::min(kLanes, count - t), fails, source, c,
           j0 + t, i);
  }
}

}  // namespace

CORVEX_AVX2 bool Reduce(const PicturePixels& target, const PicturePixels& source,
                        const PictureCopy& c) {
  if (!(c.step > 1.0f)) return false;
  const TRect v = VisiblePart(target, c);
  if (v.Left == v.Right || v.Top == v.Bottom) return true;
  // Footprints grow with j and i: the first and the last tell the extent.
  float a0, a1;
  const int32_t left = FootprintOf(v.Left, c.step, a0, a1).first;
  const int32_t right = FootprintOf(v.Right - 1, c.step, a0, a1).end - 1;
  const int32_t top = FootprintOf(v.Top, c.step, a0, a1).first;
  const int32_t bottom = FootprintOf(v.Bottom - 1, c.step, a0, a1).end - 1;
  if (left > right || top > bottom ||
      !source.Run(c.Src.Left + left, c.Src.Top + top, right - left + 1) ||
      !source.Run(c.Src.Left + left, c.Src.Top + bottom, right - left + 1))
    return false;
  // A footprint [x0, x1] with x1 = float(x0 + step) spans fewer than
  // ceil(step) + 2 whole indexes: ceil(x1) <= floor(x0) + 1 + ceil(step) + 1.
  if (std::ceil(double(c.step)) + 2 > kReduceTerms) return false;
  CORVEX_BRANCH(PictureReduce);
  ReduceScratch& r = reduceScratch;
  for (int32_t j0 = v.Left; j0 < v.Right; j0 += kReduceColumns) {
    const int32_t count = std::min(kReduceColumns, v.Right - j0);
    BuildColumns(r, c, j0, count, (count + kLanes - 1) / kLanes * kLanes, left);
    // Rows in memory order: from the bottom of the picture up.
    for (int32_t i = v.Bottom - 1; i >= v.Top; --i)
      ReduceRow(target.grid.At(c.Dest.Left + j0, c.Dest.Top + i), r, SourceRows(i, c), source, c,
                j0, count, i);
  }
  return true;
}
