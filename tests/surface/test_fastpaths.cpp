// Seeded differential tests: every fast path of the surface against the
// straightforward reference it replaces. Each case builds the same random
// surface and settings twice from one seed, runs the same call once on each
// path, and demands pixel-identical surfaces, the same error (or none) and
// the same ChangedRect. The fast path runs on one thread and again shared
// among 2 and 7 workers that split every call, however small, so that
// each band boundary is met. Set CORVEX_SEED to replay a single case.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <numbers>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "SurfaceFixture.h"
#include "support/Checksums.h"
#include "support/SurfaceCalls.h"
#include "surface/Branches.h"
#include "surface/CorvexInternal.h"
#include "surface/Workers.h"
#include "surface/fast/cpu.h"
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

int Pick(std::mt19937& g, int lo, int hi) { return calls::UniformInt(g, lo, hi); }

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
  calls::FillNoise(*s, g());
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
    auto side = [&](int size) {
      return g() % 3 == 0 ? size - Pick(g, 0, 3) : Pick(g, -3, size + 3);
    };
    // Drawn from the last side to the first (the checksums were made so),
    // in statements of their own: the order in which a call's arguments
    // are evaluated differs between compilers.
    const int bottom = side(h), right = side(w), top = side(h), left = side(w);
    s->SetClipRect(Rect(left, top, right, bottom));
  }
  return s;
}

// Makes a call on the surface and adds its statement to `what`.
using Call = std::function<void(TCorvex&, std::mt19937&, std::string& what)>;

Outcome Run(uint32_t seed, Placement where, const Call& call, CorvexPath path, std::string& what,
            TWorkers* workers = nullptr) {
  std::mt19937 g(seed);
  auto s = RandomSurface(g, where);
  s->SetWorkers(workers);
  PathScope scope(path);
  Outcome out;
  try {
    call(*s, g, what);
  } catch (const Exception& e) {
    out.error = typeid(e).name();
  }
  for (int y = 0; y < s->Height() && s->Width() > 0; ++y)
    out.pixels.insert(out.pixels.end(), s->ScanLine(y), s->ScanLine(y) + s->Width());
  out.changed = s->ChangedRect();
  return out;
}

// Folds an outcome into a running 64-bit FNV-1a checksum.
void Fold(uint64_t& sum, const Outcome& o) {
  auto add = [&sum](uint64_t v) {
    for (int k = 0; k < 8; ++k, v >>= 8) sum = (sum ^ (v & 0xFF)) * 0x100000001B3ull;
  };
  for (uint32_t p : o.pixels) add(p);
  for (char c : o.error) add(uint8_t(c));
  add(uint32_t(o.changed.Left));
  add(uint32_t(o.changed.Top));
  add(uint32_t(o.changed.Right));
  add(uint32_t(o.changed.Bottom));
}

// The runs of every fast branch so far.
using BranchRunsNow = std::array<uint64_t, size_t(Branch::Count)>;
BranchRunsNow AllBranchRuns() {
  BranchRunsNow runs{};
  for (size_t b = 0; b < runs.size(); ++b) runs[b] = BranchRuns(Branch(b));
  return runs;
}

// Demands that each of the branches `reach` ran since `before`: a fast
// kernel that stops running leaves every pixel right. A branch that needs
// more than this run's processor level is named as not tested here.
// CORVEX_BRANCHES=1 lists every branch that ran.
void ExpectBranchesRan(const char* name, const BranchRunsNow& before,
                       std::initializer_list<Branch> reach) {
  if (!BranchesCounted()) {
    std::cout << name << ": this build counts no branches\n";
    return;
  }
  const BranchRunsNow after = AllBranchRuns();
  if (std::getenv("CORVEX_BRANCHES"))
    for (size_t b = 0; b < after.size(); ++b)
      if (after[b] != before[b])
        std::cout << name << ": " << BranchName(Branch(b)) << " ran " << after[b] - before[b]
                  << " times\n";
  const CpuLevel level = ActiveKernels().level;
  for (Branch b : reach) {
    if (BranchLevel(b) > level) {
      std::cout << name << ": " << BranchName(b) << " needs " << CpuLevelName(BranchLevel(b))
                << ", not tested at " << CpuLevelName(level) << "\n";
      continue;
    }
    EXPECT_GT(after[size_t(b)], before[size_t(b)])
        << name << ": the fast branch " << BranchName(b) << " never ran";
  }
}

// Runs `cases` seeded cases of `call` on both paths and compares. The
// reference outcomes of all cases fold into a checksum, held against
// `expected`, so that a change to a reference path fails too; a single
// case replayed with CORVEX_SEED skips it, and the demand that each of the
// fast branches `reach` ran.
void ExpectSamePaths(const char* name, Placement where, int cases, const Call& call,
                     uint64_t expected, std::initializer_list<Branch> reach = {}) {
  const BranchRunsNow before = AllBranchRuns();
  const char* fixed = std::getenv("CORVEX_SEED");
  const uint32_t first = fixed ? uint32_t(std::strtoul(fixed, nullptr, 10)) : 1;
  const uint32_t count = fixed ? 1 : uint32_t(cases);
  static TWorkers two(2, 1), seven(7, 1);
  uint64_t sum = 0xCBF29CE484222325ull;
  for (uint32_t seed = first; seed < first + count; ++seed) {
    std::string what, again;
    const Outcome reference = Run(seed, where, call, CorvexPath::Reference, what);
    for (TWorkers* workers : {static_cast<TWorkers*>(nullptr), &two, &seven}) {
      const Outcome fast = Run(seed, where, call, CorvexPath::Fast, again, workers);
      const std::string at = std::string(name) + " seed " + std::to_string(seed) + " on " +
                             std::to_string(workers ? workers->Count() : 1) + " workers: " + what;
      ASSERT_EQ(fast.error, reference.error) << at;
      ASSERT_EQ(fast.changed, reference.changed) << at;
      ASSERT_EQ(fast.pixels.size(), reference.pixels.size()) << at;
      const auto diff =
          std::mismatch(fast.pixels.begin(), fast.pixels.end(), reference.pixels.begin());
      ASSERT_TRUE(diff.first == fast.pixels.end())
          << at << ": pixel " << (diff.first - fast.pixels.begin()) << " is " << std::hex
          << *diff.first << ", the reference gives " << *diff.second;
    }
    Fold(sum, reference);
  }
  if (!fixed) {
    corvex::ReportChecksum(name, sum);
    EXPECT_EQ(sum, expected) << name << ": the reference's outcomes changed, checksum 0x"
                             << std::hex << sum;
    ExpectBranchesRan(name, before, reach);
  }
}

// The calls of the surface vocabulary with values for the fast paths:
// points near the surface (or the edge it is placed at), sometimes far off;
// lines often short and stubby; polygons simple (star-shaped around a
// centre) or random point lists, now and then far beyond 16 bits.
class Values : public calls::SeedSource {
 public:
  using SeedSource::SeedSource;
  int32_t Coord(int32_t extent) override { return Coordinate(G, extent); }
  int32_t Corner(int32_t extent, int32_t other) override {
    return G() % 3 == 0 ? other + Pick(-3, 3) : Coord(extent);
  }
  std::vector<TPoint> Points(int32_t width, int32_t height) override {
    const int count = Pick(3, 40);
    std::vector<TPoint> points;
    if (G() % 4 == 0) {
      for (int i = 0; i < count; ++i) points.push_back({Coord(width), Coord(height)});
    } else {
      const TPoint c = {Pick(-20, width + 20), Pick(-20, height + 20)};
      points = Star(count, c, int(1.5 * std::max(width, 8)), false);
    }
    if (G() % 8 == 0)  // far beyond 16 bits, now and then beyond 2^20
      for (TPoint& p : points) p = {p.X * 40, p.Y * 40};
    if (G() % 8 == 0) {  // one vertex at 2^28 or beyond: the checked crossing tests
      TPoint& p = points[G() % points.size()];
      const int far = Pick(1 << 28, 1 << 30) * (G() % 2 ? 1 : -1);
      p = G() % 2 ? TPoint{far, p.Y} : TPoint{p.X, far};
    }
    return points;
  }
};

// Ellipse and arc boxes around the surface, now and then at the radius
// limit of 1000 or beyond it, and now and then square (a circle: roots that
// are whole numbers take the exact fallback); arcs aimed anywhere near.
class EllipseValues : public Values {
 public:
  using Values::Values;
  int32_t Coord(int32_t extent) override {
    if (extent == 32767) return Coordinate(G, extent);  // at the edge of the 16-bit range
    return G() % 8 == 0 ? Pick(-1100, 1100) : Pick(-20, extent + 20);
  }
  // The second corner in x, then in y: a square box repeats the x side.
  int32_t Corner(int32_t extent, int32_t other) override {
    if (FSquare) {
      FSquare = false;
      return other + FSide;
    }
    const int32_t v = Coord(extent);
    FSquare = G() % 4 == 0;
    FSide = v - other;
    return v;
  }
  int32_t Aim(int32_t extent, int32_t) override { return Coordinate(G, extent); }

 private:
  bool FSquare = false;
  int32_t FSide = 0;
};

// Decodes a call of the named type from `in`, adds its statement to `what`
// and makes it on `s`.
void Draw(const char* name, calls::Source& in, TCorvex& s, std::string& what) {
  TCorvex none;
  calls::Scene scene{s, none};
  const calls::Call call = calls::Decode(calls::Named(name), in, scene);
  what += (what.empty() || what.back() == ' ' ? "" : " ") + calls::Print(call);
  const std::string wrong = calls::Apply(scene, call);
  if (!wrong.empty()) ADD_FAILURE() << what << ": " << wrong;
}

// Lines of every kind: long and short, steep and shallow, dashed, with heads,
// across the clip, the bitmap and the 16-bit range.
void RandomLine(TCorvex& s, std::mt19937& g, std::string& what) {
  Values in(g);
  Draw("Line", in, s, what);
}

// Pen lines, now and then from -1, which the first stamp rounds onto 0.
void RandomPenLine(TCorvex& s, std::mt19937& g, std::string& what) {
  struct PenLineValues : Values {
    using Values::Values;
    int32_t Coord(int32_t extent) override { return G() % 16 == 0 ? -1 : Values::Coord(extent); }
  } in(g);
  Draw("PenLine", in, s, what);
}

// Solid one-pixel lines, which have a loop of their own: inside the
// surface and across it, and long ones from near the ends of the 16-bit
// range, where the accumulators' rounding reaches its largest.
void RandomPixelLine(TCorvex& s, std::mt19937& g, std::string& what) {
  struct PixelLineValues : Values {
    using Values::Values;
    int32_t Coord(int32_t extent) override {
      switch (G() % 8) {
        case 0: return Pick(31900, 32800) * (G() % 2 ? 1 : -1);
        case 1: return Pick(-32768, 32767);
        default: return Pick(-2, extent + 1);
      }
    }
    // Now and then the far end mirrored through the surface, so that a long
    // line crosses it.
    int32_t Corner(int32_t extent, int32_t other) override {
      return G() % 4 == 0 ? 2 * Pick(0, extent) - other + Pick(-2, 2) : Coord(extent);
    }
  } in(g);
  s.SetPenWidth(1);
  s.SetPenStyle(0);
  Draw(g() % 2 ? "Line" : "PenLine", in, s, what);
}

// Spans on the rows of the surface and just beside them, short ones too.
void RandomSpans(TCorvex& s, std::mt19937& g, std::string& what) {
  struct SpanValues : Values {
    using Values::Values;
    int32_t Row(int32_t extent) override { return Pick(-2, extent + 1); }
    int32_t Corner(int32_t extent, int32_t other) override {
      return G() % 2 ? other + Pick(-9, 9) : Coord(extent);
    }
  } in(g);
  for (int k = 0; k < 8; ++k) Draw("HSpan", in, s, what);
}

void RandomPolygon(TCorvex& s, std::mt19937& g, std::string& what) {
  Values in(g);
  Draw("Polygon", in, s, what);
}

// Rounded rectangles: the fill's rows and columns, the pen's bands and
// corner stamps, across the clip and the edges of the 16-bit range.
void RandomRectangle(TCorvex& s, std::mt19937& g, std::string& what) {
  Values in(g);
  Draw("Rectangle", in, s, what);
}

void RandomEllipse(TCorvex& s, std::mt19937& g, std::string& what) {
  EllipseValues in(g);
  Draw(g() % 3 == 0 ? "Ellipse" : "Arc", in, s, what);
}

// One-pixel outlines whose box lies inside the clip, which the fast walk
// writes without a check: ellipses, and arcs from and to anywhere around
// them, now and then dashed or with heads.
void RandomInsideEllipse(TCorvex& s, std::mt19937& g, std::string& what) {
  s.SetPenWidth(1);
  const TRect c = s.ClipRect();
  // Each value in a statement of its own (see RandomSurface).
  const int x1 = Pick(g, c.Left, c.Right - 1);
  const int y1 = Pick(g, c.Top, c.Bottom - 1);
  const int x2 = Pick(g, c.Left, c.Right - 1);
  const int y2 = Pick(g, c.Top, c.Bottom - 1);
  auto box = std::to_string(x1) + ", " + std::to_string(y1) + ", " + std::to_string(x2) + ", " +
             std::to_string(y2);
  if (g() % 3 == 0) {
    what = "Ellipse(" + box + ")";
    s.Ellipse(x1, y1, x2, y2);
    return;
  }
  const int x3 = Pick(g, c.Left - 5, c.Right + 5);
  const int y3 = Pick(g, c.Top - 5, c.Bottom + 5);
  const int x4 = Pick(g, c.Left - 5, c.Right + 5);
  const int y4 = Pick(g, c.Top - 5, c.Bottom + 5);
  what = "Arc(" + box + ", " + std::to_string(x3) + ", " + std::to_string(y3) + ", " +
         std::to_string(x4) + ", " + std::to_string(y4) + ")";
  s.Arc(x1, y1, x2, y2, x3, y3, x4, y4);
}

// A flood fill on walls of every density, with lines of walls now and then,
// seeded inside and outside the clip and on its ring.
void RandomFloodFill(TCorvex& s, std::mt19937& g, std::string& what) {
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
  // Seeded inside and outside the clip and on its ring.
  struct Seeds : calls::SeedSource {
    using SeedSource::SeedSource;
    int32_t Coord(int32_t extent) override { return Pick(-2, extent + 1); }
  } in(g);
  what = "walls " + std::to_string(density) + "%: ";
  Draw("FloodFill", in, s, what);
}

// Copies src of source into dest of s through the call vocabulary.
void CopyPicture(TCorvex& s, TCorvex& source, const TRect& dest, const TRect& src,
                 std::string& what) {
  calls::Scene scene{s, source};
  calls::Call call;
  call.type = &calls::Named("PutPicture");
  call.args = {dest.Left, dest.Top, dest.Right, dest.Bottom,
               src.Left,  src.Top,  src.Right,  src.Bottom};
  what = "source " + std::to_string(source.Width()) + " x " + std::to_string(source.Height()) +
         ", StretchMode " + std::to_string(s.StretchMode) + ": " + calls::Print(call);
  const std::string wrong = calls::Apply(scene, call);
  if (!wrong.empty()) ADD_FAILURE() << what << ": " << wrong;
}

// A picture copy from a random source (top bytes not always zero) between
// random rectangles, often at exact ratios: the same size, halving, or a
// reduction by another power of two.
void RandomPicture(TCorvex& s, std::mt19937& g, std::string& what) {
  TCorvex source;
  source.SetWidth(g() % 32 ? Pick(g, 1, 90) : 0);  // now and then a source without columns
  source.SetHeight(Pick(g, 1, 70));
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x)
      source.ScanLine(y)[x] = g() % 4 ? g() & 0x00FFFFFF : g();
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
    default: dw = Pick(g, 0, s.Width() + 10); dh = Pick(g, 0, s.Height() + 10);
  }
  const int dl = Pick(g, -10, s.Width()), dt = Pick(g, -10, s.Height());
  // Now and then a rectangle given the other way round.
  const TRect dest = g() % 5 ? Rect(dl, dt, dl + dw, dt + dh) : Rect(dl + dw, dt + dh, dl, dt);
  const TRect src = g() % 5 ? Rect(sl, st, sl + sw, st + sh) : Rect(sl + sw, st, sl, st + sh);
  if (g() % 32 == 0) s.SetWidth(0);  // a destination without columns
  CopyPicture(s, source, dest, src, what);
}

// Pictures wider than a tile of the fast path's column scratch, enlarged
// and reduced.
void RandomWidePicture(TCorvex& s, std::mt19937& g, std::string& what) {
  TCorvex source;
  source.SetWidth(Pick(g, 300, 9000));
  source.SetHeight(Pick(g, 1, 3));
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x) source.ScanLine(y)[x] = g() & 0x00FFFFFF;
  s.SetWidth(Pick(g, 300, 2100));
  s.StretchMode = 1;
  CopyPicture(s, source, Rect(0, 0, s.Width(), Pick(g, 1, s.Height())),
              Rect(0, 0, source.Width(), source.Height()), what);
}

// Enlargements by integer and other factors in both modes, from source
// rectangles partly outside the source and into destinations partly
// outside the surface; factors just above 1 leave weights near 0, and wide
// pictures span more than one tile of the enlargement's columns.
void RandomEnlargement(TCorvex& s, std::mt19937& g, std::string& what) {
  const bool wide = g() % 8 == 0;
  TCorvex source;
  source.SetWidth(wide ? Pick(g, 100, 1400) : Pick(g, 1, 40));
  source.SetHeight(Pick(g, 1, wide ? 3 : 30));
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x)
      source.ScanLine(y)[x] = g() % 4 ? g() & 0x00FFFFFF : g();
  if (wide) s.SetWidth(Pick(g, 1000, 2100));
  s.StretchMode = uint8_t(g() % 2);
  const int sw = Pick(g, 1, source.Width() + 4), sh = Pick(g, 1, source.Height() + 4);
  const int sl = Pick(g, -6, source.Width() + 2), st = Pick(g, -6, source.Height() + 2);
  int dw, dh;
  switch (g() % 3) {
    case 0: {  // an integer factor
      const int k = Pick(g, 1, 5);
      dw = sw * k;
      dh = sh * k;
      break;
    }
    case 1:  // just above 1
      dw = sw + Pick(g, 0, 2);
      dh = sh + Pick(g, 0, 2);
      break;
    default: dw = Pick(g, sw, 4 * sw + 3); dh = Pick(g, sh, 4 * sh + 3);
  }
  const int dl = Pick(g, -20, s.Width()), dt = Pick(g, -20, s.Height());
  CopyPicture(s, source, Rect(dl, dt, dl + dw, dt + dh), Rect(sl, st, sl + sw, st + sh), what);
}

// Reductions by factors in (1, 7), integer ones among them, in both modes:
// mostly from sources that hold the whole picture (the reduction kernel),
// now and then from rectangles partly outside the source; destinations
// partly outside the surface, and wide pictures over more than one tile of
// the reduction's columns.
void RandomReduction(TCorvex& s, std::mt19937& g, std::string& what) {
  const bool wide = g() % 10 == 0;
  TCorvex source;
  source.SetWidth(wide ? Pick(g, 2200, 7000) : Pick(g, 2, 120));
  source.SetHeight(wide ? Pick(g, 12, 16) : Pick(g, 2, 90));
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x)
      source.ScanLine(y)[x] = g() % 4 ? g() & 0x00FFFFFF : g();
  if (wide) s.SetWidth(Pick(g, 2000, 2600));
  s.StretchMode = uint8_t(g() % 2);
  const bool outside = g() % 6 == 0;
  const int sl = outside ? Pick(g, -6, 4) : Pick(g, 0, source.Width() / 4);
  const int st = outside ? Pick(g, -6, 4) : Pick(g, 0, source.Height() / 4);
  const int sw = Pick(g, 2, source.Width() - sl + (outside ? 6 : 0));
  const int sh = Pick(g, 2, source.Height() - st + (outside ? 6 : 0));
  // One factor for both sides, tenths or an integer k.
  const int tenths = g() % 3 ? Pick(g, 11, 70) : 10 * Pick(g, 2, 6);
  const int dw = std::max(1, sw * 10 / tenths), dh = std::max(1, sh * 10 / tenths);
  const int dl = Pick(g, -20, wide ? 20 : s.Width()), dt = Pick(g, -20, s.Height());
  CopyPicture(s, source, Rect(dl, dt, dl + dw, dt + dh), Rect(sl, st, sl + sw, st + sh), what);
}

}  // namespace

using B = Branch;

TEST(FastPaths, SpansUnderTheLevelRuleMatchTheReference) {
  ExpectSamePaths("HSpan", Placement::Small, 2000, RandomSpans, 0x1e92ffb29ce26d49ull,
                  {B::SpanFill, B::SpanBlend, B::SpanFillAVX2, B::SpanBlendAVX2});
}

TEST(FastPaths, LinesWriteTheUnionOfTheirStamps) {
  ExpectSamePaths(
      "Line", Placement::Small, 1000, RandomLine, 0xad0b842537fe0512ull,
      {B::UnionRun, B::UnionStampPixel, B::UnionStampWide, B::UnionToPrimitive, B::PixelLineClipped,
       B::PixelLineClippedLevel0, B::PixelLineRefused, B::SpanFill, B::SpanBlend});
}

TEST(FastPaths, LinesRaiseAtTheSameStampAtTheEdgesOfThe16BitRange) {
  ExpectSamePaths("Line right edge", Placement::RightEdge, 80, RandomLine, 0x1612a1c855882f88ull,
                  {B::UnionStampPixel, B::UnionStampWide, B::UnionToPrimitive});
  ExpectSamePaths("Line bottom edge", Placement::BottomEdge, 80, RandomLine, 0xaf22ac870d1cd2ccull,
                  {B::UnionStampPixel, B::UnionStampWide, B::UnionToPrimitive});
}

TEST(FastPaths, PenLinesWriteTheUnionOfTheirStamps) {
  ExpectSamePaths("PenLine", Placement::Small, 800, RandomPenLine, 0x9ed8829adf83eebdull,
                  {B::UnionStampPixel, B::UnionStampWide, B::UnionToPrimitive, B::PixelLineClipped,
                   B::PixelLineRefused});
  ExpectSamePaths("PenLine right edge", Placement::RightEdge, 50, RandomPenLine,
                  0x2fe7473a7c5c53f4ull, {B::UnionToPrimitive, B::PixelLineRefused});
  ExpectSamePaths("PenLine bottom edge", Placement::BottomEdge, 50, RandomPenLine,
                  0x359a5be174e34805ull, {B::UnionToPrimitive, B::PixelLineRefused});
}

TEST(FastPaths, OnePixelLinesMatchTheReferenceUpToThe16BitRange) {
  ExpectSamePaths("One-pixel line", Placement::Small, 3000, RandomPixelLine, 0x9b7395eac4933082ull,
                  {B::PixelLineInside, B::PixelLineInsideLevel0, B::PixelLineClipped,
                   B::PixelLineClippedLevel0, B::PixelLineRefused, B::UnionStampPixel});
  // Surfaces 32767 pixels long: lines inside them reach the largest rounding.
  ExpectSamePaths("One-pixel line right edge", Placement::RightEdge, 150, RandomPixelLine,
                  0xb5b0641798176ae1ull, {B::PixelLineClipped, B::PixelLineRefused});
  ExpectSamePaths("One-pixel line bottom edge", Placement::BottomEdge, 150, RandomPixelLine,
                  0x911226f44155e458ull, {B::PixelLineClipped, B::PixelLineRefused});
}

TEST(FastPaths, PolygonsMatchTheReference) {
  ExpectSamePaths(
      "Polygon", Placement::Small, 1000, RandomPolygon, 0xbcd98331c3149d8aull,
      {B::CrossingsSmall, B::CrossingsChecked, B::TriangleRows, B::TriangleRowsChecked, B::UnionRun,
       B::UnionToPrimitive, B::SpanFill, B::SpanBlend, B::SpanFillAVX2, B::SpanBlendAVX2});
  // 32767 pixels long: triangles tens of thousands of rows high or columns
  // wide, their ends near and beyond the 16-bit range.
  ExpectSamePaths("Polygon right edge", Placement::RightEdge, 60, RandomPolygon,
                  0x1e16eab069c24a62ull,
                  {B::TriangleRows, B::TriangleRowsChecked, B::UnionToPrimitive});
  ExpectSamePaths("Polygon bottom edge", Placement::BottomEdge, 60, RandomPolygon,
                  0x4f015a35cfb7e8adull,
                  {B::TriangleRows, B::TriangleRowsChecked, B::UnionToPrimitive});
}

TEST(FastPaths, RectanglesWriteTheUnionOfTheirSpansAndStamps) {
  ExpectSamePaths(
      "Rectangle", Placement::Small, 1500, RandomRectangle, 0xcb6300e68a4c6125ull,
      {B::UnionRun, B::UnionColumn, B::UnionStampPixel, B::UnionStampWide, B::UnionToPrimitive});
  ExpectSamePaths("Rectangle right edge", Placement::RightEdge, 60, RandomRectangle,
                  0x79c4ca465c4dd31cull, {B::UnionColumn, B::UnionToPrimitive});
  ExpectSamePaths("Rectangle bottom edge", Placement::BottomEdge, 60, RandomRectangle,
                  0x94b3e296c90477dcull, {B::UnionColumn, B::UnionToPrimitive});
}

TEST(FastPaths, EllipsesAndArcsMatchTheReference) {
  ExpectSamePaths("Ellipse", Placement::Small, 1500, RandomEllipse, 0x96e2c96ac16504edull,
                  {B::RootsDouble, B::RootsExtended, B::OutlineRuns, B::OutlineRunsInside,
                   B::UnionRun, B::UnionStampPixel, B::UnionStampWide});
  ExpectSamePaths("Ellipse inside the clip", Placement::Small, 1500, RandomInsideEllipse,
                  0x04735c266570e245ull, {B::OutlineRunsInside, B::RootsDouble, B::RootsExtended});
  ExpectSamePaths("Ellipse right edge", Placement::RightEdge, 80, RandomEllipse,
                  0x7c77253f1b6420afull, {B::RootsExtended, B::UnionToPrimitive});
  ExpectSamePaths("Ellipse bottom edge", Placement::BottomEdge, 80, RandomEllipse,
                  0x2fa32a9aec77e4adull, {B::RootsExtended, B::UnionToPrimitive});
}

TEST(FastPaths, FloodFillsReachAndPaintTheSamePixels) {
  ExpectSamePaths("FloodFill", Placement::Small, 3000, RandomFloodFill, 0x83c7935c33e9e1c8ull,
                  {B::FloodMarksKept, B::FloodMarksCleared, B::FloodParentRecent,
                   B::FloodPaintSolidRow, B::FloodPaintEmptyRow});
  // Narrow and 32767 rows tall: runs wait deeper than the fill keeps them,
  // and are found again through the pixels.
  ExpectSamePaths("FloodFillTall", Placement::BottomEdge, 40, RandomFloodFill,
                  0xce2abe2b0677d330ull, {B::FloodParentInPixels});
}

TEST(FastPaths, PictureCopiesMatchTheReference) {
  ExpectSamePaths(
      "PutPicture", Placement::Small, 2500, RandomPicture, 0x7ba93e253ad2be77ull,
      {B::PictureByPowerOfTwo, B::PictureHalvingSSE2, B::PictureHalvingAVX2, B::PictureGuarded,
       B::PictureGuardedFused, B::PictureGuardedFallback, B::PictureEnlarge, B::PictureReduce});
  ExpectSamePaths("PutPicture wide", Placement::Small, 30, RandomWidePicture, 0xbea5070a2c89616full,
                  {B::PictureEnlarge, B::PictureReduce});
  ExpectSamePaths("PutPicture enlarged", Placement::Small, 1500, RandomEnlargement,
                  0xc495fa2772789947ull,
                  {B::PictureEnlarge, B::PictureEnlargeUnguarded, B::PictureEnlargeFallback});
  ExpectSamePaths(
      "PutPicture reduced", Placement::Small, 1500, RandomReduction, 0xb05464a2f607f604ull,
      {B::PictureHalvingSSE2, B::PictureHalvingAVX2, B::PictureGuarded, B::PictureGuardedFused,
       B::PictureGuardedFallback, B::PictureReduce, B::PictureReduceTableWeights,
       B::PictureReduceUnguarded, B::PictureReduceFallback});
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
      case 0: n = d + d / (int64_t(1) << 24) + int64_t(g() % 5) - 2; break;  // near 1 + 2^-24
      case 1: n = d - d / (int64_t(1) << 25) + int64_t(g() % 5) - 2; break;  // near 1 - 2^-25
      case 2: n = int64_t(g() % 7) - 3; break;                               // near 0
      default: n = int64_t(g() >> (24 + shift)) * (g() % 2 ? 1 : -1);
    }
    const float t = float(Extended(n) / d);
    ASSERT_EQ(QuotientAtLeastZero(n, d), t >= 0) << n << " / " << d;
    ASSERT_EQ(QuotientAtMostOne(n, d), t <= 1) << n << " / " << d;
    ASSERT_EQ(QuotientAtLeastOne(n, d), t >= 1) << n << " / " << d;
  }
}
