// The flood fill's fast half: the same three steps as the reference
// (surface/floodfill.cpp). Marking and painting run four pixels at a time.
// The search reaches the same set, every free pixel 4-connected to the
// seed, a run at a time instead of a pixel at a time: a run is a maximal
// row of free pixels; it is filled whole, then the rows above and below it
// are scanned for free pixels, each of which starts a child run. The way
// back is kept in the pixels as well: the pixel by which a child run was
// entered carries EntryBit, and ParentBelowBit when its parent lies one
// row down. Returning, the parent's extent is found again from the entry
// column (its filled pixels are bounded by walls), and its scan goes on
// after that column. The latest waiting runs are also kept in a table on
// the stack, which spares those scans; the pixels are the way back only
// past the table's depth.

#include "surface/fast/Sse2.h"

#include <algorithm>
#include <atomic>

#include "surface/Branches.h"
#include "surface/CorvexInternal.h"
#include "surface/WorkerRows.h"
#include "surface/fast/floodfill.h"

namespace {

constexpr uint32_t EntryBit = 0x04000000u;
constexpr uint32_t ParentBelowBit = 0x01000000u;
constexpr uint32_t SecondRowBit = 0x40000000u;  // the parent was scanning its second row

// Marks four pixels: the top byte cleared, BlockedBit on level 0.
inline __m128i MarkWalls(__m128i v) {
  const __m128i colour = _mm_and_si128(v, _mm_set1_epi32(int(kColourBits)));
  const __m128i wall = _mm_cmpeq_epi32(_mm_and_si128(v, _mm_set1_epi32(3)), _mm_setzero_si128());
  return _mm_or_si128(colour, _mm_and_si128(wall, _mm_set1_epi32(int(BlockedBit))));
}

// The nearest pixel right (Step 1) or left (Step -1) of p that has one of
// `bits` set (Set) or none of them (!Set), four pixels at a time. The caller knows that one lies in p's row:
// the ring, or a wall. Rows of runs lie inside the ring, so a vector that
// reaches past the ring reads words of the neighbouring row of the store,
// which never changes the result.
template <int Step, bool Set>
inline uint32_t* Nearest(uint32_t* p, uint32_t bits) {
  const __m128i b = _mm_set1_epi32(int(bits));
  uint32_t* q = p + Step;
  for (;; q += 4 * Step) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Step > 0 ? q : q - 3));
    int mask = _mm_movemask_ps(
        _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(v, b), _mm_setzero_si128())));
    if (Set) mask ^= 15;
    if (mask)
      return Step > 0 ? q + __builtin_ctz(unsigned(mask))
                      : q - 3 + (31 - __builtin_clz(unsigned(mask)));
  }
}

// A pixel the search may enter: not yet reached and not a wall. Walls are
// level 0; when every top byte was zero at the start they carry no mark
// (see FastFloodFill), so the level itself is tested as well.
inline bool Free(uint32_t v) { return !(v & BlockedBit) && (v & 3) != 0; }
inline int FreeMask4(__m128i v) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i open = _mm_cmpeq_epi32(_mm_and_si128(v, _mm_set1_epi32(int(BlockedBit))), zero);
  const __m128i wall = _mm_cmpeq_epi32(_mm_and_si128(v, _mm_set1_epi32(3)), zero);
  return _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(wall, open)));
}

// The free pixels around p (which is free), maximal in its row, filled;
// first and last. Each way is scanned and filled in one pass, four pixels
// at a time: a vector of four free pixels takes the marks at once, and the
// vector that meets the run's end marks only its free pixels before the
// end, one by one. A vector wholly free lies inside the ring, so nothing
// outside the run is written; one that reaches past the ring only reads
// the neighbouring row of the store.
inline void FillRun(uint32_t* p, uint32_t*& first, uint32_t*& last) {
  const __m128i marks = _mm_set1_epi32(int(BlockedBit | FilledBit));
  uint32_t* q = p;  // rightward, the vector q .. q + 3
  for (;; q += 4) {
    __m128i* const v = reinterpret_cast<__m128i*>(q);
    const __m128i old = _mm_loadu_si128(v);
    const int free = FreeMask4(old);
    if (free == 15) {
      _mm_storeu_si128(v, _mm_or_si128(old, marks));
      continue;
    }
    const int open = __builtin_ctz(unsigned(~free));  // free pixels before the end
    for (int k = 0; k < open; ++k) q[k] |= BlockedBit | FilledBit;
    last = q + open - 1;
    break;
  }
  q = p - 1;  // leftward, the vector q - 3 .. q
  for (;; q -= 4) {
    __m128i* const v = reinterpret_cast<__m128i*>(q - 3);
    const __m128i old = _mm_loadu_si128(v);
    const int free = FreeMask4(old);
    if (free == 15) {
      _mm_storeu_si128(v, _mm_or_si128(old, marks));
      continue;
    }
    const int end = 31 - __builtin_clz(unsigned(~free & 15));  // the nearest closed lane
    for (int k = end + 1; k <= 3; ++k) q[k - 3] |= BlockedBit | FilledBit;
    first = q - 3 + end + 1;
    break;
  }
}

// The first pixel of [from, to] whose neighbour at `offset` is free, or null.
inline uint32_t* FirstFreeNeighbour(uint32_t* from, uint32_t* to, ptrdiff_t offset) {
  uint32_t* q = from + offset;
  uint32_t* const end = to + offset;
  for (; q + 3 <= end; q += 4) {
    const int mask = FreeMask4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
    if (mask) return q + __builtin_ctz(unsigned(mask)) - offset;
  }
  for (; q <= end; ++q)
    if (Free(*q)) return q - offset;
  return nullptr;
}

// Whether a pixel of rows top .. bottom of the clip has a top byte set.
bool MarksIn(const PixelGrid& grid, int32_t top, int32_t bottom) {
  const TRect clip = grid.clip;
  bool marks = false;
  __m128i any = _mm_setzero_si128();
  const int32_t count = clip.Right - clip.Left;
  for (int32_t y = bottom; y >= top; --y) {
    const uint32_t* p = grid.At(clip.Left, y);
    auto at = [p](int32_t x) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x)); };
    int32_t x = 0;
    for (; x + 16 <= count; x += 16)
      any = _mm_or_si128(
          any, _mm_or_si128(_mm_or_si128(at(x), at(x + 4)), _mm_or_si128(at(x + 8), at(x + 12))));
    for (; x + 4 <= count; x += 4) any = _mm_or_si128(any, at(x));
    for (; x < count; ++x) marks |= (p[x] & ~kColourBits) != 0;
  }
  return marks || (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) & 0x8888) != 0x8888;
}

// Rows top .. bottom of the clip: the ring's pixels marked, and, when
// marksLeft, every top byte inside it cleared and level 0 marked.
void MarkRows(const PixelGrid& grid, int32_t top, int32_t bottom, bool marksLeft) {
  const TRect clip = grid.clip;
  auto PixelAt = [&grid](int32_t x, int32_t y) { return grid.At(x, y); };
  for (int32_t y = bottom; y >= top; --y) {
    uint32_t* p = PixelAt(clip.Left, y);
    uint32_t* const end = p + (clip.Right - clip.Left);
    if (y == clip.Top || y == clip.Bottom - 1) {
      for (; p < end; ++p) *p = (*p & kColourBits) | BlockedBit;
      continue;
    }
    *p = (*p & kColourBits) | BlockedBit;
    ++p;
    uint32_t* const inner = end - 1;  // the right column of the ring
    if (!marksLeft) {
      if (inner > PixelAt(clip.Left, y)) *inner = (*inner & kColourBits) | BlockedBit;
      continue;
    }
    for (; p + 4 <= inner; p += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                       MarkWalls(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
    for (; p < inner; ++p) *p = (*p & kColourBits) | ((*p & 3) == 0 ? BlockedBit : 0);
    if (inner > PixelAt(clip.Left, y)) *inner = (*inner & kColourBits) | BlockedBit;
  }
}

// Walls: the ring, and level 0 inside it. Every word the surface writes
// has a zero top byte; when that holds for the whole clip rectangle, one
// read decides it, and the level-0 pixels inside stay unmarked (the
// search tests their level). Otherwise every top byte is cleared and
// level 0 marked, as the reference does. Both passes go row by row, so
// the surface's workers may share them.
void MarkWallsInClip(const TCorvex& Surface, const PixelGrid& grid) {
  const TRect clip = grid.clip;
  const int64_t area = int64_t(clip.Right - clip.Left) * (clip.Bottom - clip.Top);
  std::atomic<bool> marksLeft{false};
  ForRowBands(Surface, clip.Top, clip.Bottom - 1, area, 1, [&](int32_t a, int32_t b) {
    if (MarksIn(grid, a, b)) marksLeft.store(true, std::memory_order_relaxed);
  });
  const bool marks = marksLeft.load(std::memory_order_relaxed);
  if (marks)
    CORVEX_BRANCH(FloodMarksCleared);
  else
    CORVEX_BRANCH(FloodMarksKept);
  ForRowBands(Surface, clip.Top, clip.Bottom - 1, area, 1,
              [&](int32_t a, int32_t b) { MarkRows(grid, a, b, marks); });
}

// A run whose scan waits for a child run to be done: what the way back in
// the pixels would find again, and the scan's own state.
struct Frame {
  uint32_t *first, *last;
  uint32_t *skipFrom, *skipTo;
  ptrdiff_t side;
  bool second;
};

// The most recent waiting runs; older ones are dropped when it is full,
// and a run not found here is found again through the pixels. It lives on
// the stack: the fill allocates nothing.
constexpr unsigned kRecentRuns = 1024;

// Rows fetched ahead of a child run, in the direction it was entered.
constexpr int kAhead = 4;

void Search(const PixelGrid& grid, uint32_t* seed) {
  if (!Free(*seed)) return;
  const ptrdiff_t up = grid.RowWords(), down = -up;
  Frame recent[kRecentRuns];
  unsigned top = 0, held = 0;  // the next slot (mod kRecentRuns), and how many are held
  // A run scans first the row toward its parent (skipping what lies beside
  // the parent's own run, which is filled), then the row beyond; the seed's
  // run scans up, then down.
  uint32_t *first, *last;
  FillRun(seed, first, last);
  *seed |= SeedBit;
  ptrdiff_t side = up;                              // the neighbour row being scanned
  bool second = false;                              // the run's second row
  uint32_t* from = first;                           // where the scan goes on
  uint32_t *skipFrom = nullptr, *skipTo = nullptr;  // columns beside the parent's run
  for (;;) {
    uint32_t* found;
    if (skipFrom && from <= skipTo) {
      found =
          from < skipFrom ? FirstFreeNeighbour(from, std::min(last, skipFrom - 1), side) : nullptr;
      if (!found) {
        from = skipTo + 1;
        skipFrom = nullptr;
        continue;
      }
    } else {
      found = FirstFreeNeighbour(from, last, side);
    }
    if (found) {
      // Into the child run: its parent lies on the other side.
      recent[top++ % kRecentRuns] = {first, last, skipFrom, skipTo, side, second};
      held += held < kRecentRuns;
      uint32_t* entry = found + side;
      uint32_t* const parentFirst = first;
      uint32_t* const parentLast = last;
      FillRun(entry, first, last);
      *entry |= EntryBit | (side == up ? ParentBelowBit : 0) | (second ? SecondRowBit : 0);
      // The rows beyond are scanned next, and likely those after them: a
      // walk that goes on from row to row would wait for each of them. The
      // addresses are formed as integers: rows ahead may lie past the store,
      // and a prefetch there is harmless but a pointer there is not.
      for (int k = 1; k <= kAhead; ++k) {
        const intptr_t step = intptr_t(k) * side * intptr_t(sizeof(uint32_t));
        _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<intptr_t>(first) + step),
                     _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<intptr_t>(last) + step),
                     _MM_HINT_T0);
      }
      side = -side;
      second = false;
      from = first;
      skipFrom = parentFirst - side;  // the parent's run, seen from the child's row
      skipTo = parentLast - side;
      continue;
    }
    skipFrom = nullptr;
    if (!second) {
      second = true;
      side = -side;
      from = first;
      continue;
    }
    // The run is done: back to its parent, or the end at the seed's run.
    // The scan goes on after the child run: the pixels beside the child's
    // are the child's own, filled.
    uint32_t* const childLast = last;
    if (held) {
      CORVEX_BRANCH(FloodParentRecent);
      --held;
      const Frame& f = recent[--top % kRecentRuns];
      first = f.first, last = f.last, skipFrom = f.skipFrom, skipTo = f.skipTo;
      side = f.side, second = f.second;
      from = childLast - side + 1;
      continue;
    }
    uint32_t* entry = first;
    while (!(*entry & (EntryBit | SeedBit))) ++entry;
    if (*entry & SeedBit) break;
    CORVEX_BRANCH(FloodParentInPixels);
    const bool parentBelow = *entry & ParentBelowBit;
    second = *entry & SecondRowBit;
    uint32_t* parent = entry + (parentBelow ? down : up);
    first = Nearest<-1, false>(parent, FilledBit) + 1;
    last = Nearest<+1, false>(parent, FilledBit) - 1;
    side = parentBelow ? up : down;  // the parent was scanning the row the child lies in
    from = parent + (childLast - entry) + 1;
  }
}

// Paint: filled pixels whose pattern bit is set take the brush; every
// other pixel only loses its marks. The pattern of a row is laid out as
// lane masks from the clip's left column on, so that the vector starting
// at column Left + 4k reads lanes 4k mod period onwards. A row whose
// pattern bits are all set (a solid fill) or all clear (most rows of a
// hatch) needs no lanes: its pixels take the brush exactly where they are
// filled, or none does.
enum class PatternRow { Mixed, Solid, Empty };

template <PatternRow kRow>
void PaintRow(uint32_t* p, int32_t count, const uint32_t* lanes, int period, uint32_t brushWord) {
  const __m128i brush = _mm_set1_epi32(int(brushWord));
  const __m128i filled = _mm_set1_epi32(int(FilledBit));
  const __m128i colourBits = _mm_set1_epi32(int(kColourBits));
  auto paint4 = [&](uint32_t* q, int phase) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    __m128i out = _mm_and_si128(v, colourBits);
    if (kRow != PatternRow::Empty) {
      __m128i take = _mm_cmpeq_epi32(_mm_and_si128(v, filled), filled);
      if (kRow == PatternRow::Mixed)
        take =
            _mm_and_si128(take, _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + phase)));
      out = _mm_or_si128(_mm_and_si128(take, brush), _mm_andnot_si128(take, out));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q), out);
  };
  int32_t x = 0;
  int phase = 0;
  if (kRow == PatternRow::Mixed) {
    for (; x + 4 <= count; x += 4) {
      paint4(p + x, phase);
      phase += 4;
      if (phase >= period) phase -= period;
    }
  } else {
    for (; x + 8 <= count; x += 8) {
      paint4(p + x, 0);
      paint4(p + x + 4, 0);
    }
    for (; x + 4 <= count; x += 4) paint4(p + x, 0);
    phase = int(x % period);
  }
  for (; x < count; ++x) {
    const bool take = (p[x] & FilledBit) && lanes[phase];
    p[x] = take ? brushWord : p[x] & kColourBits;
    if (++phase == period) phase = 0;
  }
}

void PaintRows(const PixelGrid& grid, const TCorvex& Surface, int32_t top, int32_t bottom) {
  const TRect clip = grid.clip;
  const uint8_t FillSize = Surface.FillSize;
  const uint32_t brushWord = Surface.BrushColor();
  const int period = FillSize == 1 ? 24 : 8;
  const uint32_t all = FillSize == 1 ? 0xFFFFFFu : 0xFFu;
  const int col0 = clip.Left % period;
  const int32_t count = clip.Right - clip.Left;
  alignas(16) uint32_t lanes[24 + 4];
  for (int32_t y = bottom; y >= top; --y) {
    const uint32_t bits =
        (FillSize == 1 ? Surface.Pattern24()[size_t(y % 24)] : Surface.Pattern8()[size_t(y % 8)]) &
        all;
    for (int k = 0; k < period + 4; ++k) lanes[k] = (bits >> ((col0 + k) % period)) & 1 ? ~0u : 0u;
    uint32_t* p = grid.At(clip.Left, y);
    if (bits == all) {
      CORVEX_BRANCH(FloodPaintSolidRow);
      PaintRow<PatternRow::Solid>(p, count, lanes, period, brushWord);
    } else if (bits == 0) {
      CORVEX_BRANCH(FloodPaintEmptyRow);
      PaintRow<PatternRow::Empty>(p, count, lanes, period, brushWord);
    } else {
      PaintRow<PatternRow::Mixed>(p, count, lanes, period, brushWord);
    }
  }
}

// Each row is painted from its own pixels alone: the workers may share it.
void Paint(const PixelGrid& grid, const TCorvex& Surface) {
  const TRect clip = grid.clip;
  const int64_t area = int64_t(clip.Right - clip.Left) * (clip.Bottom - clip.Top);
  ForRowBands(Surface, clip.Top, clip.Bottom - 1, area, 1,
              [&](int32_t a, int32_t b) { PaintRows(grid, Surface, a, b); });
}

}  // namespace

void FastFloodFill(TCorvex& Surface, int seedX, int seedY) {
  const PixelGrid grid = PixelGrid::Of(Surface);
  MarkWallsInClip(Surface, grid);
  Search(grid, grid.At(seedX, seedY));
  Paint(grid, Surface);
}
