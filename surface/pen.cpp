// The round pen: its mask, the stamp, single dots and solid pen lines.
#include <emmintrin.h>

#include <cmath>
#include <cstdlib>
#include <utility>

#include "surface/Corvex.h"
#include "surface/CorvexInternal.h"
#include "toolkit/graphics/Checked.h"

using namespace checked;

//  The pen masks for widths 4 and 5 (bit 0 = leftmost column):
//    .XX.     .XXX.
//    XXXX     XXXXX
//    XXXX     XXXXX
//    .XX.     XXXXX
//             .XXX.
void TCorvex::SetPenWidth(int Width) {
  uint8_t w = ToUInt8(Width);
  if (w == FPenWidth) return;
  if (w == 0) throw ERangeError();  // rejected before anything changes
  if (w > 32) w = 32;
  FPenWidth = w;
  FPenRadius = uint8_t((w - 1) >> 1);
  FPenMask.fill(0);
  // The top-left quarter of the disc, mirrored to the other three. Every
  // quantity is a multiple of 1/4 and exact in single precision.
  const float r = float(w) / 2.0f;
  const float r2 = r * r;
  for (int i = 0; i <= FPenRadius; ++i) {
    const float dy = r - (float(i) + 0.5f);
    for (int j = 0; j <= FPenRadius; ++j) {
      const float dx = r - (float(j) + 0.5f);
      if (dx * dx + dy * dy <= r2) {
        const uint32_t b = (1u << j) | (1u << (w - 1 - j));
        FPenMask[i] |= b;
        FPenMask[w - 1 - i] |= b;
      }
    }
  }
}

void TCorvex::StampPen(int x, int y) {
  const int16_t xs = ToInt16(x), ys = ToInt16(y);
  if (FPenWidth == 0) throw ERangeError();
  const int16_t x0 = ToInt16(xs - FPenRadius), y0 = ToInt16(ys - FPenRadius);
  const uint32_t color = FPenColor;
  for (int i = 0; i < FPenWidth; ++i) {
    const int16_t row = ToInt16(y0 + i);
    if (row < FClipRect.Top || row >= FClipRect.Bottom) continue;
    uint32_t bits = FPenMask[i];
    for (int j = 0; j < FPenWidth; ++j, bits >>= 1) {
      const int16_t col = ToInt16(x0 + j);
      if (col < FClipRect.Left || col >= FClipRect.Right || !(bits & 1)) continue;
      uint32_t* p = PixelAt(col, row);
      if (FPenLevel <= (*p & 3)) *p = color;
    }
  }
}

void TCorvex::Dot(int32_t x, int32_t y) {
  StampPen(ToInt16(x), ToInt16(y));
  SetChangedRect(x, y, x, y, (FPenWidth >> 1) + 2);
}

void TCorvex::PenLine(int x1, int y1, int x2, int y2) {
  const int16_t ax = ToInt16(x1), ay = ToInt16(y1), bx = ToInt16(x2), by = ToInt16(y2);
  const float dx = float(bx - ax), dy = float(by - ay);
  if (dx == 0.0f && dy == 0.0f) {
    StampPen(ax, ay);
    return;
  }
  uint16_t n;
  float xstep, ystep;
  if (std::fabs(dy) > std::fabs(dx)) {  // steep
    n = ToUInt16(int32_t(std::fabs(dy)));
    ystep = dy > 0 ? 1.0f : -1.0f;
    xstep = float((long double)dx / n);
  } else {  // ties go to the x-driven branch
    n = ToUInt16(int32_t(std::fabs(dx)));
    xstep = dx > 0 ? 1.0f : -1.0f;
    ystep = float((long double)dy / n);
  }
  float fx = ax, fy = ay;
  if (!UseReference() && FPenWidth == 1) {
    // Round<int16_t> of a step raises just where the one-pixel body finds
    // a point outside 16 bits, before that step's pixel: the same error
    // after the same pixels. The first point is rounded like every other.
    ThinSolidBody(PixelRound16(fx), PixelRound16(fy), fx, fy, xstep, ystep, n);
    return;
  }
  if (UseReference()) {
    for (uint32_t k = 0; k <= n; ++k) {
      StampPen(Round<int16_t>(fx), Round<int16_t>(fy));
      fx = float((long double)fx + xstep);
      fy = float((long double)fy + ystep);
    }
    return;
  }
  // The same steps in single precision, which is exact here (see StepSum),
  // with the stamps written as their union.
  StampRun run(*this);
  for (uint32_t k = 0; k <= n; ++k) {
    const int32_t px = PixelRound16(fx), py = PixelRound16(fy);
    run.Stamp(px, py);
    fx = StepSum(fx, xstep);
    fy = StepSum(fy, ystep);
  }
}

// --- StampRun ---

namespace {

constexpr int16_t kEmptyLo = INT16_MAX, kEmptyHi = INT16_MIN;

// The rows a run collects, indexed by row + kRowBias: every 16-bit row a
// stamp inside the 16-bit range can touch, plus room for the vector tail.
// Rows hold (kEmptyLo, kEmptyHi) between runs.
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

}  // namespace

StampRun::StampRun(TCorvex& Surface)
    : FSurface(Surface),
      FRowZero(Surface.FRowZero),
      FRowStride(Surface.FRowStride),
      FColor(Surface.FPenColor),
      FLevel(Surface.FPenLevel),
      FLeft(Surface.FClipRect.Left),
      FClipWidth(uint32_t(Surface.FClipRect.Right - Surface.FClipRect.Left)),
      FClipHeight(uint32_t(Surface.FClipRect.Bottom - Surface.FClipRect.Top)),
      FWidth(Surface.FPenWidth),
      FRadius(Surface.FPenRadius),
      FTop(Surface.FClipRect.Top),
      FBottom(Surface.FClipRect.Bottom) {
  std::fill(std::begin(FLo), std::end(FLo), kEmptyLo);
  std::fill(std::begin(FHi), std::end(FHi), kEmptyHi);
  // Collecting needs every mask row to be one interval through the centre
  // column(s); the round pen always is. Anything else stamps directly.
  FDirect = FWidth <= 1;
  for (int32_t i = 0; i < FWidth && !FDirect; ++i) {
    const uint32_t bits = Surface.FPenMask[size_t(i)];
    if (bits == 0) {
      FDirect = true;
      break;
    }
    const int lo = __builtin_ctz(bits), hi = 31 - __builtin_clz(bits);
    const bool oneInterval = ((bits >> lo) & ((bits >> lo) + 1)) == 0;
    const int centre = FRadius, centre2 = FWidth - 1 - FRadius;
    if (!oneInterval || lo > centre || hi < centre2) FDirect = true;
    FLo[i] = int16_t(lo);
    FHi[i] = int16_t(hi);
  }
}

void StampRun::StartSegment() {
  Flush();
  FDirY = 0;
}

void StampRun::StampWide(int x, int y) {
  // A stamp whose square lies wholly in the 16-bit range raises nothing;
  // any other goes through StampPen, which raises where it does.
  const int64_t x0 = int64_t(x) - FRadius, y0 = int64_t(y) - FRadius;
  const bool safe = x0 >= INT16_MIN && y0 >= INT16_MIN && x0 + FWidth - 1 <= INT16_MAX &&
                    y0 + FWidth - 1 <= INT16_MAX && x <= INT16_MAX && y <= INT16_MAX;
  if (!safe || FWidth == 0) {
    StartSegment();
    FHasLast = false;
    FSurface.StampPen(x, y);
    return;
  }
  if (FDirect) {
    FSurface.StampPen(x, y);
    return;
  }
  // Continue the segment, or start a new one.
  const int32_t mx = x - FLastX, my = y - FLastY;
  if (!FHasLast || std::abs(mx) > 1 || std::abs(my) > 1 || (my != 0 && FDirY != 0 && my != FDirY))
    StartSegment();
  if (my != 0) FDirY = my;
  FHasLast = true;
  FLastX = x;
  FLastY = y;
  const int32_t top = int32_t(y0), bottom = int32_t(y0) + FWidth - 1;
  if (bottom < FTop || top >= FBottom) return;  // no row of the clip
  if (FSegLast < FSegFirst) {
    FSegFirst = top;
    FSegLast = bottom;
  } else {
    FSegFirst = std::min(FSegFirst, top);
    FSegLast = std::max(FSegLast, bottom);
  }
  // Rows beyond the width hold empty extents and stay as they are.
  RowTable& t = Rows();
  const __m128i shift = _mm_set1_epi16(int16_t(x0));
  int16_t* lo = t.lo + (top + kRowBias);
  int16_t* hi = t.hi + (top + kRowBias);
  for (int32_t i = 0; i < FWidth; i += 8) {
    const __m128i mlo = _mm_load_si128(reinterpret_cast<const __m128i*>(FLo + i));
    const __m128i mhi = _mm_load_si128(reinterpret_cast<const __m128i*>(FHi + i));
    // Empty lanes saturate and so stay empty.
    const __m128i a = _mm_adds_epi16(mlo, _mm_and_si128(shift, _mm_cmpgt_epi16(_mm_set1_epi16(kEmptyLo), mlo)));
    const __m128i b = _mm_adds_epi16(mhi, _mm_and_si128(shift, _mm_cmpgt_epi16(mhi, _mm_set1_epi16(kEmptyHi))));
    __m128i* plo = reinterpret_cast<__m128i*>(lo + i);
    __m128i* phi = reinterpret_cast<__m128i*>(hi + i);
    _mm_storeu_si128(plo, _mm_min_epi16(_mm_loadu_si128(plo), a));
    _mm_storeu_si128(phi, _mm_max_epi16(_mm_loadu_si128(phi), b));
  }
}

void StampRun::Flush() {
  if (FSegLast < FSegFirst) return;
  RowTable& t = Rows();
  const TRect& c = FSurface.FClipRect;
  const uint32_t word = FSurface.FPenColor;
  for (int32_t row = FSegFirst; row <= FSegLast; ++row) {
    int16_t& lo = t.lo[row + kRowBias];
    int16_t& hi = t.hi[row + kRowBias];
    if (row >= c.Top && row < c.Bottom) {
      const int32_t a = std::max<int32_t>(lo, c.Left), b = std::min<int32_t>(hi, c.Right - 1);
      if (a <= b) SpanUnderLevelRule(FSurface.PixelAt(a, row), b - a + 1, word);
    }
    lo = kEmptyLo;
    hi = kEmptyHi;
  }
  FSegFirst = 0;
  FSegLast = -1;
}

// --- SpanRun ---

SpanRun::SpanRun(TCorvex& Surface)
    : FSurface(Surface),
      FWord(Surface.FBrushColor & kColourBits),
      FLeft(Surface.FClipRect.Left),
      FTop(Surface.FClipRect.Top),
      FRight(Surface.FClipRect.Right),
      FBottom(Surface.FClipRect.Bottom),
      FLo(Rows().lo + kRowBias),
      FHi(Rows().hi + kRowBias) {}

void SpanRun::Raise(int x1, int y, int x2) {
  Flush();
  FSurface.HSpan(x1, y, x2, FSurface.FBrushColor);  // raises as the reference does
}

void SpanRun::WriteOut(int32_t y) {
  SpanUnderLevelRule(FSurface.PixelAt(FLo[y], y), FHi[y] - FLo[y] + 1, FWord);
}

void SpanRun::Flush() {
  constexpr int32_t kAhead = 3;  // rows whose first pixels are fetched while one is written
  for (int32_t row = FFirst; row <= FLast; ++row) {
    const int32_t next = row + kAhead;
    if (next <= FLast && FLo[next] <= FHi[next])
      _mm_prefetch(reinterpret_cast<const char*>(FSurface.PixelAt(FLo[next], next)), _MM_HINT_T0);
    if (FLo[row] <= FHi[row]) WriteOut(row);
    FLo[row] = kEmptyLo;
    FHi[row] = kEmptyHi;
  }
  FFirst = 0;
  FLast = -1;
}
