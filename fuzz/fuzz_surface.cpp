// Fuzz target: the drawing surface. The input is decoded front to back into
// a sequence of calls on two small TCorvex surfaces (a drawing and a source
// for PutPicture): resizes, every setter and public field with any value,
// the span layer, dots, lines, polygons, ellipses, arcs, rectangles, fill
// styles, flood fills, pixel access and picture copies. Coordinates come
// from near the edges, from the 16-bit boundaries and from the whole 32-bit
// range.
//
// A call may return or raise one of the documented errors (ERangeError,
// EIntOverflow, EZeroDivide; EOutOfResources only for sizes). Anything else
// is a finding, and so is a broken invariant after any call:
//   - every top byte is zero;
//   - ClipRect lies inside the bitmap and is not empty (a surface without
//     pixels has an empty one), RowZero/RowStride address the store;
//   - a clipped operation changed no pixel outside ClipRect, obeyed the
//     level rule, and (Dot, Line, Polygon, Ellipse, Arc, Rectangle, with
//     coordinates within +-2048) changed nothing outside the ChangedRect it
//     reports;
//   - PutPicture left its source untouched.
// Set CORVEX_FUZZ_TRACE=1 to print every decoded call.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

#include "surface/Corvex.h"
#include "toolkit/graphics/Canvas.h"
#include "toolkit/graphics/Exceptions.h"

namespace {

// Surfaces stay at or below this many pixels so that every call is quick;
// sizes that the surface refuses before allocating (above 32767, or above
// TBitmap::MaxPixels) are passed through as they are.
constexpr int64_t kPixelBudget = int64_t(1) << 16;
// Calls per input.
constexpr int kMaxCalls = 256;

const bool kTrace = std::getenv("CORVEX_FUZZ_TRACE") != nullptr;

// Reads the input front to back; an exhausted input reads as zeros.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  bool Empty() const { return FPos >= FSize; }
  uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(Byte()) << (8 * i);
    return v;
  }
  int32_t I32() { return int32_t(U32()); }
  int16_t I16() { return int16_t(Byte() | (Byte() << 8)); }
  bool Bool() { return Byte() & 1; }
  template <typename T, size_t N>
  T Pick(const T (&table)[N]) {
    return table[Byte() % N];
  }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
const int32_t kEdges16[] = {-32769, -32768, -32767, -16385, -16384, -1, 0, 1,
                            16383,  16384,  32766,  32767,  32768,  65535, 65536};
const int32_t kEdges32[] = {kMin32,          kMin32 + 1,  kMin32 / 2, -(1 << 30) - 1, -65537,
                            65537,           1 << 30,     kMax32 / 2, kMax32 - 1,     kMax32,
                            kMax32 / 2 + 1, kMin32 / 2 - 1};

// A coordinate along an axis of the given extent.
int32_t Coord(Input& in, int32_t extent) {
  switch (in.Byte() % 8) {
    case 0:
    case 1:  // near the near or the far edge
      return (in.Bool() ? extent : 0) + int32_t(in.Byte() % 9) - 4;
    case 2:
    case 3:  // anywhere on the surface and a little beyond
      return int32_t(in.U32() % uint32_t(extent + 5)) - 2;
    case 4:
      return in.Pick(kEdges16) + int32_t(in.Byte() % 3) - 1;
    case 5:
      return in.I16();
    case 6:
      return in.Pick(kEdges32);
    default:
      return in.I32();
  }
}

// Any int for a setter: small values, byte edges, or anything.
int AnyInt(Input& in) {
  static const int32_t kEdges[] = {-1, 0, 1, 2, 3, 4, 15, 16, 19, 20, 31, 32, 33, 127, 128, 255,
                                   256, kMin32, kMax32};
  switch (in.Byte() % 4) {
    case 0: return in.Byte();
    case 1: return in.Pick(kEdges);
    case 2: return int8_t(in.Byte());
    default: return in.I32();
  }
}

// A size for SetWidth/SetHeight: mostly small, sometimes at the limits.
int32_t Size(Input& in) {
  static const int32_t kSizes[] = {-1, 0, 1, 2, 3, 32766, 32767, 32768, 65536, kMin32, kMax32};
  switch (in.Byte() % 4) {
    case 0:
    case 1: return in.Byte() % 65;
    case 2: return in.Pick(kSizes);
    default: return in.I32();
  }
}

int64_t Pixels(int32_t w, int32_t h) { return int64_t(std::max(w, 0)) * std::max(h, 0); }

// Whether a store of w x h stays small, or is refused before it is allocated.
bool Affordable(int32_t w, int32_t h) {
  return w > 32767 || h > 32767 || Pixels(w, h) <= kPixelBudget || Pixels(w, h) > TBitmap::MaxPixels;
}

// A size along one side that keeps the store affordable.
int32_t AffordableSide(int32_t value, int32_t other) {
  if (Affordable(value, other)) return value;
  return int32_t(value % (kPixelBudget / std::max(other, 1) + 1));
}

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

std::vector<uint32_t> Pixels(const TCorvex& s) {
  std::vector<uint32_t> all;
  all.reserve(size_t(Pixels(s.Width(), s.Height())));
  if (s.Width() > 0)
    for (int32_t y = 0; y < s.Height(); ++y) all.insert(all.end(), s.ScanLine(y), s.ScanLine(y) + s.Width());
  return all;
}

std::string RectText(const TRect& r) {
  return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) +
         "," + std::to_string(r.Bottom) + ")";
}

void CheckSurface(const TCorvex& s, const char* which, const std::string& call) {
  const int32_t w = s.Width(), h = s.Height();
  const TRect& c = s.ClipRect();
  const std::string where = std::string(which) + " " + std::to_string(w) + "x" + std::to_string(h) +
                            " after " + call + ": ";
  if (w < 0 || h < 0) Finding(where + "negative size");
  const bool hasPixels = w > 0 && h > 0;
  if (c.Left < 0 || c.Top < 0 || c.Right > w || c.Bottom > h || c.Left > c.Right || c.Top > c.Bottom)
    Finding(where + "ClipRect " + RectText(c) + " outside the bitmap");
  if (hasPixels && (c.Left == c.Right || c.Top == c.Bottom)) Finding(where + "empty ClipRect " + RectText(c));
  if (hasPixels) {
    if (s.RowZero() != reinterpret_cast<const uint8_t*>(s.ScanLine(0))) Finding(where + "stale RowZero");
    const int32_t stride = h >= 2 ? int32_t(reinterpret_cast<const uint8_t*>(s.ScanLine(0)) -
                                            reinterpret_cast<const uint8_t*>(s.ScanLine(1)))
                                  : 0;
    if (s.RowStride() != stride) Finding(where + "stale RowStride " + std::to_string(s.RowStride()));
  } else if (s.RowZero() != nullptr) {
    Finding(where + "RowZero set on a surface without pixels");
  }
  for (int32_t y = 0; y < h && w > 0; ++y) {
    const uint32_t* row = s.ScanLine(y);
    for (int32_t x = 0; x < w; ++x)
      if (row[x] & 0xFF000000u)
        Finding(where + "top byte set at (" + std::to_string(x) + "," + std::to_string(y) + ")");
  }
}

bool Inside(const TRect& r, int32_t x, int32_t y) {
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// A drawing call (same size before and after) changed no pixel outside
// ClipRect, none over a pixel of a lower level number when it obeys the
// level rule, and none outside ChangedRect when it reports one.
void CheckClipped(const TCorvex& s, const std::vector<uint32_t>& before, bool levelRule, bool reportsChange,
                  const std::string& call) {
  const TRect& clip = s.ClipRect();
  const TRect& changed = s.ChangedRect();
  const int32_t w = s.Width();
  for (int32_t y = 0; y < s.Height() && w > 0; ++y) {
    const uint32_t* row = s.ScanLine(y);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t was = before[size_t(y) * size_t(w) + size_t(x)], now = row[x];
      if (now == was) continue;
      const std::string at = "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") ";
      if (!Inside(clip, x, y)) Finding(at + "outside ClipRect " + RectText(clip) + " changed by " + call);
      if (levelRule && (now & 3) > (was & 3))
        Finding(at + "of level " + std::to_string(was & 3) + " overwritten at level " +
                std::to_string(now & 3) + " by " + call);
      if (reportsChange && !Inside(changed, x, y))
        Finding(at + "outside ChangedRect " + RectText(changed) + " changed by " + call);
    }
  }
}

// Cost of PutPicture: it visits every destination pixel and every source
// pixel under its footprint, wherever they lie. Copies that would take too
// long are left out; those that fail on their size before any pixel are kept.
bool PictureAffordable(const TCorvex& dest, const TRect& d, const TRect& s) {
  const long double dw = std::fabs((long double)d.Right - d.Left), dh = std::fabs((long double)d.Bottom - d.Top);
  const long double sw = std::fabs((long double)s.Right - s.Left), sh = std::fabs((long double)s.Bottom - s.Top);
  if (sw == 0 || sh == 0) return true;
  // The output size as the copy computes it: the scale factors are floats.
  const float sx = float(dw / sw), sy = float(dh / sh);
  long double W = dw, H = dh;
  if (dest.StretchMode == 0) {
    const float scale = std::min(sx, sy);
    W = std::trunc(sw * scale);
    H = std::trunc(sh * scale);
  }
  if (W > 65535 || H > 65535 || W < 1 || H < 1) return true;
  return (W + sw + 2) * (H + sh + 2) <= 4 * kPixelBudget;
}

class Session {
 public:
  explicit Session(Input& in) : in(in) {
    for (TCorvex* s : {&drawing, &source}) Fill(*s, 0x00FFFFFF);
  }

  void Run() {
    for (int n = 0; n < kMaxCalls && !in.Empty(); ++n) Step();
  }

 private:
  enum Kind { kSize, kSetter, kClipped, kRaw };

  static void Fill(TCorvex& s, uint32_t word) {
    for (int32_t y = 0; y < s.Height() && s.Width() > 0; ++y) std::fill_n(s.ScanLine(y), s.Width(), word);
  }

  int32_t X(const TCorvex& s) { return Widest(Coord(in, s.Width())); }
  int32_t Y(const TCorvex& s) { return Widest(Coord(in, s.Height())); }
  int32_t Widest(int32_t v) {
    widest = std::max(widest, std::abs(int64_t(v)));
    return v;
  }
  TRect AnyRect(const TCorvex& s) { return TRect{X(s), Y(s), X(s), Y(s)}; }

  static std::string Args(std::initializer_list<int64_t> v) {
    std::string r = "(";
    for (int64_t x : v) r += std::to_string(x) + ",";
    if (v.size()) r.pop_back();
    return r + ")";
  }

  void Step() {
    widest = 0;
    const uint8_t code = in.Byte();
    TCorvex& t = (code & 0x80) ? source : drawing;
    const char* which = (code & 0x80) ? "source" : "drawing";
    std::string call;
    Kind kind = kClipped;
    std::vector<uint32_t> before;
    std::vector<uint32_t> sourceBefore;
    bool levelRule = false, reportsChange = false;
    // Before a clipped drawing call: whether its writes obey the level rule,
    // and whether it reports them in ChangedRect.
    auto snapshot = [&](bool obeysLevels, bool reports) {
      before = Pixels(t);
      levelRule = obeysLevels;
      reportsChange = reports;
    };
    bool returned = false;
    const auto started = std::chrono::steady_clock::now();
    try {
      switch ((code & 0x7F) % 30) {
        case 0: {
          kind = kSize;
          const int32_t v = AffordableSide(Size(in), t.Height());
          call = "SetWidth" + Args({v});
          Trace(which, call);
          t.SetWidth(v);
          break;
        }
        case 1: {
          kind = kSize;
          const int32_t v = AffordableSide(Size(in), t.Width());
          call = "SetHeight" + Args({v});
          Trace(which, call);
          t.SetHeight(v);
          break;
        }
        case 2: {
          kind = kSize;
          int32_t w = Size(in), h = Size(in);
          // SetSize sets the width first, at the old height.
          w = AffordableSide(w, std::max(h, t.Height()));
          h = AffordableSide(h, w);
          call = "SetSize" + Args({w, h});
          Trace(which, call);
          t.SetSize(w, h);
          break;
        }
        case 3: {
          kind = kSetter;
          const uint32_t c = in.U32();
          call = "SetPenColor" + Args({c});
          Trace(which, call);
          t.SetPenColor(c);
          break;
        }
        case 4: {
          kind = kSetter;
          const int v = AnyInt(in);
          call = "SetPenLevel" + Args({v});
          Trace(which, call);
          t.SetPenLevel(v);
          break;
        }
        case 5: {
          kind = kSetter;
          const uint32_t c = in.U32();
          call = "SetBrushColor" + Args({c});
          Trace(which, call);
          t.SetBrushColor(c);
          break;
        }
        case 6: {
          kind = kSetter;
          const int v = AnyInt(in);
          call = "SetBrushLevel" + Args({v});
          Trace(which, call);
          t.SetBrushLevel(v);
          break;
        }
        case 7: {
          kind = kSetter;
          const int v = AnyInt(in);
          call = "SetPenWidth" + Args({v});
          Trace(which, call);
          t.SetPenWidth(v);
          break;
        }
        case 8: {
          kind = kSetter;
          const int v = AnyInt(in);
          call = "SetPenStyle" + Args({v});
          Trace(which, call);
          t.SetPenStyle(v);
          break;
        }
        case 9: {
          kind = kSetter;
          const int v = AnyInt(in);
          call = "SetFillStyle" + Args({v});
          Trace(which, call);
          t.SetFillStyle(v);
          break;
        }
        case 10: {
          kind = kSetter;
          const uint8_t a = in.Byte(), f = in.Byte(), m = in.Byte();
          const bool b = in.Bool();
          call = "fields ArrowFlags=" + std::to_string(a) + " FillSize=" + std::to_string(f) +
                 " StretchMode=" + std::to_string(m) + " BrushEnabled=" + std::to_string(b);
          Trace(which, call);
          t.ArrowFlags = a;
          t.FillSize = f;
          t.StretchMode = m;
          t.BrushEnabled = b;
          break;
        }
        case 11: {
          kind = kSetter;
          const TRect r = AnyRect(t);
          call = "SetClipRect" + RectText(r);
          Trace(which, call);
          t.SetClipRect(r);
          break;
        }
        case 12: {
          const int x1 = X(t), y = Y(t), x2 = X(t);
          const uint32_t c = in.U32();
          call = "HSpan" + Args({x1, y, x2, c});
          Trace(which, call);
          snapshot(true, false);
          t.HSpan(x1, y, x2, c);
          break;
        }
        case 13: {
          const int x = X(t), y1 = Y(t), y2 = Y(t);
          const uint32_t c = in.U32();
          call = "VSpan" + Args({x, y1, y2, c});
          Trace(which, call);
          snapshot(true, false);
          t.VSpan(x, y1, y2, c);
          break;
        }
        case 14: {
          kind = kSetter;
          const int32_t x1 = X(t), y1 = Y(t), x2 = X(t), y2 = Y(t);
          const int m = AnyInt(in);
          call = "SetChangedRect" + Args({x1, y1, x2, y2, m});
          Trace(which, call);
          t.SetChangedRect(x1, y1, x2, y2, m);
          break;
        }
        case 15: {
          const int x = X(t), y = Y(t);
          call = "StampPen" + Args({x, y});
          Trace(which, call);
          snapshot(true, false);
          t.StampPen(x, y);
          break;
        }
        case 16: {
          const int32_t x = X(t), y = Y(t);
          call = "Dot" + Args({x, y});
          Trace(which, call);
          snapshot(true, true);
          t.Dot(x, y);
          break;
        }
        case 17: {
          const int x1 = X(t), y1 = Y(t), x2 = X(t), y2 = Y(t);
          call = "PenLine" + Args({x1, y1, x2, y2});
          Trace(which, call);
          snapshot(true, false);
          t.PenLine(x1, y1, x2, y2);
          break;
        }
        case 18: {
          const int32_t x1 = X(t), y1 = Y(t), x2 = X(t), y2 = Y(t);
          call = "Line" + Args({x1, y1, x2, y2});
          Trace(which, call);
          snapshot(true, true);
          t.Line(x1, y1, x2, y2);
          break;
        }
        case 19:
        case 20: {
          const bool fill = (code & 0x7F) % 30 == 20;
          std::vector<TPoint> points(in.Byte() % 46);
          call = fill ? "FillPolygon(" : "Polygon(";
          for (TPoint& p : points) {
            p = TPoint{X(t), Y(t)};
            call += "(" + std::to_string(p.X) + "," + std::to_string(p.Y) + ")";
          }
          call += ")";
          Trace(which, call);
          snapshot(true, !fill);
          if (fill)
            t.FillPolygon(points);
          else
            t.Polygon(points);
          break;
        }
        case 21: {
          kind = kSetter;
          call = "GetArrowSize";
          Trace(which, call);
          float length = 0, halfWidth = 0;
          t.GetArrowSize(length, halfWidth);
          if (!std::isfinite(length) || !std::isfinite(halfWidth))
            Finding("GetArrowSize gave a non-finite size with ArrowFlags " + std::to_string(t.ArrowFlags));
          break;
        }
        case 22: {
          const int32_t x1 = X(t), y1 = Y(t), x2 = X(t), y2 = Y(t);
          call = "Ellipse" + Args({x1, y1, x2, y2});
          Trace(which, call);
          snapshot(true, true);
          t.Ellipse(x1, y1, x2, y2);
          break;
        }
        case 23: {
          int32_t v[8];
          for (int i = 0; i < 8; ++i) v[i] = i % 2 ? Y(t) : X(t);
          call = "Arc" + Args({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
          Trace(which, call);
          snapshot(true, true);
          t.Arc(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
          break;
        }
        case 24: {
          const int32_t x1 = X(t), y1 = Y(t), x2 = X(t), y2 = Y(t);
          const int r = AnyInt(in);
          call = "Rectangle" + Args({x1, y1, x2, y2, r});
          Trace(which, call);
          snapshot(true, true);
          t.Rectangle(x1, y1, x2, y2, r);
          break;
        }
        case 25: {
          const int x = X(t), y = Y(t);
          call = "FloodFill" + Args({x, y});
          Trace(which, call);
          snapshot(false, false);
          t.FloodFill(x, y);
          break;
        }
        case 26: {
          kind = kSetter;
          const int x = X(t), y = Y(t);
          call = "GetPixel" + Args({x, y});
          Trace(which, call);
          const uint32_t p = t.GetPixel(x, y);
          if (p & 0xFF000000u) Finding("GetPixel gave a word with a top byte after " + call);
          break;
        }
        case 27: {
          kind = kRaw;
          const int x = X(t), y = Y(t);
          const uint32_t v = in.U32();
          call = "PutPixel" + Args({x, y, v});
          Trace(which, call);
          t.PutPixel(x, y, v);
          break;
        }
        case 28: {
          kind = kRaw;
          // Into the drawing from the source, or from the drawing itself.
          TCorvex& from = (code & 0x80) ? drawing : source;
          const TRect d = AnyRect(drawing), s = AnyRect(from);
          call = std::string("PutPicture") + RectText(d) + (&from == &drawing ? " self " : " source ") +
                 RectText(s) + " StretchMode=" + std::to_string(drawing.StretchMode);
          if (!PictureAffordable(drawing, d, s)) break;
          Trace("drawing", call);
          if (&from == &source) sourceBefore = Pixels(source);
          drawing.PutPicture(d, from, s);
          if (&from == &source && Pixels(source) != sourceBefore) Finding("PutPicture changed its source: " + call);
          break;
        }
        default:
          kind = kRaw;
          CanvasStep(t, which, call);
          break;
      }
      returned = true;
    } catch (const EOutOfResources& e) {
      if (kind != kSize) Finding(call + " raised EOutOfResources: " + e.Message);
    } catch (const ERangeError&) {
    } catch (const EIntOverflow&) {
    } catch (const EZeroDivide&) {
    } catch (const std::exception& e) {
      Finding(call + " raised " + typeid(e).name() + ": " + e.what());
    } catch (...) {
      Finding(call + " raised an unknown exception");
    }
    if (kTrace)
      std::fprintf(stderr, "  %lld us\n",
                   (long long)std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now() - started).count());
    // Lines step their points in single precision from the start, so on
    // very long lines the drift carries the last stamps a few pixels past the
    // end point, and past ChangedRect, which is taken from the end points.
    // Within +-kExact the drift stays below half a pixel.
    constexpr int64_t kExact = 2048;
    if (kind == kClipped && !before.empty())
      CheckClipped(t, before, levelRule, reportsChange && returned && widest <= kExact, call);
    CheckSurface(drawing, "drawing", call);
    CheckSurface(source, "source", call);
  }

  // The exerciser also draws on its surfaces through the toolkit canvas
  // (clearing, the clip frame, previews): the canvas clips to the bitmap,
  // not to ClipRect.
  void CanvasStep(TCorvex& t, const char* which, std::string& call) {
    TCanvas& c = t.Canvas();
    switch (in.Byte() % 9) {
      case 0: {
        const uint32_t word = in.U32() & 0x00FFFFFF;
        call = "fill the store with " + std::to_string(word);
        Trace(which, call);
        Fill(t, word);
        break;
      }
      case 1: {
        c.Pen.Color = in.U32();
        c.Pen.Width = int8_t(in.Byte());
        c.Brush.Color = in.U32();
        c.Brush.Style = in.Bool() ? TBrushStyle::bsClear : TBrushStyle::bsSolid;
        call = "canvas pen " + std::to_string(c.Pen.Color) + " width " + std::to_string(c.Pen.Width) +
               ", brush " + std::to_string(c.Brush.Color) + (c.Brush.Style == TBrushStyle::bsClear ? " clear" : " solid");
        Trace(which, call);
        break;
      }
      case 2: {
        const TRect r = AnyRect(t);
        call = "canvas FillRect" + RectText(r);
        Trace(which, call);
        c.FillRect(r);
        break;
      }
      case 3: {
        const TRect r = AnyRect(t);
        call = "canvas Rectangle" + RectText(r);
        Trace(which, call);
        c.Rectangle(r);
        break;
      }
      case 4: {
        const TRect r = AnyRect(t);
        call = "canvas Ellipse" + RectText(r);
        Trace(which, call);
        c.Ellipse(r.Left, r.Top, r.Right, r.Bottom);
        break;
      }
      case 5: {
        const TRect r = AnyRect(t);
        const int32_t x3 = X(t), y3 = Y(t);
        call = "canvas RoundRect" + RectText(r) + Args({x3, y3});
        Trace(which, call);
        c.RoundRect(r.Left, r.Top, r.Right, r.Bottom, x3, y3);
        break;
      }
      case 6: {
        const int32_t x1 = X(t), y1 = Y(t), x2 = X(t), y2 = Y(t);
        call = "canvas MoveTo" + Args({x1, y1}) + " LineTo" + Args({x2, y2});
        Trace(which, call);
        c.MoveTo(x1, y1);
        c.LineTo(x2, y2);
        break;
      }
      case 7: {
        TCorvex& from = &t == &drawing ? source : drawing;
        const TRect d = AnyRect(t), s = AnyRect(from);
        const bool draw = in.Bool();
        call = draw ? "canvas Draw" + Args({d.Left, d.Top}) : "canvas CopyRect" + RectText(d) + RectText(s);
        Trace(which, call);
        const std::vector<uint32_t> fromBefore = Pixels(from);
        if (draw)
          c.Draw(d.Left, d.Top, from);
        else
          c.CopyRect(d, from.Canvas(), s);
        if (Pixels(from) != fromBefore) Finding(call + " changed its source");
        break;
      }
      default: {
        const int32_t x = X(t), y = Y(t);
        const uint32_t colour = in.U32();
        call = "canvas SetPixel" + Args({x, y, colour}) + " GetPixel";
        Trace(which, call);
        c.SetPixel(x, y, colour);
        // Outside the bitmap the canvas answers CLR_INVALID ($FFFFFFFF).
        const bool inside = x >= 0 && y >= 0 && x < t.Width() && y < t.Height();
        if (inside && c.GetPixel(x, y) >> 24) Finding(call + " read a top byte");
        break;
      }
    }
  }

  void Trace(const char* which, const std::string& call) {
    if (kTrace) std::fprintf(stderr, "%s.%s\n", which, call.c_str());
  }

  Input& in;
  TCorvex drawing, source;
  int64_t widest = 0;  // the largest coordinate magnitude of the current call
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  Session session(in);
  session.Run();
  return 0;
}
