// The picture copy's general fast path, for any scale: each column's
// footprint computed once per tile, the guarded sums by single-precision
// fused multiply-adds, the three channels in one vector, and the reference
// arithmetic for the pixels the guard refuses (surface/fast/PictureKernels.h).
// Needs SSE4.1 and FMA. Its reference is TCorvex::PutPicture
// (surface/picture.cpp).
#include <smmintrin.h>

#include <algorithm>

#include "surface/Branches.h"
#include "surface/fast/PictureKernels.h"

namespace {

// Source indexes are 16-bit unsigned (TruncIndex, CeilIndex), and the
// footprints of neighbouring columns meet: column j ends at most two
// indexes past where column j + 1 starts. So the weights of a tile of T
// columns number at most 65535 + 2 T, and a tile always has room for them.
constexpr int32_t kTileColumns = 256;
constexpr int32_t kFusedRows = 2;  // source rows that a pixel takes in one pass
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

// The scratch of one thread: fixed, sized once.
struct Scratch {
  ColumnTile tile;
  __m128 sums[kTileColumns];
  bool eligible[kTileColumns], risky[kTileColumns];
};
thread_local Scratch scratch;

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

// Destination row i of the tile when it has at most kFusedRows source rows
// (an enlargement or a small reduction): each pixel takes its rows in
// turn, its sums kept in a register.
CORVEX_FMA void FusedRow(uint32_t* out, const SourceRows& rows, const PicturePixels& source,
                         const PictureCopy& c, int32_t i) {
  CORVEX_BRANCH(PictureGuardedFused);
  const ColumnTile& tile = scratch.tile;
  const uint32_t* rowAt[kFusedRows];
  double wya[kFusedRows];
  bool whole[kFusedRows];
  for (int32_t k = 0; k < rows.n; ++k) {
    wya[k] = rows.Wya(k);
    whole[k] = rows.Wy(k) == 1.0f;
    rowAt[k] = source.grid.At(c.Src.Left, c.Src.Top + rows.first + k);
  }
  for (int32_t t = 0; t < tile.count; ++t) {
    bool risky = !scratch.eligible[t];
    uint32_t result = 0;
    if (!risky) {
      const Footprint& f = tile.columns[t];
      __m128 sums = _mm_setzero_ps();
      for (int32_t k = 0; k < rows.n; ++k)
        AddSourceRow(sums, risky, tile.wx + tile.weightAt[t], f.end - f.first, rowAt[k] + f.first,
                     wya[k], whole[k]);
      result = PackSums(sums);
    }
    if (risky) CORVEX_BRANCH(PictureGuardedFallback);
    out[t] = risky ? ReferencePixel(source, c, tile.j0 + t, i) : result;
  }
}

// Destination row i of the tile, source row by source row, the sums of
// every pixel kept in the scratch.
CORVEX_FMA void RowByRow(uint32_t* out, const SourceRows& rows, bool allRows,
                         const PicturePixels& source, const PictureCopy& c, int32_t i) {
  Scratch& sc = scratch;
  const ColumnTile& tile = sc.tile;
  for (int32_t t = 0; t < tile.count; ++t) {
    sc.sums[t] = _mm_setzero_ps();
    sc.risky[t] = !allRows;
  }
  for (int32_t k = 0; allRows && k < rows.n; ++k) {
    const double wya = rows.Wya(k);
    const bool whole = rows.Wy(k) == 1.0f;
    const uint32_t* row = source.grid.At(c.Src.Left, c.Src.Top + rows.first + k);
    for (int32_t t = 0; t < tile.count; ++t) {
      if (!sc.eligible[t]) continue;
      const Footprint& f = tile.columns[t];
      AddSourceRow(sc.sums[t], sc.risky[t], tile.wx + tile.weightAt[t], f.end - f.first,
                   row + f.first, wya, whole);
    }
  }
  for (int32_t t = 0; t < tile.count; ++t) {
    const bool fast = sc.eligible[t] && !sc.risky[t];
    if (!fast) CORVEX_BRANCH(PictureGuardedFallback);
    out[t] = fast ? PackSums(sc.sums[t]) : ReferencePixel(source, c, tile.j0 + t, i);
  }
}

}  // namespace

CORVEX_FMA bool GuardedCopy(const PicturePixels& target, const PicturePixels& source,
                            const PictureCopy& c) {
  CORVEX_BRANCH(PictureGuarded);
  const TRect v = VisiblePart(target, c);
  if (v.Left == v.Right) return true;  // no column of the picture is inside
  Scratch& sc = scratch;
  ColumnTile& tile = sc.tile;
  for (int32_t next = v.Left; next < v.Right;) {
    next = tile.Build(next, v.Right, c.step);
    // The pixels of the tile whose columns lie inside the source.
    for (int32_t t = 0; t < tile.count; ++t) {
      const Footprint& f = tile.columns[t];
      const int32_t x = c.Src.Left + f.first;
      sc.eligible[t] = f.end > f.first && source.grid.clip.Left <= x &&
                       x + (f.end - f.first) <= source.grid.clip.Right;
    }
    // Rows in memory order: from the bottom of the picture up.
    for (int32_t i = v.Bottom - 1; i >= v.Top; --i) {
      const SourceRows rows(i, c);
      const bool allRows = rows.n > 0 && source.grid.RowInside(c.Src.Top + rows.first) &&
                           source.grid.RowInside(c.Src.Top + rows.first + rows.n - 1);
      // Indexed by t: out[t] is destination column tile.j0 + t.
      uint32_t* const out = target.grid.At(c.Dest.Left + tile.j0, c.Dest.Top + i);
      if (allRows && rows.n <= kFusedRows)
        FusedRow(out, rows, source, c, i);
      else
        RowByRow(out, rows, allRows, source, c, i);
    }
  }
  return true;
}
