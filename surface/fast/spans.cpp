// The span layer's fast half: the SSE2 level-rule kernel and the union
// writer. Their references are in surface/spans.cpp (the plain loop and
// DirectWriter, which calls the public primitives).
#include "surface/fast/Sse2.h"

#include <algorithm>
#include <iterator>

#include <cstdio>
#include <cstdlib>

#include "surface/Branches.h"
#include "surface/SpanLayer.h"
#include "surface/WorkerRows.h"
#include "surface/fast/cpu.h"
#include "toolkit/graphics/Exceptions.h"

// Four pixels at a time: a lane takes the word where (pixel and 3) > level
// - 1, a signed compare that is exact for levels 0..3; level 0 is taken by
// every pixel, so its span is a plain fill. A span of four or more pixels
// writes its first and last four with unaligned vectors and the rest with
// aligned ones; where they overlap a pixel is written twice, which gives
// the same word, since one word under the level rule is idempotent.
void SpanUnderLevelRule(uint32_t* p, int32_t Count, uint32_t Word) {
  const uint32_t level = Word & 3;
  if (Count < 4) {
    for (int32_t x = 0; x < Count; ++x) TakeUnderLevelRule(p + x, Word);
    return;
  }
  if (level == 0)
    CORVEX_BRANCH(SpanFill);
  else
    CORVEX_BRANCH(SpanBlend);
  const __m128i word = _mm_set1_epi32(int(Word));
  __m128i* const first = reinterpret_cast<__m128i*>(p);
  __m128i* const last = reinterpret_cast<__m128i*>(p + Count - 4);
  __m128i* v = reinterpret_cast<__m128i*>((reinterpret_cast<uintptr_t>(p) + 15) & ~uintptr_t(15));
  __m128i* const vend =
      reinterpret_cast<__m128i*>(reinterpret_cast<uintptr_t>(p + Count) & ~uintptr_t(15));
  if (level == 0) {
    _mm_storeu_si128(first, word);
    for (; v + 4 <= vend; v += 4) {
      _mm_store_si128(v, word);
      _mm_store_si128(v + 1, word);
      _mm_store_si128(v + 2, word);
      _mm_store_si128(v + 3, word);
    }
    for (; v < vend; ++v) _mm_store_si128(v, word);
    _mm_storeu_si128(last, word);
    return;
  }
  const __m128i three = _mm_set1_epi32(3), below = _mm_set1_epi32(int(level) - 1);
  auto blend = [&](__m128i old) {
    const __m128i take = _mm_cmpgt_epi32(_mm_and_si128(old, three), below);
    return _mm_or_si128(_mm_and_si128(take, word), _mm_andnot_si128(take, old));
  };
  // The ends are read before the aligned loop writes, and written after
  // it: a load that overlapped a pending store of the loop would wait for
  // it. Where an end overlaps the loop's vectors it writes what the loop
  // wrote there, the blend of the same old pixels.
  const __m128i head = blend(_mm_loadu_si128(first)), tail = blend(_mm_loadu_si128(last));
  for (; v + 4 <= vend; v += 4) {
    _mm_store_si128(v, blend(_mm_load_si128(v)));
    _mm_store_si128(v + 1, blend(_mm_load_si128(v + 1)));
    _mm_store_si128(v + 2, blend(_mm_load_si128(v + 2)));
    _mm_store_si128(v + 3, blend(_mm_load_si128(v + 3)));
  }
  for (; v < vend; ++v) _mm_store_si128(v, blend(_mm_load_si128(v)));
  _mm_storeu_si128(first, head);
  _mm_storeu_si128(last, tail);
}

#if defined(__x86_64__)
#include <immintrin.h>

// The same kernel eight pixels at a time, for processors with AVX2 (chosen
// by the table in fast/cpu.cpp). Spans of fewer than eight pixels take the
// four-pixel kernel. The ends are handled as there: unaligned vectors at
// both ends, read before the aligned loop writes and written after it,
// each pixel they share with the loop taking the same blend of the same
// old word.
namespace {
// The lanes of old whose level is above below (the word's level - 1) take
// word.
__attribute__((target("avx2"))) inline __m256i BlendAVX2(__m256i old, __m256i word, __m256i below) {
  const __m256i take = _mm256_cmpgt_epi32(_mm256_and_si256(old, _mm256_set1_epi32(3)), below);
  return _mm256_blendv_epi8(old, word, take);
}
}  // namespace

__attribute__((target("avx2"))) void SpanUnderLevelRuleAVX2(uint32_t* p, int32_t Count,
                                                            uint32_t Word) {
  if (Count < 8) return SpanUnderLevelRule(p, Count, Word);
  const uint32_t level = Word & 3;
  if (level == 0)
    CORVEX_BRANCH(SpanFillAVX2);
  else
    CORVEX_BRANCH(SpanBlendAVX2);
  const __m256i word = _mm256_set1_epi32(int(Word));
  __m256i* const first = reinterpret_cast<__m256i*>(p);
  __m256i* const last = reinterpret_cast<__m256i*>(p + Count - 8);
  __m256i* v = reinterpret_cast<__m256i*>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t(31));
  __m256i* const vend =
      reinterpret_cast<__m256i*>(reinterpret_cast<uintptr_t>(p + Count) & ~uintptr_t(31));
  if (level == 0) {
    _mm256_storeu_si256(first, word);
    for (; v + 2 <= vend; v += 2) {
      _mm256_store_si256(v, word);
      _mm256_store_si256(v + 1, word);
    }
    if (v < vend) _mm256_store_si256(v, word);
    _mm256_storeu_si256(last, word);
    return;
  }
  const __m256i below = _mm256_set1_epi32(int(level) - 1);
  const __m256i head = BlendAVX2(_mm256_loadu_si256(first), word, below);
  const __m256i tail = BlendAVX2(_mm256_loadu_si256(last), word, below);
  for (; v + 2 <= vend; v += 2) {
    _mm256_store_si256(v, BlendAVX2(_mm256_load_si256(v), word, below));
    _mm256_store_si256(v + 1, BlendAVX2(_mm256_load_si256(v + 1), word, below));
  }
  if (v < vend) _mm256_store_si256(v, BlendAVX2(_mm256_load_si256(v), word, below));
  _mm256_storeu_si256(first, head);
  _mm256_storeu_si256(last, tail);
}
#endif

// --- UnionWriter ---

namespace {

// One interval per row, indexed by row + kRowBias: every row a stamp inside
// the 16-bit range can touch, and room for the eight-row vectors of the
// last one. Empty between writers.
constexpr int16_t kEmptyLo = INT16_MAX, kEmptyHi = INT16_MIN;
constexpr int32_t kRowBias = 32768;
constexpr size_t kRows = 65536 + 64;
struct RowTable {
  alignas(16) int16_t lo[kRows];
  alignas(16) int16_t hi[kRows];
  RowTable() {
    std::fill(std::begin(lo), std::end(lo), kEmptyLo);
    std::fill(std::begin(hi), std::end(hi), kEmptyHi);
  }
};
RowTable& Rows() {
  thread_local RowTable table;
  return table;
}

// Test builds check the rule that the row table rests on: one union writer
// open at a time on a thread.
#ifdef CORVEX_TEST_HOOKS
thread_local bool writerOpen = false;
void OpenWriter() {
  if (writerOpen) {
    std::fputs("a second union writer opened on one thread\n", stderr);
    std::abort();
  }
  writerOpen = true;
}
void CloseWriter() { writerOpen = false; }
#else
void OpenWriter() {}
void CloseWriter() {}
#endif

}  // namespace

UnionWriter::UnionWriter(TCorvex& Surface, uint32_t Word)
    : FSurface(Surface),
      FGrid(PixelGrid::Of(Surface)),
      FSpan(ActiveKernels().span),
      FWord(Word & kColourBits),
      FLevel(Word & 3),
      FWidth(Surface.PenWidth()),
      FRadius(Surface.PenRadius()),
      FFirst(INT32_MAX),
      FLast(INT32_MIN),
      FLo(Rows().lo + kRowBias),
      FHi(Rows().hi + kRowBias) {
  OpenWriter();
  if (FWidth <= 1) return;  // a one-pixel pen stamps without the row table
  std::fill(std::begin(FMaskLo), std::end(FMaskLo), kEmptyLo);
  std::fill(std::begin(FMaskHi), std::end(FMaskHi), kEmptyHi);
  for (int32_t i = 0; i < FWidth && i < 32; ++i) {
    const uint32_t bits = Surface.PenMask()[size_t(i)];
    if (!bits) continue;
    FMaskLo[i] = int16_t(__builtin_ctz(bits));
    FMaskHi[i] = int16_t(31 - __builtin_clz(bits));
  }
}

UnionWriter::~UnionWriter() {
  Flush();
  CloseWriter();
}

void UnionWriter::StampWide(int x, int y) {
  CORVEX_BRANCH(UnionStampWide);
  // A stamp whose square lies wholly in the 16-bit range raises nothing;
  // any other goes through StampPen, which raises where it does.
  if (FWidth == 0 || !In16(x) || !In16(y)) return Unsafe(x, y);
  const int32_t x0 = x - FRadius, y0 = y - FRadius;
  if (!In16(x0) || !In16(y0) || !In16(x0 + FWidth - 1) || !In16(y0 + FWidth - 1))
    return Unsafe(x, y);
  // Continue the segment, or start a new one.
  const int32_t mx = x - FLastX, my = y - FLastY;
  if (!FHasLast || mx > 1 || mx < -1 || my > 1 || my < -1 ||
      (my != 0 && FDirY != 0 && my != FDirY)) {
    Flush();
    FDirY = 0;
  }
  if (my != 0) FDirY = my;
  FHasLast = true;
  FLastX = x;
  FLastY = y;
  const int32_t bottom = y0 + FWidth - 1;
  int32_t rowA = y0, rowB = bottom;
  if (!FGrid.ClipRows(rowA, rowB)) return;  // no row of the clip
  FFirst = std::min(FFirst, y0);
  FLast = std::max(FLast, bottom);
  // Eight rows at a time; rows beyond the width hold empty extents, which
  // saturate and so stay empty.
  const __m128i shift = _mm_set1_epi16(int16_t(x0));
  const __m128i emptyLo = _mm_set1_epi16(kEmptyLo), emptyHi = _mm_set1_epi16(kEmptyHi);
  int16_t* lo = FLo + y0;
  int16_t* hi = FHi + y0;
  for (int32_t i = 0; i < FWidth; i += 8) {
    const __m128i mlo = _mm_load_si128(reinterpret_cast<const __m128i*>(FMaskLo + i));
    const __m128i mhi = _mm_load_si128(reinterpret_cast<const __m128i*>(FMaskHi + i));
    const __m128i a = _mm_adds_epi16(mlo, _mm_and_si128(shift, _mm_cmpgt_epi16(emptyLo, mlo)));
    const __m128i b = _mm_adds_epi16(mhi, _mm_and_si128(shift, _mm_cmpgt_epi16(mhi, emptyHi)));
    __m128i* plo = reinterpret_cast<__m128i*>(lo + i);
    __m128i* phi = reinterpret_cast<__m128i*>(hi + i);
    _mm_storeu_si128(plo, _mm_min_epi16(_mm_loadu_si128(plo), a));
    _mm_storeu_si128(phi, _mm_max_epi16(_mm_loadu_si128(phi), b));
  }
}

// Row y (inside the clip) goes out, clipped: a stamp leaves its rows
// unclipped, should a call mix stamps and runs.
void UnionWriter::WriteOut(int32_t y) {
  if (FLo[y] <= FHi[y]) FGrid.Span(FLo[y], y, FHi[y], FWord, FSpan);
}

void UnionWriter::Raise(int x1, int y, int x2) {
  CORVEX_BRANCH(UnionToPrimitive);
  Flush();
  SpanOf(FSurface, x1, y, x2, FWord, FSpan);  // raises as the reference does
}

void UnionWriter::RaiseColumn(int x, int y1, int y2) {
  CORVEX_BRANCH(UnionToPrimitive);
  Flush();
  FSurface.VSpan(x, y1, y2, FWord);  // raises as the reference does
}

void UnionWriter::Unsafe(int x, int y) {
  CORVEX_BRANCH(UnionToPrimitive);
  Flush();
  FHasLast = false;
  FSurface.StampPen(x, y);
}

void UnionWriter::Flush() {
  int32_t top = FFirst, bottom = FLast;
  if (FGrid.ClipRows(top, bottom))
    ForRowBands(FSurface, top, bottom, HeldPixels(top, bottom), 4,
                [this](int32_t a, int32_t b) { WriteRows(a, b); });
  for (int32_t row = FFirst; row <= FLast; ++row) {
    FLo[row] = kEmptyLo;
    FHi[row] = kEmptyHi;
  }
  FFirst = INT32_MAX;
  FLast = INT32_MIN;
}

// The pixels held in rows top .. bottom, counted up to what would keep every
// worker busy: enough to decide how many share the flush.
int64_t UnionWriter::HeldPixels(int32_t top, int32_t bottom) const {
  TWorkers* const workers = FSurface.Workers();
  if (!workers) return 0;
  const int64_t enough = workers->MinWork() * workers->Count();
  int64_t pixels = 0;
  for (int32_t row = top; row <= bottom && pixels < enough; ++row)
    if (FLo[row] <= FHi[row]) pixels += FHi[row] - FLo[row] + 1;
  return pixels;
}

void UnionWriter::WriteRows(int32_t top, int32_t bottom) const {
  // From the bottom row up: memory order in the bottom-up store. Under a
  // level above 0 every pixel is read first; the row kAhead ahead is
  // fetched, every cache line of it, while one is written, so that those
  // reads do not wait. Stamps leave their rows unclipped.
  constexpr int32_t kAhead = 2;
  auto extent = [&](int32_t row, int32_t& a, int32_t& b) {
    a = FLo[row];
    b = FHi[row];
    return a <= b && FGrid.ClipColumns(a, b);
  };
  for (int32_t row = bottom; row >= top; --row) {
    int32_t a, b;
    if (FLevel != 0 && row - kAhead >= top && extent(row - kAhead, a, b)) {
      const char* line = reinterpret_cast<const char*>(FGrid.At(a, row - kAhead));
      const char* const end = reinterpret_cast<const char*>(FGrid.At(b, row - kAhead));
      for (; line <= end; line += 64) _mm_prefetch(line, _MM_HINT_T0);
    }
    if (extent(row, a, b)) FSpan(FGrid.At(a, row), b - a + 1, FWord);
  }
}
