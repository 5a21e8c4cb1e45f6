// Corvex against OpenCV (single-threaded), side by side in one binary, on
// identical inputs generated from fixed seeds. Every workload is registered
// twice, as "<workload>/Corvex" and "<workload>/OpenCV"; scripts/bench.sh
// pairs them into one table. The span-fill workloads have plain loops over
// the same buffer as their peer: the floor that a level-rule span can reach.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "surface/Corvex.h"

namespace {

struct Size2 {
  int w, h;
  std::string Name() const { return std::to_string(w) + "x" + std::to_string(h); }
};
const Size2 kSmall{601, 501}, kLarge{4000, 4000};

constexpr uint32_t kSheet = 0x00FFFFFF;  // white, level 3
constexpr uint32_t kWall = 0x00000000;   // black, level 0

std::unique_ptr<TCorvex> Surface(Size2 size, uint32_t fill = kSheet) {
  auto s = std::make_unique<TCorvex>();
  s->SetWidth(size.w);
  s->SetHeight(size.h);
  for (int y = 0; y < size.h; ++y) std::fill_n(s->ScanLine(y), size.w, fill);
  return s;
}

// The same pixels as an OpenCV image of four 8-bit channels (B, G, R, 0)
// with rows top-down, or as one 32-bit channel.
cv::Mat AsMat(const TCorvex& s, int type = CV_8UC4) {
  cv::Mat m(s.Height(), s.Width(), type);
  for (int y = 0; y < s.Height(); ++y) std::memcpy(m.ptr(y), s.ScanLine(y), size_t(s.Width()) * 4);
  return m;
}

cv::Scalar Bgr(uint32_t word) {
  return cv::Scalar(word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF, 0);
}

void Register(const std::string& name, std::function<void(benchmark::State&)> corvex,
              std::function<void(benchmark::State&)> peer) {
  benchmark::RegisterBenchmark((name + "/Corvex").c_str(), corvex)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((name + "/OpenCV").c_str(), peer)->Unit(benchmark::kMicrosecond);
}

// --- Lines: 1000 random lines with both ends inside the surface ---

struct Segment {
  int x1, y1, x2, y2;
};

std::vector<Segment> RandomSegments(Size2 size, int count, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_int_distribution<int> x(0, size.w - 1), y(0, size.h - 1);
  std::vector<Segment> out;
  for (int i = 0; i < count; ++i) out.push_back({x(g), y(g), x(g), y(g)});
  return out;
}

// Draws `lines` with a pen of `pen` pixels on a surface of `size`.
void RegisterLineWorkload(const std::string& name, Size2 size, const std::vector<Segment>& lines,
                          int pen) {
  const uint32_t ink = 0x00204080;  // level 0
  Register(
      name,
      [=](benchmark::State& st) {
        auto s = Surface(size);
        s->SetPenWidth(pen);
        s->SetPenColor(TColor(0x00804020));
        for (auto _ : st)
          for (const Segment& l : lines) s->Line(l.x1, l.y1, l.x2, l.y2);
      },
      [=](benchmark::State& st) {
        cv::Mat m = AsMat(*Surface(size));
        for (auto _ : st)
          for (const Segment& l : lines)
            cv::line(m, {l.x1, l.y1}, {l.x2, l.y2}, Bgr(ink), pen, cv::LINE_8);
      });
}

void RegisterLines(Size2 size, int pen) {
  RegisterLineWorkload("lines pen " + std::to_string(pen) + " " + size.Name(), size,
                       RandomSegments(size, 1000, 1000 + pen), pen);
}

// --- Ellipses: 200 random boxes inside the surface, radii 2..1000 ---

struct Box {
  int x1, y1, x2, y2;
  cv::Point Centre() const { return {(x1 + x2) / 2, (y1 + y2) / 2}; }
  cv::Size Axes() const { return {std::abs(x2 - x1) / 2, std::abs(y2 - y1) / 2}; }
};

std::vector<Box> RandomBoxes(Size2 size, int count, uint32_t seed) {
  std::mt19937 g(seed);
  std::vector<Box> out;
  while (int(out.size()) < count) {
    const int w = std::uniform_int_distribution<int>(4, std::min(size.w - 1, 2001))(g);
    const int h = std::uniform_int_distribution<int>(4, std::min(size.h - 1, 2001))(g);
    const int x = std::uniform_int_distribution<int>(0, size.w - 1 - w)(g);
    const int y = std::uniform_int_distribution<int>(0, size.h - 1 - h)(g);
    out.push_back({x, y, x + w, y + h});
  }
  return out;
}

// Draws ellipses in `boxes` with a pen of `pen` pixels; a filled ellipse is
// the brush fill and the pen's outline on both sides.
void RegisterEllipseWorkload(const std::string& name, Size2 size, const std::vector<Box>& boxes,
                             bool filled, int pen) {
  const uint32_t ink = 0x00204080, brush = 0x00C0E0F0;
  Register(
      name,
      [=](benchmark::State& st) {
        auto s = Surface(size);
        s->SetPenWidth(pen);
        s->SetPenColor(TColor(0x00804020));
        s->SetBrushColor(TColor(0x00F0E0C0));
        s->SetBrushLevel(1);
        s->BrushEnabled = filled;
        for (auto _ : st)
          for (const Box& b : boxes) s->Ellipse(b.x1, b.y1, b.x2, b.y2);
      },
      [=](benchmark::State& st) {
        cv::Mat m = AsMat(*Surface(size));
        for (auto _ : st)
          for (const Box& b : boxes) {
            if (filled)
              cv::ellipse(m, b.Centre(), b.Axes(), 0, 0, 360, Bgr(brush), cv::FILLED, cv::LINE_8);
            cv::ellipse(m, b.Centre(), b.Axes(), 0, 0, 360, Bgr(ink), pen, cv::LINE_8);
          }
      });
}

void RegisterEllipses(Size2 size, bool filled, int pen) {
  const std::string name = filled
                               ? "ellipses filled " + size.Name()
                               : "ellipses outlined pen " + std::to_string(pen) + " " + size.Name();
  RegisterEllipseWorkload(name, size, RandomBoxes(size, 200, filled ? 77 : 78 + pen), filled, pen);
}

// --- Polygons: 200 random simple 16-point polygons, filled and outlined ---

std::vector<std::vector<TPoint>> RandomPolygons(Size2 size, int count, uint32_t seed) {
  std::mt19937 g(seed);
  std::vector<std::vector<TPoint>> out;
  const int maxR = std::min(size.w, size.h) / 4;
  for (int i = 0; i < count; ++i) {
    const int r = std::uniform_int_distribution<int>(maxR / 4, maxR)(g);
    const int cx = std::uniform_int_distribution<int>(r, size.w - 1 - r)(g);
    const int cy = std::uniform_int_distribution<int>(r, size.h - 1 - r)(g);
    std::vector<TPoint> p;
    // One vertex per sector of the turn: star-shaped around the centre, so simple.
    for (int k = 0; k < 16; ++k) {
      const double a =
          (k + std::uniform_real_distribution<double>(0.15, 0.85)(g)) * 2 * std::numbers::pi / 16;
      const double d = std::uniform_real_distribution<double>(0.3, 1.0)(g) * r;
      p.push_back({cx + int(std::lround(d * std::cos(a))), cy + int(std::lround(d * std::sin(a)))});
    }
    out.push_back(p);
  }
  return out;
}

// Draws `polys` filled, with an outline, on a surface of `size`.
void RegisterFilledPolygons(const std::string& name, Size2 size,
                            const std::vector<std::vector<TPoint>>& polys) {
  std::vector<std::vector<cv::Point>> cvPolys;
  for (const auto& p : polys) {
    cvPolys.emplace_back();
    for (const TPoint& q : p) cvPolys.back().push_back({q.X, q.Y});
  }
  const uint32_t ink = 0x00204080, brush = 0x00C0E0F0;
  Register(
      name,
      [=](benchmark::State& st) {
        auto s = Surface(size);
        s->SetPenColor(TColor(0x00804020));
        s->SetBrushColor(TColor(0x00F0E0C0));
        s->SetBrushLevel(1);
        for (auto _ : st)
          for (const auto& p : polys) s->FillPolygon(p);
      },
      [=](benchmark::State& st) {
        cv::Mat m = AsMat(*Surface(size));
        for (auto _ : st)
          for (const auto& p : cvPolys) {
            const cv::Point* pts = p.data();
            const int n = int(p.size());
            cv::fillPoly(m, &pts, &n, 1, Bgr(brush), cv::LINE_8);
            cv::polylines(m, &pts, &n, 1, true, Bgr(ink), 1, cv::LINE_8);
          }
      });
}

void RegisterPolygons(Size2 size) {
  RegisterFilledPolygons("polygons filled " + size.Name(), size, RandomPolygons(size, 200, 16));
}

// --- Flood fill: an empty sheet, mazes of 1-pixel walls with gaps of 3
// pixels (maze3) or 1 pixel (maze1), and a field of 5 % wall dots; the
// seed in the middle ---

std::unique_ptr<TCorvex> FloodMap(Size2 size, const std::string& kind) {
  auto s = Surface(size);
  std::mt19937 g(9);
  if (kind == "maze3" || kind == "maze1") {
    // Walls on every 8th row and column; each wall piece between two
    // crossings has a gap with probability one half.
    constexpr int cell = 8;
    const int gap = kind == "maze3" ? 3 : 1;
    for (int y = 0; y < size.h; ++y)
      for (int x = 0; x < size.w; ++x)
        if (y % cell == 0 || x % cell == 0) s->ScanLine(y)[x] = kWall;
    for (int y = 0; y < size.h; y += cell)
      for (int x = 0; x < size.w; x += cell) {
        if (g() % 2 && x + 4 < size.w)  // gap in the horizontal piece
          for (int k = 2; k < 2 + gap; ++k) s->ScanLine(y)[x + k] = kSheet;
        if (g() % 2 && y + 4 < size.h)  // gap in the vertical piece
          for (int k = 2; k < 2 + gap; ++k) s->ScanLine(y + k)[x] = kSheet;
      }
  } else if (kind == "dots") {
    for (int y = 0; y < size.h; ++y)
      for (int x = 0; x < size.w; ++x)
        if (g() % 100 < 5) s->ScanLine(y)[x] = kWall;
  }
  // The seed itself must be free.
  s->ScanLine(size.h / 2)[size.w / 2 + 1] = kSheet;
  return s;
}

void RegisterFloodFill(Size2 size, const std::string& kind) {
  Register(
      "floodfill " + kind + " " + size.Name(),
      [=](benchmark::State& st) {
        auto s = FloodMap(size, kind);
        s->SetFillStyle(15);  // solid
        s->SetBrushColor(TColor(0x00FFFFFF));
        s->SetBrushLevel(3);  // the filled area stays fillable: every run fills the same pixels
        for (auto _ : st) s->FloodFill(size.w / 2 + 1, size.h / 2);
      },
      [=](benchmark::State& st) {
        // Fills the pixels equal to the seed's value; alternating two values
        // makes every run fill the same pixels.
        cv::Mat m = AsMat(*FloodMap(size, kind), CV_32SC1);
        int value = int(kSheet);
        for (auto _ : st) {
          value ^= 1;
          cv::floodFill(m, cv::Point(size.w / 2 + 1, size.h / 2), cv::Scalar(value), nullptr,
                        cv::Scalar(), cv::Scalar(), 4);
        }
      });
}

// --- Picture copy: box-filtered scaling against area resizing ---

std::unique_ptr<TCorvex> Picture(Size2 size) {
  auto s = Surface(size);
  std::mt19937 g(31);
  for (int y = 0; y < size.h; ++y)
    for (int x = 0; x < size.w; ++x) s->ScanLine(y)[x] = g() & 0x00FFFFFF;
  return s;
}

void RegisterPicture(const std::string& what, Size2 from, Size2 to) {
  Register(
      "picture " + what + " " + from.Name() + " to " + to.Name(),
      [=](benchmark::State& st) {
        auto src = Picture(from);
        auto dst = Surface(to);
        dst->StretchMode = 1;  // "full dest": exactly to.w x to.h pixels, as the peer writes
        for (auto _ : st) dst->PutPicture(Rect(0, 0, to.w, to.h), *src, Rect(0, 0, from.w, from.h));
      },
      [=](benchmark::State& st) {
        cv::Mat src = AsMat(*Picture(from)), dst(to.h, to.w, CV_8UC4);
        for (auto _ : st) cv::resize(src, dst, cv::Size(to.w, to.h), 0, 0, cv::INTER_AREA);
      });
}

// --- Span fill: HSpan over every row against plain loops over the buffer ---
//
// HSpan is called for rows 0 .. h - 1, top to bottom, which walks the
// bottom-up store backwards; the floors walk the same rows in the same
// order: a store per row (level 0) or an SSE2 read-modify-write loop per
// row (level 2).

__attribute__((noinline)) void LevelRuleRowFloor(uint32_t* p, size_t n, uint32_t word) {
  const __m128i w = _mm_set1_epi32(int(word)), three = _mm_set1_epi32(3);
  const __m128i below = _mm_set1_epi32(int(word & 3) - 1);
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i* v = reinterpret_cast<__m128i*>(p + i);
    const __m128i old = _mm_loadu_si128(v);
    const __m128i take = _mm_cmpgt_epi32(_mm_and_si128(old, three), below);
    _mm_storeu_si128(v, _mm_or_si128(_mm_and_si128(take, w), _mm_andnot_si128(take, old)));
  }
  for (; i < n; ++i) p[i] = (p[i] & 3) >= (word & 3) ? word : p[i];
}

__attribute__((noinline)) void StoreRowFloor(uint32_t* p, size_t n, uint32_t word) {
  std::fill_n(p, n, word);
}

void RegisterSpans(Size2 size) {
  for (const uint32_t word : {0x00336600u, 0x00336602u}) {
    const int level = int(word & 3);
    const std::string floor = level == 0 ? "row stores" : "SSE2 level-rule rows";
    Register(
        "span fill level " + std::to_string(level) + " vs " + floor + " " + size.Name(),
        [=](benchmark::State& st) {
          auto s = Surface(size);
          for (auto _ : st) {
            for (int y = 0; y < size.h; ++y) s->HSpan(0, y, size.w - 1, word);
            benchmark::ClobberMemory();
          }
        },
        [=](benchmark::State& st) {
          auto s = Surface(size);
          for (auto _ : st) {
            for (int y = 0; y < size.h; ++y)
              (level == 0 ? StoreRowFloor : LevelRuleRowFloor)(s->ScanLine(y), size_t(size.w),
                                                               word);
            benchmark::ClobberMemory();
          }
        });
  }
}

// --- Growth: the same workload at three sizes of one shape ---
//
// 1000 lines of one length in random directions, pen 1; 200 filled and
// outlined polygons of one area with 3, 16 or 40 points; 200 filled
// ellipses of one radius. The cost should grow with the pixels and, for
// polygons, no faster than the points.

void RegisterLineGrowth(Size2 size, int length) {
  std::mt19937 g(500 + length);
  std::vector<Segment> lines;
  const double margin = length + 1;
  for (int i = 0; i < 1000; ++i) {
    const double a = std::uniform_real_distribution<double>(0, 2 * std::numbers::pi)(g);
    const int x = std::uniform_int_distribution<int>(int(margin), size.w - 1 - int(margin))(g);
    const int y = std::uniform_int_distribution<int>(int(margin), size.h - 1 - int(margin))(g);
    lines.push_back({x, y, x + int(std::lround(length * std::cos(a))),
                     y + int(std::lround(length * std::sin(a)))});
  }
  RegisterLineWorkload("growth line length " + std::to_string(length) + " " + size.Name(), size,
                       lines, 1);
}

void RegisterPolygonGrowth(Size2 size, int points) {
  std::mt19937 g(600 + points);
  std::vector<std::vector<TPoint>> polys;
  const int r = 100;
  for (int i = 0; i < 200; ++i) {
    const int cx = std::uniform_int_distribution<int>(r, size.w - 1 - r)(g);
    const int cy = std::uniform_int_distribution<int>(r, size.h - 1 - r)(g);
    std::vector<TPoint> p;
    for (int k = 0; k < points; ++k) {
      const double a = (k + std::uniform_real_distribution<double>(0.15, 0.85)(g)) * 2 *
                       std::numbers::pi / points;
      const double d = std::uniform_real_distribution<double>(0.6, 1.0)(g) * r;
      p.push_back({cx + int(std::lround(d * std::cos(a))), cy + int(std::lround(d * std::sin(a)))});
    }
    polys.push_back(p);
  }
  RegisterFilledPolygons("growth polygon " + std::to_string(points) + " points " + size.Name(),
                         size, polys);
}

void RegisterEllipseGrowth(Size2 size, int radius) {
  std::mt19937 g(700 + radius);
  std::vector<Box> boxes;
  for (int i = 0; i < 200; ++i) {
    const int x = std::uniform_int_distribution<int>(0, size.w - 2 * radius - 2)(g);
    const int y = std::uniform_int_distribution<int>(0, size.h - 2 * radius - 2)(g);
    boxes.push_back({x, y, x + 2 * radius, y + 2 * radius});
  }
  RegisterEllipseWorkload("growth ellipse radius " + std::to_string(radius) + " " + size.Name(),
                          size, boxes, true, 1);
}

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  for (Size2 size : {kSmall, kLarge}) {
    for (int pen : {1, 4, 16, 32}) RegisterLines(size, pen);
    RegisterEllipses(size, true, 1);
    RegisterEllipses(size, false, 1);
    RegisterEllipses(size, false, 8);
    RegisterPolygons(size);
    for (const char* kind : {"empty", "maze3", "maze1", "dots"}) RegisterFloodFill(size, kind);
    RegisterSpans(size);
  }
  for (int length : {10, 100, 1000}) RegisterLineGrowth(kLarge, length);
  for (int points : {3, 16, 40}) RegisterPolygonGrowth(kLarge, points);
  for (int radius : {5, 50, 500}) RegisterEllipseGrowth(kLarge, radius);
  RegisterPicture("exact halving", {4000, 3000}, {2000, 1500});
  RegisterPicture("arbitrary reduction", {4000, 3000}, {1237, 928});
  RegisterPicture("enlargement", {500, 400}, {1500, 1200});
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
