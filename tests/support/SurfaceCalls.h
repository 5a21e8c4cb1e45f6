#pragma once
// One vocabulary of random calls on TCorvex surfaces, shared by the seeded
// invariant tests, the differential tests of the fast paths and the surface
// fuzzer. A call is decoded from a source of values (a seed, or a fuzzer's
// bytes), applied to a scene of two surfaces, and printed as a C++ statement
// that replays it: the printed lines of a failing case, pasted after
//
//   TCorvex drawing, source;
//
// in a test, do again what the case did.
//
// The tables list every call once: its name, how its values are decoded,
// how it is applied and printed, and which invariants hold for it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/AsciiPicture.h"
#include "support/SeededRandom.h"
#include "surface/Corvex.h"
#include "toolkit/graphics/Canvas.h"
#include "toolkit/graphics/Extended.h"

namespace calls {

// Surfaces stay at or below this many pixels so that every call is quick;
// sizes that the surface refuses before allocating (above 32767, or above
// TBitmap::MaxPixels) are passed through as they are.
constexpr int64_t kPixelBudget = int64_t(1) << 16;

// Where the values of a call come from. The hints (Corner, Aim, Points) let
// a seeded source shape its cases; a fuzzer's bytes just decode coordinates.
class Source {
 public:
  virtual ~Source() = default;
  virtual uint8_t Byte() = 0;
  virtual uint32_t U32() = 0;
  bool Bool() { return Byte() & 1; }
  // A coordinate along an axis of the given extent.
  virtual int32_t Coord(int32_t extent) = 0;
  // A row: by default a coordinate like any other.
  virtual int32_t Row(int32_t extent) { return Coord(extent); }
  // The second corner of a box or end of a line, given the first.
  virtual int32_t Corner(int32_t extent, int32_t /*other*/) { return Coord(extent); }
  // A direction point of an arc, given the centre of its box.
  virtual int32_t Aim(int32_t extent, int32_t /*centre*/) { return Coord(extent); }
  // The point list of a polygon on a width x height surface.
  virtual std::vector<TPoint> Points(int32_t width, int32_t height) {
    std::vector<TPoint> points(Byte() % 46);
    for (TPoint& p : points) p = TPoint{Coord(width), Coord(height)};
    return points;
  }
  // Any int for a setter.
  virtual int AnyInt() = 0;
  // A size for SetWidth/SetHeight.
  virtual int32_t Size() = 0;
};

// A fuzzer's input, read front to back; an exhausted input reads as zeros.
// Coordinates come from near the edges, from the 16-bit boundaries and from
// the whole 32-bit range.
class ByteSource : public Source {
 public:
  ByteSource(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  bool Empty() const { return FPos >= FSize; }
  uint8_t Byte() override { return FPos < FSize ? FData[FPos++] : 0; }
  uint32_t U32() override {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(Byte()) << (8 * i);
    return v;
  }
  int32_t I32() { return int32_t(U32()); }
  int16_t I16() {
    const uint8_t low = Byte();
    return int16_t(low | (Byte() << 8));
  }
  template <typename T, size_t N>
  T Pick(const T (&table)[N]) {
    return table[Byte() % N];
  }

  int32_t Coord(int32_t extent) override {
    static constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    static constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    static constexpr int32_t kEdges16[] = {-32769, -32768, -32767, -16385, -16384, -1,    0,    1,
                                           16383,  16384,  32766,  32767,  32768,  65535, 65536};
    static constexpr int32_t kEdges32[] = {kMin,     kMin + 1, kMin / 2,     -(1 << 30) - 1,
                                           -65537,   65537,    1 << 30,      kMax / 2,
                                           kMax - 1, kMax,     kMax / 2 + 1, kMin / 2 - 1};
    switch (Byte() % 8) {
      case 0:
      case 1: {  // near the near or the far edge
        const int32_t edge = Bool() ? extent : 0;
        return edge + int32_t(Byte() % 9) - 4;
      }
      case 2:
      case 3:  // anywhere on the surface and a little beyond
        return int32_t(U32() % uint32_t(extent + 5)) - 2;
      case 4: {
        const int32_t edge = Pick(kEdges16);
        return edge + int32_t(Byte() % 3) - 1;
      }
      case 5: return I16();
      case 6: return Pick(kEdges32);
      default: return I32();
    }
  }

  // Small values, byte edges, or anything.
  int AnyInt() override {
    static constexpr int32_t kEdges[] = {-1,
                                         0,
                                         1,
                                         2,
                                         3,
                                         4,
                                         15,
                                         16,
                                         19,
                                         20,
                                         31,
                                         32,
                                         33,
                                         127,
                                         128,
                                         255,
                                         256,
                                         std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max()};
    switch (Byte() % 4) {
      case 0: return Byte();
      case 1: return Pick(kEdges);
      case 2: return int8_t(Byte());
      default: return I32();
    }
  }

  // Mostly small, sometimes at the limits.
  int32_t Size() override {
    static constexpr int32_t kSizes[] = {-1,
                                         0,
                                         1,
                                         2,
                                         3,
                                         32766,
                                         32767,
                                         32768,
                                         65536,
                                         std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max()};
    switch (Byte() % 4) {
      case 0:
      case 1: return Byte() % 65;
      case 2: return Pick(kSizes);
      default: return I32();
    }
  }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

// A seeded generator: coordinates around the surface and a half beyond it,
// boxes that are often narrow or degenerate, arcs aimed at their centre now
// and then, polygons that are simple (star-shaped) or self-crossing, and
// mostly valid settings.
class SeedSource : public Source {
 public:
  explicit SeedSource(uint32_t seed) : FOwn(seed), G(FOwn) {}
  // Draws from a generator of the caller's, which it advances.
  explicit SeedSource(std::mt19937& g) : G(g) {}
  SeedSource(const SeedSource&) = delete;
  uint8_t Byte() override { return uint8_t(G()); }
  uint32_t U32() override { return uint32_t(G()); }
  int Pick(int lo, int hi) { return UniformInt(G, lo, hi); }

  int32_t Coord(int32_t extent) override { return Pick(-extent / 2, extent + extent / 2); }
  int32_t Corner(int32_t extent, int32_t other) override {
    if (G() % 4 == 0) return other + Pick(-2, 2);
    return Coord(extent);
  }
  int32_t Aim(int32_t extent, int32_t centre) override {
    return G() % 4 == 0 ? centre : Coord(extent);
  }
  // Mostly random points (self-crossing, outlined only), often a list
  // around a centre in angle order (simple, so the ear clipping runs), now
  // and then a count outside 3..40.
  std::vector<TPoint> Points(int32_t width, int32_t height) override {
    const int kind = int(G() % 8);
    std::vector<TPoint> points;
    if (kind == 0) {
      static constexpr int kOddCounts[] = {0, 1, 2, 41, 200};
      const int count = kOddCounts[G() % 5];
      for (int i = 0; i < count; ++i) points.push_back({Coord(width), Coord(height)});
      return points;
    }
    const int count = Pick(3, 40);
    if (kind < 4) {
      for (int i = 0; i < count; ++i) points.push_back({Coord(width), Coord(height)});
      return points;
    }
    return Star(count, {Coord(width), Coord(height)}, std::max(width, 2), kind == 7);
  }
  // Mostly in range: levels, widths and styles 0..32, now and then a byte.
  int AnyInt() override { return G() % 4 == 0 ? Pick(0, 255) : Pick(0, 32); }
  int32_t Size() override { return Pick(8, 48); }

  // `count` points around `centre` in angle order (clockwise on screen when
  // `clockwise`), at distances 1..radius.
  std::vector<TPoint> Star(int count, TPoint centre, int radius, bool clockwise) {
    std::vector<double> angles;
    for (int i = 0; i < count; ++i) angles.push_back(UniformReal(G, 0, 2 * 3.14159265358979323846));
    std::sort(angles.begin(), angles.end());
    if (clockwise) std::reverse(angles.begin(), angles.end());
    std::vector<TPoint> points;
    for (double a : angles) {
      const double r = UniformReal(G, 1, radius);
      points.push_back({centre.X + int(std::lround(r * std::cos(a))),
                        centre.Y + int(std::lround(r * std::sin(a)))});
    }
    return points;
  }

 private:
  std::mt19937 FOwn;

 public:
  std::mt19937& G;
};

// Fills the store with noise of every colour and level from a 32-bit seed,
// top bytes zero.
inline void FillNoise(TBitmap& bitmap, uint32_t seed) {
  for (int32_t y = 0; y < bitmap.Height() && bitmap.Width() > 0; ++y) {
    uint32_t* row = bitmap.ScanLine(y);
    for (int32_t x = 0; x < bitmap.Width(); ++x)
      row[x] = (seed = seed * 1664525u + 1013904223u) >> 8;
  }
}

// The two surfaces calls work on: the drawing, and a second surface, the
// source of picture and canvas copies. A call draws on one of them.
struct Scene {
  TCorvex& drawing;
  TCorvex& source;
};

// What the checks may expect of a call.
enum class Kind {
  Size,     // a resize; the only kind that may raise EOutOfResources
  Setter,   // changes no pixel
  Clipped,  // a drawing call: no pixel outside ClipRect changes
  Raw,      // writes pixels by other means (PutPixel, PutPicture, the canvas)
};

struct CallType;

struct Call {
  const CallType* type = nullptr;
  bool onSource = false;       // drawn on the source surface instead of the drawing
  std::vector<int64_t> args;   // the values, in the order printed
  std::vector<TPoint> points;  // a polygon's point list
  int64_t widest = 0;          // the largest coordinate magnitude
  bool skip = false;           // too costly to run (a huge picture copy)
};

// Reads a call's values from a source, with the extents of its scene.
class Decoder {
 public:
  Decoder(Source& source, Scene& scene, Call& call) : In(source), S(scene), C(call) {}
  // The surface the call draws on, and the other one.
  TCorvex& Target() { return C.onSource ? S.source : S.drawing; }
  TCorvex& Other() { return C.onSource ? S.drawing : S.source; }
  int32_t X(const TCorvex& s) { return Widest(In.Coord(s.Width())); }
  int32_t Y(const TCorvex& s) { return Widest(In.Row(s.Height())); }
  void Box(const TCorvex& s) {
    const int32_t x1 = X(s), y1 = Y(s);
    const int32_t x2 = Widest(In.Corner(s.Width(), x1)), y2 = Widest(In.Corner(s.Height(), y1));
    Put({x1, y1, x2, y2});
  }
  void Put(std::initializer_list<int64_t> values) { C.args.insert(C.args.end(), values); }
  int64_t Arg(size_t i) const { return C.args[i]; }
  int32_t Widest(int32_t v) {
    C.widest = std::max(C.widest, std::abs(int64_t(v)));
    return v;
  }

  Source& In;
  Scene& S;
  Call& C;
};

struct CallType {
  const char* name;
  Kind kind;
  // Clipped calls: whether the writes obey the level rule, and whether
  // every pixel changed lies inside the ChangedRect the call reports.
  bool levelRule;
  bool reportsChange;
  void (*decode)(Decoder&);
  // Applies the call; says what is wrong with its own results ("" if
  // nothing).
  std::string (*apply)(Scene&, const Call&);
  // The statement that replays it: {t} is the surface drawn on, {o} the
  // other one, {0}, {1}, ... the values, {points} the point list; the
  // alternative, if any, when the last value is not 0.
  const char* statement;
  const char* alternative = nullptr;
};

// --- Applying and printing ------------------------------------------------

inline TCorvex& Target(Scene& s, const Call& c) { return c.onSource ? s.source : s.drawing; }
inline TCorvex& Other(Scene& s, const Call& c) { return c.onSource ? s.drawing : s.source; }
inline int32_t I(const Call& c, size_t i) { return int32_t(c.args[i]); }
inline uint32_t U(const Call& c, size_t i) { return uint32_t(c.args[i]); }
inline TRect R(const Call& c, size_t i) {
  return TRect{I(c, i), I(c, i + 1), I(c, i + 2), I(c, i + 3)};
}

inline std::string Print(const Call& c) {
  std::string out;
  const bool alternative = c.type->alternative && !c.args.empty() && c.args.back() != 0;
  for (const char* p = alternative ? c.type->alternative : c.type->statement; *p; ++p) {
    if (*p != '{') {
      out += *p;
      continue;
    }
    const char* end = std::strchr(p, '}');
    const std::string key = end ? std::string(p + 1, end) : "";
    const bool number = !key.empty() && key.find_first_not_of("0123456789") == std::string::npos;
    if (!number && key != "t" && key != "o" && key != "points") {
      out += *p;  // a brace of the statement itself
      continue;
    }
    if (key == "t") {
      out += c.onSource ? "source" : "drawing";
    } else if (key == "o") {
      out += c.onSource ? "drawing" : "source";
    } else if (key == "points") {
      out += "std::vector<TPoint>{";
      for (size_t i = 0; i < c.points.size(); ++i)
        out += (i ? ", {" : "{") + std::to_string(c.points[i].X) + ", " +
               std::to_string(c.points[i].Y) + "}";
      out += "}";
    } else {
      out += std::to_string(c.args[size_t(std::stoi(key))]);
    }
    p = end;
  }
  return out;
}

// Every pixel of a surface, row by row.
inline std::vector<uint32_t> Pixels(const TBitmap& s) {
  std::vector<uint32_t> all;
  if (s.Width() > 0)
    for (int32_t y = 0; y < s.Height(); ++y)
      all.insert(all.end(), s.ScanLine(y), s.ScanLine(y) + s.Width());
  return all;
}

inline int64_t Area(int32_t w, int32_t h) { return int64_t(std::max(w, 0)) * std::max(h, 0); }

// Whether a store of w x h stays small, or is refused before it is allocated.
inline bool Affordable(int32_t w, int32_t h) {
  return w > 32767 || h > 32767 || Area(w, h) <= kPixelBudget || Area(w, h) > TBitmap::MaxPixels;
}

// A size along one side that keeps the store affordable.
inline int32_t AffordableSide(int32_t value, int32_t other) {
  if (Affordable(value, other)) return value;
  return int32_t(value % (kPixelBudget / std::max(other, 1) + 1));
}

// Cost of PutPicture: it visits every destination pixel and every source
// pixel under its footprint, wherever they lie. Copies that would take too
// long are left out; those that fail on their size before any pixel are kept.
inline bool PictureAffordable(const TCorvex& dest, const TRect& d, const TRect& s) {
  const Extended dw = ext::Abs(Extended(d.Right) - d.Left);
  const Extended dh = ext::Abs(Extended(d.Bottom) - d.Top);
  const Extended sw = ext::Abs(Extended(s.Right) - s.Left);
  const Extended sh = ext::Abs(Extended(s.Bottom) - s.Top);
  if (sw == 0 || sh == 0) return true;
  // The output size as the copy computes it: the scale factors are floats.
  const float sx = float(dw / sw), sy = float(dh / sh);
  Extended W = dw, H = dh;
  if (dest.StretchMode == 0) {
    const float scale = std::min(sx, sy);
    W = ext::Trunc(sw * scale);
    H = ext::Trunc(sh * scale);
  }
  if (W > 65535 || H > 65535 || W < 1 || H < 1) return true;
  return (W + sw + 2) * (H + sh + 2) <= 4 * kPixelBudget;
}

inline std::string Unchanged(const TBitmap& s, const std::vector<uint32_t>& before,
                             const char* what) {
  return Pixels(s) == before ? "" : what;
}

// --- The calls --------------------------------------------------------------

// A setter that takes one value from AnyInt.
#define CORVEX_INT_SETTER(Name)                                                  \
  CallType {                                                                     \
#Name, Kind::Setter, false, false, [](Decoder& d) { d.Put({d.In.AnyInt()}); }, \
        [](Scene& s, const Call& c) {                                            \
          Target(s, c).Name(I(c, 0));                                            \
          return std::string();                                                  \
        },                                                                       \
        "{t}." #Name "({0});" \
  }
// A colour setter.
#define CORVEX_COLOR_SETTER(Name)                                             \
  CallType {                                                                  \
#Name, Kind::Setter, false, false, [](Decoder& d) { d.Put({d.In.U32()}); }, \
        [](Scene& s, const Call& c) {                                           \
          Target(s, c).Name(U(c, 0));                                           \
          return std::string();                                                 \
        },                                                                      \
        "{t}." #Name "({0}u);" \
  }

// The calls on the surface, in the order the fuzzer numbers them.
inline const CallType kSurfaceCalls[] = {
    {"SetWidth", Kind::Size, false, false,
     [](Decoder& d) { d.Put({AffordableSide(d.In.Size(), d.Target().Height())}); },
     [](Scene& s, const Call& c) {
       Target(s, c).SetWidth(I(c, 0));
       return std::string();
     },
     "{t}.SetWidth({0});"},
    {"SetHeight", Kind::Size, false, false,
     [](Decoder& d) { d.Put({AffordableSide(d.In.Size(), d.Target().Width())}); },
     [](Scene& s, const Call& c) {
       Target(s, c).SetHeight(I(c, 0));
       return std::string();
     },
     "{t}.SetHeight({0});"},
    {"SetSize", Kind::Size, false, false,
     [](Decoder& d) {
       int32_t w = d.In.Size(), h = d.In.Size();
       // SetSize sets the width first, at the old height.
       w = AffordableSide(w, std::max(h, d.Target().Height()));
       h = AffordableSide(h, w);
       d.Put({w, h});
     },
     [](Scene& s, const Call& c) {
       Target(s, c).SetSize(I(c, 0), I(c, 1));
       return std::string();
     },
     "{t}.SetSize({0}, {1});"},
    CORVEX_COLOR_SETTER(SetPenColor),
    CORVEX_INT_SETTER(SetPenLevel),
    CORVEX_COLOR_SETTER(SetBrushColor),
    CORVEX_INT_SETTER(SetBrushLevel),
    CORVEX_INT_SETTER(SetPenWidth),
    CORVEX_INT_SETTER(SetPenStyle),
    CORVEX_INT_SETTER(SetFillStyle),
    {"fields", Kind::Setter, false, false,
     [](Decoder& d) {
       const uint8_t a = d.In.Byte(), f = d.In.Byte(), m = d.In.Byte();
       d.Put({a, f, m, d.In.Bool()});
     },
     [](Scene& s, const Call& c) {
       TCorvex& t = Target(s, c);
       t.ArrowFlags = uint8_t(c.args[0]);
       t.FillSize = uint8_t(c.args[1]);
       t.StretchMode = uint8_t(c.args[2]);
       t.BrushEnabled = c.args[3] != 0;
       return std::string();
     },
     "{t}.ArrowFlags = {0}, {t}.FillSize = {1}, {t}.StretchMode = {2}, {t}.BrushEnabled = {3};"},
    {"SetClipRect", Kind::Setter, false, false,
     [](Decoder& d) {
       TCorvex& t = d.Target();
       d.Put({d.X(t), d.Y(t), d.X(t), d.Y(t)});
     },
     [](Scene& s, const Call& c) {
       Target(s, c).SetClipRect(R(c, 0));
       return std::string();
     },
     "{t}.SetClipRect(Rect({0}, {1}, {2}, {3}));"},
    {"HSpan", Kind::Clipped, true, false,
     [](Decoder& d) {
       TCorvex& t = d.Target();
       const int32_t x1 = d.X(t), y = d.Y(t), x2 = d.Widest(d.In.Corner(t.Width(), x1));
       d.Put({x1, y, x2, d.In.U32()});
     },
     [](Scene& s, const Call& c) {
       Target(s, c).HSpan(I(c, 0), I(c, 1), I(c, 2), U(c, 3));
       return std::string();
     },
     "{t}.HSpan({0}, {1}, {2}, {3}u);"},
    {"VSpan", Kind::Clipped, true, false,
     [](Decoder& d) {
       TCorvex& t = d.Target();
       const int32_t x = d.X(t), y1 = d.Y(t), y2 = d.Widest(d.In.Corner(t.Height(), y1));
       d.Put({x, y1, y2, d.In.U32()});
     },
     [](Scene& s, const Call& c) {
       Target(s, c).VSpan(I(c, 0), I(c, 1), I(c, 2), U(c, 3));
       return std::string();
     },
     "{t}.VSpan({0}, {1}, {2}, {3}u);"},
    {"SetChangedRect", Kind::Setter, false, false,
     [](Decoder& d) {
       TCorvex& t = d.Target();
       const int32_t x1 = d.X(t), y1 = d.Y(t), x2 = d.X(t), y2 = d.Y(t);
       d.Put({x1, y1, x2, y2, d.In.AnyInt()});
     },
     [](Scene& s, const Call& c) {
       Target(s, c).SetChangedRect(I(c, 0), I(c, 1), I(c, 2), I(c, 3), I(c, 4));
       return std::string();
     },
     "{t}.SetChangedRect({0}, {1}, {2}, {3}, {4});"},
    {"StampPen", Kind::Clipped, true, false,
     [](Decoder& d) {
       TCorvex& t = d.Target();
       d.Put({d.X(t), d.Y(t)});
     },
     [](Scene& s, const Call& c) {
       Target(s, c).StampPen(I(c, 0), I(c, 1));
       return std::string();
     },
     "{t}.StampPen({0}, {1});"},
    {"Dot", Kind::Clipped, true, true,
     [](Decoder& d) {
       TCorvex& t = d.Target();
       d.Put({d.X(t), d.Y(t)});
     },
     [](Scene& s, const Call& c) {
       Target(s, c).Dot(I(c, 0), I(c, 1));
       return std::string();
     },
     "{t}.Dot({0}, {1});"},
    {"PenLine", Kind::Clipped, true, false, [](Decoder& d) { d.Box(d.Target()); },
     [](Scene& s, const Call& c) {
       Target(s, c).PenLine(I(c, 0), I(c, 1), I(c, 2), I(c, 3));
       return std::string();
     },
     "{t}.PenLine({0}, {1}, {2}, {3});"},
    {"Line", Kind::Clipped, true, true, [](Decoder& d) { d.Box(d.Target()); },
     [](Scene& s, const Call& c) {
       Target(s, c).Line(I(c, 0), I(c, 1), I(c, 2), I(c, 3));
       return std::string();
     },
     "{t}.Line({0}, {1}, {2}, {3});"},
    {"Polygon", Kind::Clipped, true, true,
     [](Decoder& d) {
       d.C.points = d.In.Points(d.Target().Width(), d.Target().Height());
       for (const TPoint& p : d.C.points) d.Widest(p.X), d.Widest(p.Y);
     },
     [](Scene& s, const Call& c) {
       Target(s, c).Polygon(c.points);
       return std::string();
     },
     "{t}.Polygon({points});"},
    {"FillPolygon", Kind::Clipped, true, false,
     [](Decoder& d) {
       d.C.points = d.In.Points(d.Target().Width(), d.Target().Height());
       for (const TPoint& p : d.C.points) d.Widest(p.X), d.Widest(p.Y);
     },
     [](Scene& s, const Call& c) {
       Target(s, c).FillPolygon(c.points);
       return std::string();
     },
     "{t}.FillPolygon({points});"},
    {"GetArrowSize", Kind::Setter, false, false, [](Decoder&) {},
     [](Scene& s, const Call& c) {
       float length = 0, halfWidth = 0;
       Target(s, c).GetArrowSize(length, halfWidth);
       if (std::isfinite(length) && std::isfinite(halfWidth)) return std::string();
       return "GetArrowSize gave a non-finite size with ArrowFlags " +
              std::to_string(Target(s, c).ArrowFlags);
     },
     "{ float length, halfWidth; {t}.GetArrowSize(length, halfWidth); }"},
    {"Ellipse", Kind::Clipped, true, true, [](Decoder& d) { d.Box(d.Target()); },
     [](Scene& s, const Call& c) {
       Target(s, c).Ellipse(I(c, 0), I(c, 1), I(c, 2), I(c, 3));
       return std::string();
     },
     "{t}.Ellipse({0}, {1}, {2}, {3});"},
    {"Arc", Kind::Clipped, true, true,
     [](Decoder& d) {
       TCorvex& t = d.Target();
       d.Box(t);
       const int32_t cx = int32_t((d.Arg(0) + d.Arg(2)) / 2);
       const int32_t cy = int32_t((d.Arg(1) + d.Arg(3)) / 2);
       for (int i = 0; i < 2; ++i) {
         const int32_t x = d.Widest(d.In.Aim(t.Width(), cx));
         d.Put({x, d.Widest(d.In.Aim(t.Height(), cy))});
       }
     },
     [](Scene& s, const Call& c) {
       Target(s, c).Arc(I(c, 0), I(c, 1), I(c, 2), I(c, 3), I(c, 4), I(c, 5), I(c, 6), I(c, 7));
       return std::string();
     },
     "{t}.Arc({0}, {1}, {2}, {3}, {4}, {5}, {6}, {7});"},
    {"Rectangle", Kind::Clipped, true, true,
     [](Decoder& d) {
       d.Box(d.Target());
       d.Put({d.In.AnyInt()});
     },
     [](Scene& s, const Call& c) {
       Target(s, c).Rectangle(I(c, 0), I(c, 1), I(c, 2), I(c, 3), I(c, 4));
       return std::string();
     },
     "{t}.Rectangle({0}, {1}, {2}, {3}, {4});"},
    {"FloodFill", Kind::Clipped, false, false,
     [](Decoder& d) {
       TCorvex& t = d.Target();
       d.Put({d.X(t), d.Y(t)});
     },
     [](Scene& s, const Call& c) {
       Target(s, c).FloodFill(I(c, 0), I(c, 1));
       return std::string();
     },
     "{t}.FloodFill({0}, {1});"},
    {"GetPixel", Kind::Setter, false, false,
     [](Decoder& d) {
       TCorvex& t = d.Target();
       d.Put({d.X(t), d.Y(t)});
     },
     [](Scene& s, const Call& c) {
       if (Target(s, c).GetPixel(I(c, 0), I(c, 1)) & ~kColourBits)
         return std::string("GetPixel gave a word with a top byte");
       return std::string();
     },
     "{t}.GetPixel({0}, {1});"},
    {"PutPixel", Kind::Raw, false, false,
     [](Decoder& d) {
       TCorvex& t = d.Target();
       const int32_t x = d.X(t), y = d.Y(t);
       d.Put({x, y, d.In.U32()});
     },
     [](Scene& s, const Call& c) {
       Target(s, c).PutPixel(I(c, 0), I(c, 1), U(c, 2));
       return std::string();
     },
     "{t}.PutPixel({0}, {1}, {2}u);"},
    // Into the drawing, from the source or (drawn "on the source") from the
    // drawing itself.
    {"PutPicture", Kind::Raw, false, false,
     [](Decoder& d) {
       TCorvex& from = d.C.onSource ? d.S.drawing : d.S.source;
       d.Put({d.X(d.S.drawing), d.Y(d.S.drawing), d.X(d.S.drawing), d.Y(d.S.drawing)});
       d.Put({d.X(from), d.Y(from), d.X(from), d.Y(from)});
       d.C.skip = !PictureAffordable(d.S.drawing, R(d.C, 0), R(d.C, 4));
     },
     [](Scene& s, const Call& c) {
       if (c.onSource) {
         s.drawing.PutPicture(R(c, 0), s.drawing, R(c, 4));
         return std::string();
       }
       const std::vector<uint32_t> before = Pixels(s.source);
       s.drawing.PutPicture(R(c, 0), s.source, R(c, 4));
       return Unchanged(s.source, before, "PutPicture changed its source");
     },
     "drawing.PutPicture(Rect({0}, {1}, {2}, {3}), {t}, Rect({4}, {5}, {6}, {7}));"},
};

#undef CORVEX_INT_SETTER
#undef CORVEX_COLOR_SETTER

// The calls through the toolkit canvas, as the exerciser draws on its
// surfaces (clearing, the clip frame, previews): the canvas clips to the
// bitmap, not to ClipRect.
inline const CallType kCanvasCalls[] = {
    {"fill", Kind::Raw, false, false, [](Decoder& d) { d.Put({d.In.U32() & kColourBits}); },
     [](Scene& s, const Call& c) {
       FillBitmap(Target(s, c), U(c, 0));
       return std::string();
     },
     "FillBitmap({t}, {0}u);"},
    {"canvas pen and brush", Kind::Raw, false, false,
     [](Decoder& d) {
       const uint32_t pen = d.In.U32();
       const int8_t width = int8_t(d.In.Byte());
       const uint32_t brush = d.In.U32();
       d.Put({pen, width, brush, d.In.Bool()});
     },
     [](Scene& s, const Call& c) {
       TCanvas& canvas = Target(s, c).Canvas();
       canvas.Pen.Color = U(c, 0);
       canvas.Pen.Width = I(c, 1);
       canvas.Brush.Color = U(c, 2);
       canvas.Brush.Style = c.args[3] ? TBrushStyle::bsClear : TBrushStyle::bsSolid;
       return std::string();
     },
     "{t}.Canvas().Pen.Color = {0}u, {t}.Canvas().Pen.Width = {1}, {t}.Canvas().Brush.Color = "
     "{2}u, "
     "{t}.Canvas().Brush.Style = TBrushStyle({3});"},
    {"canvas FillRect", Kind::Raw, false, false,
     [](Decoder& d) {
       TCorvex& t = d.Target();
       d.Put({d.X(t), d.Y(t), d.X(t), d.Y(t)});
     },
     [](Scene& s, const Call& c) {
       Target(s, c).Canvas().FillRect(R(c, 0));
       return std::string();
     },
     "{t}.Canvas().FillRect(Rect({0}, {1}, {2}, {3}));"},
    {"canvas Rectangle", Kind::Raw, false, false,
     [](Decoder& d) {
       TCorvex& t = d.Target();
       d.Put({d.X(t), d.Y(t), d.X(t), d.Y(t)});
     },
     [](Scene& s, const Call& c) {
       Target(s, c).Canvas().Rectangle(R(c, 0));
       return std::string();
     },
     "{t}.Canvas().Rectangle({0}, {1}, {2}, {3});"},
    {"canvas Ellipse", Kind::Raw, false, false,
     [](Decoder& d) {
       TCorvex& t = d.Target();
       d.Put({d.X(t), d.Y(t), d.X(t), d.Y(t)});
     },
     [](Scene& s, const Call& c) {
       Target(s, c).Canvas().Ellipse(I(c, 0), I(c, 1), I(c, 2), I(c, 3));
       return std::string();
     },
     "{t}.Canvas().Ellipse({0}, {1}, {2}, {3});"},
    {"canvas RoundRect", Kind::Raw, false, false,
     [](Decoder& d) {
       TCorvex& t = d.Target();
       d.Put({d.X(t), d.Y(t), d.X(t), d.Y(t), d.X(t), d.Y(t)});
     },
     [](Scene& s, const Call& c) {
       Target(s, c).Canvas().RoundRect(I(c, 0), I(c, 1), I(c, 2), I(c, 3), I(c, 4), I(c, 5));
       return std::string();
     },
     "{t}.Canvas().RoundRect({0}, {1}, {2}, {3}, {4}, {5});"},
    {"canvas MoveTo LineTo", Kind::Raw, false, false,
     [](Decoder& d) {
       TCorvex& t = d.Target();
       d.Put({d.X(t), d.Y(t), d.X(t), d.Y(t)});
     },
     [](Scene& s, const Call& c) {
       TCanvas& canvas = Target(s, c).Canvas();
       canvas.MoveTo(I(c, 0), I(c, 1));
       canvas.LineTo(I(c, 2), I(c, 3));
       return std::string();
     },
     "{t}.Canvas().MoveTo({0}, {1}), {t}.Canvas().LineTo({2}, {3});"},
    // CopyRect of the other surface's canvas, or (when the last value is not
    // 0) Draw of the other surface at the destination's corner.
    {"canvas CopyRect or Draw", Kind::Raw, false, false,
     [](Decoder& d) {
       TCorvex& t = d.Target();
       TCorvex& from = d.Other();
       d.Put({d.X(t), d.Y(t), d.X(t), d.Y(t)});
       d.Put({d.X(from), d.Y(from), d.X(from), d.Y(from), d.In.Bool()});
     },
     [](Scene& s, const Call& c) {
       TCorvex& from = Other(s, c);
       const std::vector<uint32_t> before = Pixels(from);
       if (c.args[8])
         Target(s, c).Canvas().Draw(I(c, 0), I(c, 1), from);
       else
         Target(s, c).Canvas().CopyRect(R(c, 0), from.Canvas(), R(c, 4));
       return Unchanged(from, before, "the canvas copy changed its source");
     },
     "{t}.Canvas().CopyRect(Rect({0}, {1}, {2}, {3}), {o}.Canvas(), Rect({4}, {5}, {6}, {7}));",
     "{t}.Canvas().Draw({0}, {1}, {o});"},
    {"canvas SetPixel GetPixel", Kind::Raw, false, false,
     [](Decoder& d) {
       TCorvex& t = d.Target();
       const int32_t x = d.X(t), y = d.Y(t);
       d.Put({x, y, d.In.U32()});
     },
     [](Scene& s, const Call& c) {
       TCorvex& t = Target(s, c);
       const int32_t x = I(c, 0), y = I(c, 1);
       t.Canvas().SetPixel(x, y, U(c, 2));
       // Outside the bitmap the canvas answers CLR_INVALID ($FFFFFFFF).
       const bool inside = x >= 0 && y >= 0 && x < t.Width() && y < t.Height();
       if (inside && t.Canvas().GetPixel(x, y) >> 24)
         return std::string("GetPixel read a top byte");
       return std::string();
     },
     "{t}.Canvas().SetPixel({0}, {1}, {2}u), {t}.Canvas().GetPixel({0}, {1});"},
};

// Not a call of the surface: noise of every colour and level over the
// whole store (FillNoise), for the seeded tests to start from.
inline const CallType kNoise = {"FillNoise",
                                Kind::Raw,
                                false,
                                false,
                                [](Decoder& d) { d.Put({d.In.U32()}); },
                                [](Scene& s, const Call& c) {
                                  FillNoise(Target(s, c), U(c, 0));
                                  return std::string();
                                },
                                "calls::FillNoise({t}, {0}u);"};

inline const CallType& Named(std::string_view name) {
  for (const CallType& t : kSurfaceCalls)
    if (name == t.name) return t;
  for (const CallType& t : kCanvasCalls)
    if (name == t.name) return t;
  std::abort();
}

// Decodes a call of the given type from `source`, on the drawing or on the
// source surface of `scene`.
inline Call Decode(const CallType& type, Source& source, Scene& scene, bool onSource = false) {
  Call call;
  call.type = &type;
  call.onSource = onSource;
  Decoder d(source, scene, call);
  type.decode(d);
  return call;
}

inline std::string Apply(Scene& scene, const Call& call) { return call.type->apply(scene, call); }

}  // namespace calls
