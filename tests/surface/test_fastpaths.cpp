// Seeded differential tests: every fast path of the surface against the
// straightforward reference it replaces. Each case builds the same random
// surface and settings twice from one seed, runs the same call once on each
// path, and demands pixel-identical surfaces, the same error (or none) and
// the same ChangedRect. Set CORVEX_SEED to replay a single case.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "SurfaceFixture.h"
#include "surface/CorvexInternal.h"
#include "toolkit/graphics/Exceptions.h"

namespace {

// Where a case's surface lies in the 16-bit plane.
enum class Placement {
  Small,       // a small surface; coordinates around it and far beyond it
  RightEdge,   // 32767 columns: stamps reach past x = 32767 inside the bitmap
  BottomEdge,  // 32767 rows: stamps reach past y = 32767 inside the bitmap
};

struct Outcome {
  std::vector<uint32_t> pixels;
  std::string error;
  TRect changed;
};

int Pick(std::mt19937& g, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); }

// A coordinate of one axis: mostly near the surface, sometimes at the edges
// of the 16-bit range or beyond it.
int Coordinate(std::mt19937& g, int size) {
  if (size == 32767) return Pick(g, 32680, 32800);  // a surface placed at the edge
  switch (g() % 32) {
    case 0: return Pick(g, 32740, 32800);
    case 1: return Pick(g, -32800, -32740);
    case 2: return Pick(g, -70000, 70000);
    default: return Pick(g, -size / 2 - 40, size + size / 2 + 40);
  }
}

std::unique_ptr<TCorvex> RandomSurface(std::mt19937& g, Placement where) {
  int w = Pick(g, 1, 70), h = Pick(g, 1, 50);
  if (where == Placement::RightEdge) w = 32767, h = Pick(g, 1, 6);
  if (where == Placement::BottomEdge) w = Pick(g, 1, 6), h = 32767;
  auto s = MakeSurface(w, h);
  // Random colours of every level (a cheap generator seeded from g: the
  // edge placements have 200 000 pixels).
  uint32_t state = g();
  for (int y = 0; y < h; ++y) {
    uint32_t* row = s->ScanLine(y);
    for (int x = 0; x < w; ++x) row[x] = (state = state * 1664525u + 1013904223u) >> 8;
  }
  s->SetPenWidth(g() % 3 == 0 ? 1 : Pick(g, 1, 32));
  s->SetPenColor(TColor(g()));
  s->SetPenLevel(Pick(g, 0, 3));
  s->SetBrushColor(TColor(g()));
  s->SetBrushLevel(Pick(g, 0, 3));
  s->BrushEnabled = g() % 4 != 0;
  s->ArrowFlags = g() % 3 == 0 ? uint8_t(g()) : 0;
  s->SetPenStyle(g() % 2 ? 0 : Pick(g, 0, 23));
  s->FillSize = uint8_t(g() % 2);
  s->SetFillStyle(Pick(g, 0, 17));
  if (g() % 4 != 0) {
    // Random clip, often hugging the far edges of the bitmap.
    auto side = [&](int size) { return g() % 3 == 0 ? size - Pick(g, 0, 3) : Pick(g, -3, size + 3); };
    s->SetClipRect(Rect(side(w), side(h), side(w), side(h)));
  }
  return s;
}

using Call = std::function<std::string(TCorvex&, std::mt19937&)>;

Outcome Run(uint32_t seed, Placement where, const Call& call, CorvexPath path, std::string& what) {
  std::mt19937 g(seed);
  auto s = RandomSurface(g, where);
  PathScope scope(path);
  Outcome out;
  try {
    what = call(*s, g);
  } catch (const Exception& e) {
    out.error = typeid(e).name();
  }
  for (int y = 0; y < s->Height(); ++y)
    out.pixels.insert(out.pixels.end(), s->ScanLine(y), s->ScanLine(y) + s->Width());
  out.changed = s->ChangedRect();
  return out;
}

// Runs `cases` seeded cases of `call` on both paths and compares.
void ExpectSamePaths(const char* name, Placement where, int cases, const Call& call) {
  const char* fixed = std::getenv("CORVEX_SEED");
  const uint32_t first = fixed ? uint32_t(std::strtoul(fixed, nullptr, 10)) : 1;
  const uint32_t count = fixed ? 1 : uint32_t(cases);
  for (uint32_t seed = first; seed < first + count; ++seed) {
    std::string what;
    const Outcome fast = Run(seed, where, call, CorvexPath::Fast, what);
    const Outcome reference = Run(seed, where, call, CorvexPath::Reference, what);
    const std::string at = std::string(name) + " seed " + std::to_string(seed) + ": " + what;
    ASSERT_EQ(fast.error, reference.error) << at;
    ASSERT_EQ(fast.changed, reference.changed) << at;
    ASSERT_EQ(fast.pixels.size(), reference.pixels.size()) << at;
    const auto diff = std::mismatch(fast.pixels.begin(), fast.pixels.end(), reference.pixels.begin());
    ASSERT_TRUE(diff.first == fast.pixels.end())
        << at << ": pixel " << (diff.first - fast.pixels.begin()) << " is " << std::hex << *diff.first
        << ", the reference gives " << *diff.second;
  }
}

std::string Args(const char* name, std::initializer_list<int> v) {
  std::string s = std::string(name) + "(";
  for (int x : v) s += std::to_string(x) + ",";
  s.back() = ')';
  return s;
}

// A point near the surface (or the edge it is placed at), sometimes far off.
TPoint Near(TCorvex& s, std::mt19937& g) { return {Coordinate(g, s.Width()), Coordinate(g, s.Height())}; }

// Lines of every kind: long and short, steep and shallow, dashed, with heads,
// across the clip, the bitmap and the 16-bit range.
std::string RandomLine(TCorvex& s, std::mt19937& g) {
  const TPoint a = Near(s, g);
  TPoint b = Near(s, g);
  if (g() % 3 == 0) b = {a.X + Pick(g, -3, 3), a.Y + Pick(g, -3, 3)};  // short and stubby
  s.Line(a.X, a.Y, b.X, b.Y);
  return Args("Line", {a.X, a.Y, b.X, b.Y, s.PenWidth(), s.StyleMask(), s.ArrowFlags});
}

std::string RandomPenLine(TCorvex& s, std::mt19937& g) {
  const TPoint a = Near(s, g), b = Near(s, g);
  s.PenLine(a.X, a.Y, b.X, b.Y);
  return Args("PenLine", {a.X, a.Y, b.X, b.Y, s.PenWidth()});
}

std::string RandomSpans(TCorvex& s, std::mt19937& g) {
  std::string what = "HSpan";
  for (int k = 0; k < 8; ++k) {
    const int x1 = Coordinate(g, s.Width()), y = Pick(g, -2, s.Height() + 1);
    const int x2 = g() % 2 ? x1 + Pick(g, -9, 9) : Coordinate(g, s.Width());  // short ones too
    const uint32_t color = g() & 0x00FFFFFF;  // every level
    what += Args("", {x1, y, x2, int(color)});
    s.HSpan(x1, y, x2, color);
  }
  return what;
}

// A simple polygon (star-shaped around a centre) or a random point list.
std::string RandomPolygon(TCorvex& s, std::mt19937& g) {
  const int count = Pick(g, 3, 40);
  std::vector<TPoint> points;
  if (g() % 4 == 0) {
    for (int i = 0; i < count; ++i) points.push_back(Near(s, g));
  } else {
    const TPoint c = {Pick(g, -20, s.Width() + 20), Pick(g, -20, s.Height() + 20)};
    std::vector<double> angles;
    for (int i = 0; i < count; ++i) angles.push_back(std::uniform_real_distribution<double>(0, 2 * std::numbers::pi)(g));
    std::sort(angles.begin(), angles.end());
    for (double a : angles) {
      const double r = std::uniform_real_distribution<double>(1, 1.5 * std::max(s.Width(), 8))(g);
      points.push_back({c.X + int(std::lround(r * std::cos(a))), c.Y + int(std::lround(r * std::sin(a)))});
    }
  }
  if (g() % 8 == 0)  // far beyond 16 bits, now and then beyond 2^20
    for (TPoint& p : points) p = {p.X * 40, p.Y * 40};
  s.Polygon(points);
  std::string what = "Polygon[" + std::to_string(points.size()) + "]";
  for (const TPoint& p : points) what += Args("", {p.X, p.Y});
  return what;
}

// Ellipses and arcs on boxes around the surface, now and then at the radius
// limit of 1000 or beyond it.
std::string RandomEllipse(TCorvex& s, std::mt19937& g) {
  auto corner = [&](int size) {
    if (size == 32767) return Coordinate(g, size);  // at the edge of the 16-bit range
    return g() % 8 == 0 ? Pick(g, -1100, 1100) : Pick(g, -20, size + 20);
  };
  const int x1 = corner(s.Width()), y1 = corner(s.Height()), x2 = corner(s.Width()), y2 = corner(s.Height());
  if (g() % 3 == 0) {
    s.Ellipse(x1, y1, x2, y2);
    return Args("Ellipse", {x1, y1, x2, y2, s.PenWidth(), s.StyleMask(), s.BrushEnabled});
  }
  const TPoint a = Near(s, g), b = g() % 4 == 0 ? a : Near(s, g);
  s.Arc(x1, y1, x2, y2, a.X, a.Y, b.X, b.Y);
  return Args("Arc", {x1, y1, x2, y2, a.X, a.Y, b.X, b.Y, s.PenWidth(), s.StyleMask(), s.ArrowFlags});
}

// A flood fill on walls of every density, with lines of walls now and then,
// seeded inside and outside the clip and on its ring.
std::string RandomFloodFill(TCorvex& s, std::mt19937& g) {
  const int density = std::array<int, 5>{0, 2, 10, 40, 25}[g() % 5];  // per cent of walls
  if (density != 25) {  // 25: the random levels of the surface as they are
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x) {
        uint32_t& p = s.ScanLine(y)[x];
        p = int(g() % 100) < density ? p & ~3u : p | uint32_t(1 + g() % 3);
      }
  }
  for (int k = int(g() % 6); k > 0; --k) {  // wall lines
    const int x = Pick(g, 0, s.Width() - 1), y = Pick(g, 0, s.Height() - 1);
    if (g() % 2)
      for (int i = 0; i < s.Width(); ++i) s.ScanLine(y)[i] &= ~3u;
    else
      for (int i = 0; i < s.Height(); ++i) s.ScanLine(i)[x] &= ~3u;
  }
  if (g() % 4 == 0)  // words with a top byte, written by other means
    for (int k = int(g() % 8); k >= 0; --k)
      s.ScanLine(Pick(g, 0, s.Height() - 1))[Pick(g, 0, s.Width() - 1)] |= g() & 0xFF000000u;
  const int x = Pick(g, -2, s.Width() + 1), y = Pick(g, -2, s.Height() + 1);
  s.FloodFill(x, y);
  return Args("FloodFill", {x, y, density, s.FillStyle(), s.FillSize});
}

// A picture copy from a random source (top bytes not always zero) between
// random rectangles, often at exact ratios: the same size, halving, or a
// reduction by another power of two.
std::string RandomPicture(TCorvex& s, std::mt19937& g) {
  TCorvex source;
  source.SetWidth(Pick(g, 1, 90));
  source.SetHeight(Pick(g, 1, 70));
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x) source.ScanLine(y)[x] = g() % 4 ? g() & 0x00FFFFFF : g();
  s.StretchMode = uint8_t(g() % 3);
  const int sl = Pick(g, -8, source.Width()), st = Pick(g, -8, source.Height());
  int sw = Pick(g, 0, source.Width() + 8), sh = Pick(g, 0, source.Height() + 8);
  int dw, dh;
  switch (g() % 4) {
    case 0: {  // a reduction by 2^m, or the same size
      const int m = Pick(g, 0, 3);
      sw = std::max(sw >> m << m, 1 << m);
      sh = std::max(sh >> m << m, 1 << m);
      dw = sw >> m;
      dh = sh >> m;
      break;
    }
    case 1:
      dw = Pick(g, 0, 3 * sw + 2);
      dh = Pick(g, 0, 3 * sh + 2);
      break;
    default:
      dw = Pick(g, 0, s.Width() + 10);
      dh = Pick(g, 0, s.Height() + 10);
  }
  const int dl = Pick(g, -10, s.Width()), dt = Pick(g, -10, s.Height());
  // Now and then a rectangle given the other way round.
  const TRect dest = g() % 5 ? Rect(dl, dt, dl + dw, dt + dh) : Rect(dl + dw, dt + dh, dl, dt);
  const TRect src = g() % 5 ? Rect(sl, st, sl + sw, st + sh) : Rect(sl + sw, st, sl, st + sh);
  const std::string what = Args("PutPicture", {dest.Left, dest.Top, dest.Right, dest.Bottom, src.Left, src.Top,
                                               src.Right, src.Bottom, source.Width(), source.Height(), s.StretchMode});
  s.PutPicture(dest, source, src);
  return what;
}

}  // namespace

TEST(FastPaths, SpansUnderTheLevelRuleMatchTheReference) {
  ExpectSamePaths("HSpan", Placement::Small, 2000, RandomSpans);
}

TEST(FastPaths, LinesWriteTheUnionOfTheirStamps) {
  ExpectSamePaths("Line", Placement::Small, 1000, RandomLine);
}

TEST(FastPaths, LinesRaiseAtTheSameStampAtTheEdgesOfThe16BitRange) {
  ExpectSamePaths("Line right edge", Placement::RightEdge, 80, RandomLine);
  ExpectSamePaths("Line bottom edge", Placement::BottomEdge, 80, RandomLine);
}

TEST(FastPaths, PenLinesWriteTheUnionOfTheirStamps) {
  ExpectSamePaths("PenLine", Placement::Small, 800, RandomPenLine);
  ExpectSamePaths("PenLine right edge", Placement::RightEdge, 50, RandomPenLine);
  ExpectSamePaths("PenLine bottom edge", Placement::BottomEdge, 50, RandomPenLine);
}

TEST(FastPaths, PolygonsMatchTheReference) {
  ExpectSamePaths("Polygon", Placement::Small, 1000, RandomPolygon);
}

TEST(FastPaths, EllipsesAndArcsMatchTheReference) {
  ExpectSamePaths("Ellipse", Placement::Small, 1500, RandomEllipse);
  ExpectSamePaths("Ellipse right edge", Placement::RightEdge, 80, RandomEllipse);
  ExpectSamePaths("Ellipse bottom edge", Placement::BottomEdge, 80, RandomEllipse);
}

TEST(FastPaths, FloodFillsReachAndPaintTheSamePixels) {
  ExpectSamePaths("FloodFill", Placement::Small, 3000, RandomFloodFill);
}

TEST(FastPaths, PictureCopiesMatchTheReference) {
  ExpectSamePaths("PutPicture", Placement::Small, 2500, RandomPicture);
}

// The crossing tests of the polygon fill compare float(n / d) with 0 and 1
// on the integers; the ties and their neighbours decide, so the cases crowd
// around n / d = 1 +- 2^-24 and 1 - 2^-25 and around 0.
TEST(FastPaths, QuotientComparisonsMatchTheRoundedQuotient) {
  std::mt19937_64 g(7);
  for (int i = 0; i < 200000; ++i) {
    const int shift = int(g() % 40);
    int64_t d = int64_t(g() >> (24 + shift)) + 1;
    if (g() % 3 == 0) d = int64_t(g() % 5000 + 1) << 25;  // the ties themselves are exact
    if (g() % 2) d = -d;
    int64_t n;
    switch (g() % 4) {
      case 0: n = d + d / (int64_t(1) << 24) + int64_t(g() % 5) - 2; break;   // near 1 + 2^-24
      case 1: n = d - d / (int64_t(1) << 25) + int64_t(g() % 5) - 2; break;   // near 1 - 2^-25
      case 2: n = int64_t(g() % 7) - 3; break;                                 // near 0
      default: n = int64_t(g() >> (24 + shift)) * (g() % 2 ? 1 : -1);
    }
    const float t = float((long double)n / d);
    ASSERT_EQ(QuotientAtLeastZero(n, d), t >= 0) << n << " / " << d;
    ASSERT_EQ(QuotientAtMostOne(n, d), t <= 1) << n << " / " << d;
    ASSERT_EQ(QuotientAtLeastOne(n, d), t >= 1) << n << " / " << d;
  }
}
