// The picture copy's exact reduction by a power of two, with the halving
// four (SSE2) or eight (AVX2) pixels at a time. Its reference is
// TCorvex::PutPicture (surface/picture.cpp).
//
// For m = 0..8, s = 2^-m, step = 2^m and area = 2^-2m are exact, every
// footprint covers whole source pixels (x0 = j 2^m is an integer, so no
// tolerance applies), every weight is 1 and w = area; each running sum is
// a multiple of 2^-2m below 256, which needs at most 8 + 2m <= 24 bits and
// so is exact in single precision. The result per byte is therefore the sum
// of the 4^m source bytes shifted right by 2m.
#include <emmintrin.h>
#include <immintrin.h>

#include <cmath>

#include "surface/fast/PictureKernels.h"

namespace {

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

// The sums of an n x n block of source bytes from p on, shifted right by
// 2m: one destination pixel of the plain loop.
uint32_t BlockMean(const uint32_t* p, intptr_t rowWords, int32_t n, int m) {
  uint32_t b = 0, g = 0, r = 0;
  for (int32_t k = 0; k < n; ++k) {
    const uint32_t* const q = p - k * rowWords;  // source row k of the block
    for (int32_t l = 0; l < n; ++l) {
      b += q[l] & 0xFF;
      g += (q[l] >> 8) & 0xFF;
      r += (q[l] >> 16) & 0xFF;
    }
  }
  return (b >> (2 * m)) | ((g >> (2 * m)) << 8) | ((r >> (2 * m)) << 16);
}

}  // namespace

int32_t HalveRowSSE2(uint32_t* out, const uint32_t* a, const uint32_t* b, int32_t count) {
  if (count >= 4) CORVEX_BRANCH(PictureHalvingSSE2);
  int32_t j = 0;
  for (; j + 4 <= count; j += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), HalveFour(a + 2 * j, b + 2 * j));
  return j;
}

CORVEX_AVX2 int32_t HalveRowAVX2(uint32_t* out, const uint32_t* a, const uint32_t* b,
                                 int32_t count) {
  if (count >= 8) CORVEX_BRANCH(PictureHalvingAVX2);
  int32_t j = 0;
  for (; j + 8 <= count; j += 8) {
    const __m256i d0 = HalveLanes(Load8(a + 2 * j), Load8(b + 2 * j));          // d0 d1 | d2 d3
    const __m256i d1 = HalveLanes(Load8(a + 2 * j + 8), Load8(b + 2 * j + 8));  // d4 d5 | d6 d7
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(d0, d1), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j),
                        _mm256_and_si256(packed, _mm256_set1_epi32(int(kColourBits))));
  }
  return j + HalveRowSSE2(out + j, a + 2 * j, b + 2 * j, count - j);
}

// Copies by the exact reduction when the scale is 2^-m and every footprint
// lies inside the source bitmap; false when it does not apply.
bool ReduceByPowerOfTwo(const PicturePixels& target, const PicturePixels& source,
                        const PictureCopy& c, HalvingKernel halve) {
  int m = -1;
  for (int k = 0; k <= 8; ++k)
    if (c.s == std::ldexp(1.0f, -k)) m = k;
  if (m < 0) return false;
  const int32_t n = 1 << m;
  if (c.step != float(n) || c.area != std::ldexp(1.0f, -2 * m)) return false;
  if (!source.Run(c.Src.Left, c.Src.Top, c.W * n) ||
      !source.Run(c.Src.Left, c.Src.Top + c.H * n - 1, c.W * n))
    return false;
  CORVEX_BRANCH(PictureByPowerOfTwo);
  const TRect v = VisiblePart(target, c);
  if (v.Left == v.Right) return true;  // no column of the picture is inside
  // Rows in memory order: from the bottom of the picture up.
  const intptr_t rowWords = source.grid.RowWords();
  for (int32_t i = v.Bottom - 1; i >= v.Top; --i) {
    // Destination column v.Left + j, and the first source row of its block.
    uint32_t* const out = target.grid.At(c.Dest.Left + v.Left, c.Dest.Top + i);
    const uint32_t* const row = source.grid.At(c.Src.Left + v.Left * n, c.Src.Top + i * n);
    const int32_t count = v.Right - v.Left;
    int32_t j = m == 1 && halve ? halve(out, row, row - rowWords, count) : 0;
    for (; j < count; ++j) out[j] = BlockMean(row + j * n, rowWords, n, m);
  }
  return true;
}
