// The picture copy's enlargement kernel (step at most 1), eight
// destination pixels at a time with AVX2. Its reference is
// TCorvex::PutPicture (surface/picture.cpp).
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
#include <algorithm>

#include "surface/Branches.h"
#include "surface/fast/PictureKernels.h"

namespace {

constexpr int32_t kWideColumns = 1024;  // destination columns of one enlargement tile

struct EnlargeScratch {
  // Per destination column of the tile, padded to whole vectors: the index
  // of its first and second source column and their weights; a column
  // that is not there weighs 0 and names any source column of the tile.
  int32_t column0[kWideColumns + kLanes], column1[kWideColumns + kLanes];
  double wx0[kWideColumns + kLanes], wx1[kWideColumns + kLanes];
  double minWx;    // the smallest weight of a column that is there
  int32_t lo, hi;  // the source columns the tile covers
  // Two source rows spread out over the tile's columns: p0[t] is the
  // pixel at column0[t], p1[t] the one at column1[t].
  struct Spread {
    int32_t row;
    uint32_t p0[kWideColumns + kLanes], p1[kWideColumns + kLanes];
  } spread[2];
};
thread_local EnlargeScratch enlargeScratch;

// The tile of count columns from j0 on, padded to whole vectors.
void BuildColumns(EnlargeScratch& e, const PictureCopy& c, int32_t j0, int32_t count,
                  int32_t padded) {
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
  e.lo = lo;
  e.hi = hi;
  e.minWx = minWx;
  e.spread[0].row = e.spread[1].row = -1;
}

// Spreads source row k (relative to Src.Top) over the tile's columns. Row
// and columns inside the source bitmap are read directly; otherwise each
// pixel as GetPixel reads it, white outside.
void SpreadRow(EnlargeScratch::Spread& out, const EnlargeScratch& e, int32_t padded,
               const PicturePixels& source, const PictureCopy& c, int32_t k) {
  out.row = k;
  const int32_t y = c.Src.Top + k, lo = e.lo, hi = e.hi;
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

// The spread of source row k, spread now unless one of the two holds it;
// the one that holds `keep` is kept.
const EnlargeScratch::Spread& SpreadOf(EnlargeScratch& e, int32_t padded,
                                       const PicturePixels& source, const PictureCopy& c, int32_t k,
                                       int32_t keep) {
  for (auto& s : e.spread)
    if (s.row == k) return s;
  EnlargeScratch::Spread& s = e.spread[0].row == keep ? e.spread[1] : e.spread[0];
  SpreadRow(s, e, padded, source, c, k);
  return s;
}

// Eight weights float(wx * wya); when guarded, the lanes that fail the
// guard are added to `fails`.
CORVEX_AVX2 inline __m256 Weights8(const double* wx, __m256d wya, bool guarded, uint32_t& fails) {
  const __m256d lo = _mm256_mul_pd(_mm256_loadu_pd(wx), wya);
  const __m256d hi = _mm256_mul_pd(_mm256_loadu_pd(wx + 4), wya);
  const __m256 w = _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo));
  if (guarded) fails |= GuardFails8(lo, hi, w);
  return w;
}

// One channel of the sums of eight pixels: one multiply-add per term, in
// the reference's order.
template <int shift, int kTerms>
CORVEX_AVX2 inline __m256 Sum8(const __m256i (&p)[4], const __m256 (&w)[4]) {
  __m256 v = _mm256_mul_ps(Channel8<shift>(p[0]), w[0]);
  for (int k = 1; k < kTerms; ++k) v = _mm256_fmadd_ps(Channel8<shift>(p[k]), w[k], v);
  return v;
}

// One destination row of a tile from the spread source rows r0 and, with
// kTwoRows, r1. (Without it the row's footprint has one source row; the
// terms of a second would weigh 0 and change no sum, so they are left out.)
// A group of eight that fails the guard goes to the reference arithmetic.
template <bool kTwoRows, bool kGuarded>
CORVEX_AVX2 void EnlargeRow(uint32_t* out, const EnlargeScratch& e, int32_t count,
                            const EnlargeScratch::Spread& r0, const EnlargeScratch::Spread& r1,
                            double wya0, double wya1, const PicturePixels& source,
                            const PictureCopy& c, int32_t j0, int32_t i) {
  constexpr int kTerms = kTwoRows ? 4 : 2;
  const __m256d a0 = _mm256_set1_pd(wya0), a1 = _mm256_set1_pd(wya1);
  for (int32_t t = 0; t < count; t += kLanes) {
    uint32_t fails = 0;
    __m256 w[4];
    __m256i p[4];
    w[0] = Weights8(e.wx0 + t, a0, kGuarded, fails);
    w[1] = Weights8(e.wx1 + t, a0, kGuarded, fails);
    p[0] = Load8(r0.p0 + t);
    p[1] = Load8(r0.p1 + t);
    if (kTwoRows) {
      w[2] = Weights8(e.wx0 + t, a1, kGuarded, fails);
      w[3] = Weights8(e.wx1 + t, a1, kGuarded, fails);
      p[2] = Load8(r1.p0 + t);
      p[3] = Load8(r1.p1 + t);
    }
    if (fails) CORVEX_BRANCH(PictureEnlargeFallback);
    const __m256i word =
        PackSums8(Sum8<0, kTerms>(p, w), Sum8<8, kTerms>(p, w), Sum8<16, kTerms>(p, w));
    Store8(out + t, word, std::min(kLanes, count - t), fails ? 0xFFu : 0u, source, c, j0 + t, i);
  }
}

}  // namespace

CORVEX_AVX2 bool Enlarge(const PicturePixels& target, const PicturePixels& source,
                         const PictureCopy& c) {
  if (c.step > 1.0f) return false;
  CORVEX_BRANCH(PictureEnlarge);
  EnlargeScratch& e = enlargeScratch;
  const TRect v = VisiblePart(target, c);
  for (int32_t j0 = v.Left; j0 < v.Right; j0 += kWideColumns) {
    const int32_t count = std::min(kWideColumns, v.Right - j0);
    const int32_t padded = (count + kLanes - 1) / kLanes * kLanes;
    BuildColumns(e, c, j0, count, padded);
    // Rows in memory order: from the bottom of the picture up.
    for (int32_t i = v.Bottom - 1; i >= v.Top; --i) {
      const SourceRows rows(i, c);
      const float wy0 = rows.n >= 1 ? rows.Wy(0) : 0, wy1 = rows.n == 2 ? rows.Wy(1) : 0;
      const double wya0 = double(wy0) * double(c.area), wya1 = double(wy1) * double(c.area);
      auto exact = [&](float wy, double wya) {
        return wy == 0 || RowNeedsNoGuard(wy, wya, e.minWx);
      };
      const bool guarded = !exact(wy0, wya0) || !exact(wy1, wya1);
      if (!guarded) CORVEX_BRANCH(PictureEnlargeUnguarded);
      // The two source rows, spread, each kept while rows above use it.
      const int32_t k0 = rows.first;
      const auto& r0 = SpreadOf(e, padded, source, c, k0, rows.n == 2 ? k0 + 1 : k0);
      const auto& r1 = rows.n == 2 ? SpreadOf(e, padded, source, c, k0 + 1, k0) : r0;
      uint32_t* const out = target.grid.At(c.Dest.Left + j0, c.Dest.Top + i);
      auto row = rows.n == 2 ? (guarded ? EnlargeRow<true, true> : EnlargeRow<true, false>)
                             : (guarded ? EnlargeRow<false, true> : EnlargeRow<false, false>);
      row(out, e, count, r0, r1, wya0, wya1, source, c, j0, i);
    }
  }
  return true;
}
