// Surface core: construction, row addressing, colours and levels, the clip
// rectangle, the span primitives and the rectangle functions.
#include <emmintrin.h>

#include <algorithm>
#include <utility>

#include "surface/Corvex.h"
#include "surface/CorvexInternal.h"
#include "toolkit/graphics/Checked.h"

using namespace checked;

namespace {
thread_local CorvexPath CurrentPath = CorvexPath::Fast;
}  // namespace

CorvexPath ActivePath() { return CurrentPath; }
void SelectPath(CorvexPath Path) { CurrentPath = Path; }

void ReferenceSpanUnderLevelRule(uint32_t* p, int32_t Count, uint32_t Word) {
  const uint32_t level = Word & 3;
  for (int32_t x = 0; x < Count; ++x, ++p)
    if (level <= (*p & 3)) *p = Word;
}

// Four pixels at a time: a lane takes the word where (pixel and 3) > level
// - 1, a signed compare that is exact for levels 0..3; level 0 is taken by
// every pixel, so its span is a plain fill. A span of four or more pixels
// writes its first and last four with unaligned vectors and the rest with
// aligned ones; where they overlap a pixel is written twice, which gives
// the same word, since one word under the level rule is idempotent.
void SpanUnderLevelRule(uint32_t* p, int32_t Count, uint32_t Word) {
  const uint32_t level = Word & 3;
  if (Count < 4) {
    for (int32_t x = 0; x < Count; ++x)
      if (level <= (p[x] & 3)) p[x] = Word;
    return;
  }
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

uint32_t ColorToPixel(TColor Color) { return TColorToPixelWord(Color); }

void UnionRects(const TRect& A, const TRect& B, TRect& R) {
  R = TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
            std::max(A.Bottom, B.Bottom)};
}

void IntersectRects(const TRect& A, const TRect& B, TRect& R) {
  R = TRect{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
            std::min(A.Bottom, B.Bottom)};
}

void OrderedRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TRect& R) {
  R = TRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

TCorvex::TCorvex() {
  SetWidth(10);
  SetHeight(10);
  FPenWidth = 0;  // differs from 1, so the setter builds the mask
  SetPenWidth(1);
  FStyleMask = PenStyleMasks[0];
  FPenLevel = 0;
  FBrushLevel = 3;
  FPenColor = 0x00000000;
  FBrushColor = 0x00FFFFFF;
  BrushEnabled = true;
  StretchMode = 0;
  FillSize = 0;
  FFillStyle = 100;  // no style has this number, so the setter builds style 0
  SetFillStyle(0);
  ArrowFlags = 0;
  FChangedRect = TRect{-1, -1, -1, -1};
}

// Clip bounds are 16-bit values in the pixel routines, so a surface is at
// most 32767 pixels wide and high; a larger size is refused before it is set.
void TCorvex::SetWidth(int32_t Value) {
  if (Value > MaxSide) throw ERangeError();
  TBitmap::SetWidth(Value);
  UpdateScanInfo();
}

void TCorvex::SetHeight(int32_t Value) {
  if (Value > MaxSide) throw ERangeError();
  TBitmap::SetHeight(Value);
  UpdateScanInfo();
}

void TCorvex::UpdateScanInfo() {
  SetPixelFormat(TPixelFormat::pf32bit);
  const bool tooLarge = Width() > MaxSide || Height() > MaxSide;
  if (Width() < 1 || Height() < 1 || tooLarge) {
    // No pixels: an empty clip rectangle keeps every primitive off memory.
    FRowZero = nullptr;
    FRowStride = 0;
    FClipRect = TRect{0, 0, 0, 0};
    if (tooLarge) throw ERangeError();  // replaced by other means; drawing stays off it
    FClipRect = TRect{0, 0, std::max(Width(), 0), std::max(Height(), 0)};
    return;
  }
  FRowZero = reinterpret_cast<uint8_t*>(ScanLine(0));
  FClipRect = TRect{0, 0, Width(), Height()};
  if (Height() >= 2) {
    const auto row1 = reinterpret_cast<uint8_t*>(ScanLine(1));
    if (row1 > FRowZero) throw EIntOverflow();  // the store must be bottom-up
    FRowStride = ToInt32(FRowZero - row1);
  } else {
    FRowStride = 0;
  }
}

void TCorvex::SetPenColor(TColor Color) {
  FPenColor = (ColorToPixel(Color) & 0x00FFFFFC) | FPenLevel;
}

void TCorvex::SetPenLevel(int Level) {
  FPenLevel = ToUInt8(Level) & 3;
  FPenColor = (FPenColor & 0x00FFFFFC) | FPenLevel;
}

void TCorvex::SetBrushColor(TColor Color) {
  FBrushColor = (ColorToPixel(Color) & 0x00FFFFFC) | FBrushLevel;
}

void TCorvex::SetBrushLevel(int Level) {
  FBrushLevel = ToUInt8(Level) & 3;
  FBrushColor = (FBrushColor & 0x00FFFFFC) | FBrushLevel;
}

void TCorvex::SetClipRect(const TRect& Rect) {
  TRect r = Rect;
  const int32_t w = Width(), h = Height();
  if (r.Left < 0 || r.Left > w) r.Left = 0;
  if (r.Right < 0 || r.Right > w) r.Right = w;
  if (r.Top < 0 || r.Top > h) r.Top = 0;
  if (r.Bottom < 0 || r.Bottom > h) r.Bottom = h;
  if (r.Bottom < r.Top) std::swap(r.Top, r.Bottom);
  if (r.Right < r.Left) std::swap(r.Left, r.Right);
  // A degenerate request means no clipping at all.
  if (r.Left == r.Right || r.Top == r.Bottom) r = TRect{0, 0, std::max(w, 0), std::max(h, 0)};
  FClipRect = r;
}

void TCorvex::HSpan(int x1, int y, int x2, uint32_t Color) {
  int16_t a = ToInt16(x1), b = ToInt16(x2);
  const int16_t row = ToInt16(y);
  if (row < FClipRect.Top || row >= FClipRect.Bottom) return;
  if (a > b) std::swap(a, b);
  const int32_t first = std::max<int32_t>(a, FClipRect.Left);
  const int32_t last = std::min<int32_t>(b, FClipRect.Right - 1);  // both ends inclusive
  if (first > last) return;
  const uint32_t word = Color & kColourBits;  // the top byte stays zero
  if (UseReference())
    ReferenceSpanUnderLevelRule(PixelAt(first, row), last - first + 1, word);
  else
    SpanUnderLevelRule(PixelAt(first, row), last - first + 1, word);
}

void TCorvex::VSpan(int x, int y1, int y2, uint32_t Color) {
  const int16_t col = ToInt16(x);
  int16_t a = ToInt16(y1), b = ToInt16(y2);
  if (col < FClipRect.Left || col >= FClipRect.Right) return;
  if (a > b) std::swap(a, b);
  const int32_t first = std::max<int32_t>(a, FClipRect.Top);
  const int32_t last = std::min<int32_t>(b, FClipRect.Bottom - 1);
  if (first > last) return;  // also a surface without rows: no address is formed
  const uint32_t word = Color & kColourBits;
  const uint32_t level = word & 3;
  uint8_t* p = reinterpret_cast<uint8_t*>(PixelAt(col, first));
  for (int32_t y = first; y <= last; ++y, p -= FRowStride) {
    uint32_t* px = reinterpret_cast<uint32_t*>(p);
    if (level <= (*px & 3)) *px = word;
  }
}

void TCorvex::SetChangedRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int Margin) {
  const int32_t m = ToUInt8(Margin);
  const TRect r{Sub(std::min(x1, x2), m), Sub(std::min(y1, y2), m), Add(std::max(x1, x2), m),
                Add(std::max(y1, y2), m)};
  IntersectRects(r, FClipRect, FChangedRect);
}
