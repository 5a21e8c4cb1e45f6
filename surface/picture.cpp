// Pixels and the picture copy: a box-filtered, proportional scaling of a
// rectangle of another surface. It is a raw transfer: no clip rectangle, no
// level rule, no ChangedRect.
//
// The scaling arithmetic is single precision at its stores (the scale
// factors, s, its square and inverse, the footprint bounds, the weights and
// the three sums) and extended precision between them; these rounding
// points decide the pixels, e.g. a 3 x 3 picture fitted into 10 x 10 comes
// out 9 x 9, and a white picture may come out $00FEFEFE.
#include <emmintrin.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "surface/Corvex.h"
#include "surface/CorvexInternal.h"
#include "toolkit/graphics/Checked.h"

using namespace checked;

uint16_t TruncIndex(float v) { return Trunc<uint16_t>(v); }

// A bound that passes an integer by at most 0.001 does not take in the next
// source pixel.
uint16_t CeilIndex(float v) {
  const uint16_t whole = Trunc<uint16_t>(v);
  const long double fraction = (long double)v - whole;
  return fraction > 0.001L ? ToUInt16(whole + 1) : whole;
}

uint32_t TCorvex::GetPixel(int X, int Y) const {
  const int16_t x = ToInt16(X), y = ToInt16(Y);
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0x00FFFFFF;
  return *PixelAt(x, y);
}

void TCorvex::PutPixel(int X, int Y, uint32_t Value) {
  const int16_t x = ToInt16(X), y = ToInt16(Y);
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  *PixelAt(x, y) = Value & kColourBits;  // every word the surface writes has a zero top byte
}

namespace {

// |to - from| in checked 32-bit arithmetic: the difference and its absolute
// value (of -2^31) can overflow.
int64_t Extent(int32_t from, int32_t to) {
  const int32_t d = Sub(to, from);
  if (d == INT32_MIN) throw EIntOverflow();
  return d < 0 ? -d : d;
}

// A 16-bit coordinate sum, checked before the copy writes anything.
void Check16(int64_t base, int64_t offset) {
  if (!std::in_range<int16_t>(base) || !std::in_range<int16_t>(base + offset)) throw ERangeError();
}

}  // namespace

void TCorvex::PutPicture(const TRect& Dest, const TCorvex& Source, const TRect& Src) {
  // Scale and output size.
  const int64_t dw = Extent(Dest.Left, Dest.Right), dh = Extent(Dest.Top, Dest.Bottom);
  const int64_t sw = Extent(Src.Left, Src.Right), sh = Extent(Src.Top, Src.Bottom);
  if (sw == 0 || sh == 0) throw EZeroDivide();
  const float sx = float((long double)dw / sw), sy = float((long double)dh / sh);
  float s;
  int64_t W, H;
  if (StretchMode == 0) {  // "full source": the whole source, as large as fits
    s = sx > sy ? sy : sx;
    W = Trunc<int64_t>((long double)sw * s);
    H = Trunc<int64_t>((long double)sh * s);
  } else {  // "full dest": the whole destination, the source cut right and below
    s = sx < sy ? sy : sx;
    W = dw;
    H = dh;
  }
  if (s == 0.0f) throw EZeroDivide();
  const float area = float((long double)s * s);
  const float step = float(1.0L / s);  // footprint of one destination pixel, in source pixels

  // Every error of the copy is raised here, before any pixel is written.
  if (W == 0 || H == 0 || W > 65535 || H > 65535) throw ERangeError();
  if (CeilIndex(step) == 0) throw ERangeError();  // an enlargement by more than about 1000
  // The footprints grow with the index, so the last one reaches furthest.
  const float lastX0 = float((long double)(W - 1) * step), lastY0 = float((long double)(H - 1) * step);
  const int lastColumn = CeilIndex(float((long double)lastX0 + step)) - 1;
  const int lastRow = CeilIndex(float((long double)lastY0 + step)) - 1;
  Check16(Src.Left, lastColumn);
  Check16(Src.Top, lastRow);
  Check16(Dest.Left, W - 1);
  Check16(Dest.Top, H - 1);

  if (!UseReference() && &Source != this) {
    FastPutPicture(Dest, Source, Src, int32_t(W), int32_t(H), s, area, step);
    return;
  }

  // Each destination pixel: the area-weighted mean of the source pixels
  // under its footprint, truncated per byte.
  for (int i = 0; i < H; ++i) {
    const float y0 = float((long double)i * step);
    const float y1 = float((long double)y0 + step);
    const int firstRow = TruncIndex(y0), endRow = CeilIndex(y1);
    for (int j = 0; j < W; ++j) {
      const float x0 = float((long double)j * step);
      const float x1 = float((long double)x0 + step);
      const int firstColumn = TruncIndex(x0), endColumn = CeilIndex(x1);
      float b = 0, g = 0, r = 0;
      for (int k = firstRow; k < endRow; ++k) {
        float wy = 1;
        if (k < y0) wy = float(wy - ((long double)y0 - k));
        if (k + 1 > y1) wy = float(wy - (k + 1 - (long double)y1));
        for (int l = firstColumn; l < endColumn; ++l) {
          float wx = 1;
          if (l < x0) wx = float(wx - ((long double)x0 - l));
          if (l + 1 > x1) wx = float(wx - (l + 1 - (long double)x1));
          const float w = float((long double)wx * wy * area);
          const uint32_t p = Source.GetPixel(Src.Left + l, Src.Top + k);
          b = float(b + (long double)(p & 0xFF) * w);
          g = float(g + (long double)((p >> 8) & 0xFF) * w);
          r = float(r + (long double)((p >> 16) & 0xFF) * w);
        }
      }
      const uint32_t result =
          Trunc<uint32_t>(b) | (Trunc<uint32_t>(g) << 8) | (Trunc<uint32_t>(r) << 16);
      PutPixel(Dest.Left + j, Dest.Top + i, result);
    }
  }
}

// --- The fast path ---
//
// The same arithmetic with the footprints and weights of every column
// computed once, direct row addresses instead of GetPixel and PutPixel, and
// exact integer arithmetic where the reference's is provably exact: a
// reduction by 2^m (m = 0..8). There s = 2^-m, step = 2^m and area = 2^-2m
// are exact, every footprint covers whole source pixels (x0 = j * 2^m is an
// integer, so no tolerance applies), every weight is 1 and w = area; each
// running sum is a multiple of 2^-2m below 256, which needs at most 8 + 2m
// <= 24 bits and so is exact in single precision. The result per byte is
// therefore the sum of the 4^m source bytes shifted right by 2m.

namespace {

// Reads of the source outside its bitmap give white, as GetPixel does.
struct SourceRows {
  const TCorvex& source;
  int32_t left, top;
  uint32_t At(int32_t l, int32_t k) const {
    const int32_t x = left + l, y = top + k;
    if (x < 0 || y < 0 || x >= source.Width() || y >= source.Height()) return 0x00FFFFFF;
    return source.ScanLine(y)[x];
  }
};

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

// Destination pixels in double precision, exact where it is guarded.
//
// The reference rounds each weight w = wx * wy * area and each running sum
// b + byte * w first to extended and then to single precision.
// - The sums: with every weight at least 2^-20, each weight, each product
//   byte * w and each stored sum is a multiple of 2^-43, and every sum is
//   below 2^10 (the weights of a pixel add up to about 1), so the sum has
//   at most 53 bits and is exact in double precision, as in extended: both
//   paths store the same correctly rounded float.
// - The weights: wx * wy is exact in double precision (48 bits); when wx
//   or wy is 1 the product with area has at most 48 bits and is exact too.
//   Otherwise the product is rounded once to double, and both it and the
//   extended one lie within 2^-53 of the exact value, relative: unless the
//   double value lies within two units in its last place of a midpoint
//   between two floats, every value in that range rounds to the same
//   float. The low 29 bits of a double's significand tell its place
//   between two floats (2^28 is the midpoint).
// A pixel with a weight below 2^-20 or near a midpoint is left to the
// reference arithmetic.
inline bool NearMidpoint(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return uint32_t(bits & 0x1FFFFFFF) - ((1u << 28) - 2) < 5;
}

// The running sums of the destination pixels of one row, one source row at
// a time (each pixel's sums still go in the reference's order, row by row
// and column by column within a row); the pixels are independent, so
// their dependent roundings overlap.
struct GuardedSums {
  __m128d bg, ra;  // b and g; r and a zero lane
};

inline void AddSourceRow(GuardedSums& sums, bool& risky, const float* wx, int32_t columns,
                         const uint32_t* row, double wyD, bool wholeRow, double areaD) {
  const __m128i zero = _mm_setzero_si128();
  __m128d bg = sums.bg, ra = sums.ra;
  bool rk = false;
  for (int32_t l = 0; l < columns; ++l) {
    const float wxl = wx[l];
    const double wd = double(wxl) * wyD * areaD;
    const float wf = float(wd);
    rk |= (!wholeRow & (wxl != 1.0f) & NearMidpoint(wd)) | !(wf >= 0x1p-20f);
    const __m128d w = _mm_set1_pd(double(wf));
    const __m128i px =
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(row[l] & kColourBits)), zero), zero);
    bg = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_add_pd(bg, _mm_mul_pd(_mm_cvtepi32_pd(px), w))));
    ra = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_add_pd(ra, _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(px, 8)), w))));
  }
  sums.bg = bg;
  sums.ra = ra;
  risky |= rk;
}

inline uint32_t PackSums(const GuardedSums& sums) {
  const __m128i bgi = _mm_cvttpd_epi32(sums.bg), rai = _mm_cvttpd_epi32(sums.ra);
  const uint32_t b = uint32_t(_mm_cvtsi128_si32(bgi));
  const uint32_t g = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(bgi, 4)));
  const uint32_t r = uint32_t(_mm_cvtsi128_si32(rai));
  return (b | (g << 8) | (r << 16)) & kColourBits;
}

}  // namespace

void TCorvex::FastPutPicture(const TRect& Dest, const TCorvex& Source, const TRect& Src, int32_t W,
                             int32_t H, float s, float area, float step) {
  const SourceRows src{Source, Src.Left, Src.Top};
  auto destRow = [&](int32_t i) -> uint32_t* {
    const int32_t y = Dest.Top + i;
    return y >= 0 && y < Height() && Width() > 0 ? reinterpret_cast<uint32_t*>(ScanLine(y)) : nullptr;
  };
  auto destInside = [&](int32_t j) { return Dest.Left + j >= 0 && Dest.Left + j < Width(); };

  // A reduction by 2^m whose footprints all lie inside the source bitmap.
  int m = -1;
  for (int k = 0; k <= 8; ++k)
    if (s == std::ldexp(1.0f, -k)) m = k;
  const int64_t n = int64_t(1) << (m < 0 ? 0 : m);
  if (m >= 0 && step == float(n) && area == std::ldexp(1.0f, -2 * m) && W * n <= (1 << 24) &&
      H * n <= (1 << 24) && Src.Left >= 0 && Src.Top >= 0 && Src.Left + W * n <= Source.Width() &&
      Src.Top + H * n <= Source.Height()) {
    for (int32_t i = 0; i < H; ++i) {
      uint32_t* out = destRow(i);
      if (!out) continue;
      const uint32_t* row0 = Source.ScanLine(int32_t(Src.Top + i * n)) + Src.Left;
      int32_t j = 0;
      if (m == 1) {
        const uint32_t* row1 = Source.ScanLine(int32_t(Src.Top + i * n + 1)) + Src.Left;
        for (; j + 4 <= W; j += 4) {
          if (!destInside(j) || !destInside(j + 3)) break;
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + Dest.Left + j),
                           HalveFour(row0 + 2 * j, row1 + 2 * j));
        }
      }
      for (; j < W; ++j) {
        if (!destInside(j)) continue;
        uint32_t b = 0, g = 0, r = 0;
        for (int64_t k = 0; k < n; ++k) {
          const uint32_t* p = Source.ScanLine(int32_t(Src.Top + i * n + k)) + Src.Left + j * n;
          for (int64_t l = 0; l < n; ++l) {
            b += p[l] & 0xFF;
            g += (p[l] >> 8) & 0xFF;
            r += (p[l] >> 16) & 0xFF;
          }
        }
        out[Dest.Left + j] = (b >> (2 * m)) | ((g >> (2 * m)) << 8) | ((r >> (2 * m)) << 16);
      }
    }
    return;
  }

  // Every other scale: the reference's arithmetic, with each column's
  // footprint and weights computed once.
  struct Column {
    int32_t first, count;  // source columns
    size_t weights;        // index of the first weight in `wx`
  };
  thread_local std::vector<Column> columns;
  thread_local std::vector<float> wx;
  columns.resize(size_t(W));
  wx.clear();
  for (int32_t j = 0; j < W; ++j) {
    const float x0 = float((long double)j * step);
    const float x1 = float((long double)x0 + step);
    const int first = TruncIndex(x0), end = CeilIndex(x1);
    columns[size_t(j)] = {first, end > first ? end - first : 0, wx.size()};
    for (int l = first; l < end; ++l) {
      float w = 1;
      if (l < x0) w = float(w - ((long double)x0 - l));
      if (l + 1 > x1) w = float(w - (l + 1 - (long double)x1));
      wx.push_back(w);
    }
  }
  // The pixels whose columns lie inside the source and this bitmap.
  thread_local std::vector<uint8_t> eligible, done, risky;
  thread_local std::vector<GuardedSums> sums;
  eligible.assign(size_t(W), 0);
  for (int32_t j = 0; j < W; ++j) {
    const Column& c = columns[size_t(j)];
    eligible[size_t(j)] = destInside(j) && Src.Left + c.first >= 0 && Src.Left + c.first + c.count <= Source.Width();
  }
  const double areaD = area;

  // Each destination row's source rows: their weights and addresses (null
  // outside the source bitmap).
  thread_local std::vector<float> wys;
  thread_local std::vector<const uint32_t*> rows;
  const int32_t srcWidth = Source.Width();
  for (int32_t i = 0; i < H; ++i) {
    uint32_t* out = destRow(i);
    if (!out) continue;
    const float y0 = float((long double)i * step);
    const float y1 = float((long double)y0 + step);
    const int firstRow = TruncIndex(y0), endRow = CeilIndex(y1);
    wys.clear();
    rows.clear();
    for (int k = firstRow; k < endRow; ++k) {
      float wy = 1;
      if (k < y0) wy = float(wy - ((long double)y0 - k));
      if (k + 1 > y1) wy = float(wy - (k + 1 - (long double)y1));
      wys.push_back(wy);
      const int32_t y = Src.Top + k;
      rows.push_back(y >= 0 && y < Source.Height() && srcWidth > 0 ? Source.ScanLine(y) + Src.Left : nullptr);
    }
    bool allRows = true;
    for (const uint32_t* r : rows) allRows = allRows && r;
    // The guarded pass over the pixels that read only inside the source.
    done.assign(size_t(W), 0);
    if (allRows) {
      sums.assign(size_t(W), GuardedSums{_mm_setzero_pd(), _mm_setzero_pd()});
      risky.assign(size_t(W), 0);
      for (int32_t k = 0; k < endRow - firstRow; ++k) {
        const double wyD = wys[size_t(k)];
        const bool wholeRow = wys[size_t(k)] == 1.0f;
        for (int32_t j = 0; j < W; ++j) {
          if (!eligible[size_t(j)]) continue;
          const Column& c = columns[size_t(j)];
          bool rk = false;
          AddSourceRow(sums[size_t(j)], rk, wx.data() + c.weights, c.count, rows[size_t(k)] + c.first,
                       wyD, wholeRow, areaD);
          risky[size_t(j)] |= rk;
        }
      }
      for (int32_t j = 0; j < W; ++j)
        if (eligible[size_t(j)] && !risky[size_t(j)]) {
          out[Dest.Left + j] = PackSums(sums[size_t(j)]);
          done[size_t(j)] = 1;
        }
    }
    for (int32_t j = 0; j < W;) {
      if (!destInside(j) || done[size_t(j)]) {
        ++j;
        continue;
      }
      // The reference arithmetic for pixel j.
      const Column& c = columns[size_t(j)];
      const bool inside = Src.Left + c.first >= 0 && Src.Left + c.first + c.count <= srcWidth;
      float b = 0, g = 0, r = 0;
      for (int k = firstRow; k < endRow; ++k) {
        const float wy = wys[size_t(k - firstRow)];
        const uint32_t* row = inside && rows[size_t(k - firstRow)] ? rows[size_t(k - firstRow)] + c.first : nullptr;
        const float* weights = wx.data() + c.weights;
        for (int32_t l = 0; l < c.count; ++l) {
          const float w = float((long double)weights[l] * wy * area);
          const uint32_t p = row ? row[l] : src.At(c.first + l, k);
          b = float(b + (long double)(p & 0xFF) * w);
          g = float(g + (long double)((p >> 8) & 0xFF) * w);
          r = float(r + (long double)((p >> 16) & 0xFF) * w);
        }
      }
      // The sums are non-negative floats below 2^31: truncation toward zero
      // in single precision is exact.
      const uint32_t result = uint32_t(int32_t(b)) | (uint32_t(int32_t(g)) << 8) | (uint32_t(int32_t(r)) << 16);
      out[Dest.Left + j] = result & kColourBits;
      ++j;
    }
  }
}
