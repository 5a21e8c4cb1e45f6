// One large surface drawn by several threads: Corvex with 8 workers against
// Corvex with 1 (the caller's thread alone) and against OpenCV with its
// default threads (cv::setNumThreads(-1)), on identical inputs from fixed
// seeds. Each workload is registered as "<workload>/Corvex 1 worker",
// "<workload>/Corvex 8 workers" and "<workload>/OpenCV threads";
// scripts/bench.sh runs them interleaved and prints the ratios.
//
// The crossover workloads draw the same calls, ever smaller, on 1 thread
// and on 8 workers that split every call (MinWork 1): where the second
// stops gaining is where TWorkers::kDefaultMinWork belongs.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "surface/Corvex.h"
#include "surface/Workers.h"

namespace {

constexpr int kWorkers = 8;
constexpr int kSide = 4000;

std::unique_ptr<TCorvex> Surface(int w, int h) {
  auto s = std::make_unique<TCorvex>();
  s->SetWidth(w);
  s->SetHeight(h);
  for (int y = 0; y < h; ++y) std::fill_n(s->ScanLine(y), w, 0x00FFFFFFu);
  s->SetPenColor(TColor(0x00804020));
  s->SetBrushColor(TColor(0x00F0E0C0));
  s->SetBrushLevel(1);
  return s;
}

cv::Mat AsMat(const TCorvex& s) {
  cv::Mat m(s.Height(), s.Width(), CV_8UC4);
  for (int y = 0; y < s.Height(); ++y) std::memcpy(m.ptr(y), s.ScanLine(y), size_t(s.Width()) * 4);
  return m;
}

const cv::Scalar kInk(0x80, 0x40, 0x20, 0), kBrush(0xF0, 0xE0, 0xC0, 0);

// The three sides of a workload. `draw` draws it on a surface; `peer` on a
// matrix of the same pixels.
void Register(const std::string& name, std::function<void(TCorvex&)> draw,
              std::function<std::unique_ptr<TCorvex>()> make, std::function<void(cv::Mat&)> peer) {
  for (const int workers : {1, kWorkers}) {
    const std::string side =
        workers == 1 ? "/Corvex 1 worker" : "/Corvex " + std::to_string(workers) + " workers";
    benchmark::RegisterBenchmark((name + side).c_str(),
                                 [=](benchmark::State& st) {
                                   auto s = make();
                                   TWorkers w(workers);
                                   s->SetWorkers(&w);
                                   for (auto _ : st) draw(*s);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime();
  }
  if (!peer) return;
  benchmark::RegisterBenchmark((name + "/OpenCV threads").c_str(),
                               [=](benchmark::State& st) {
                                 cv::setNumThreads(-1);
                                 cv::Mat m = AsMat(*make());
                                 for (auto _ : st) peer(m);
                                 cv::setNumThreads(1);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MeasureProcessCPUTime();
}

struct Box {
  int x1, y1, x2, y2;
};

std::vector<Box> Discs(int side, int radius, int count, uint32_t seed) {
  std::mt19937 g(seed);
  std::vector<Box> out;
  for (int i = 0; i < count; ++i) {
    const int x = std::uniform_int_distribution<int>(0, side - 2 * radius - 2)(g);
    const int y = std::uniform_int_distribution<int>(0, side - 2 * radius - 2)(g);
    out.push_back({x, y, x + 2 * radius, y + 2 * radius});
  }
  return out;
}

void RegisterDiscs(int radius) {
  const std::vector<Box> boxes = Discs(kSide, radius, 200, 500 + radius);
  Register(
      "200 filled ellipses radius " + std::to_string(radius) + " 4000x4000",
      [=](TCorvex& s) {
        for (const Box& b : boxes) s.Ellipse(b.x1, b.y1, b.x2, b.y2);
      },
      [] { return Surface(kSide, kSide); },
      [=](cv::Mat& m) {
        for (const Box& b : boxes) {
          const cv::Point c((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
          const cv::Size axes((b.x2 - b.x1) / 2, (b.y2 - b.y1) / 2);
          cv::ellipse(m, c, axes, 0, 0, 360, kBrush, cv::FILLED, cv::LINE_8);
          cv::ellipse(m, c, axes, 0, 0, 360, kInk, 1, cv::LINE_8);
        }
      });
}

// 200 simple 16-point polygons, star-shaped around their centres, of
// radius up to a quarter of the side.
void RegisterPolygons() {
  std::mt19937 g(16);
  std::vector<std::vector<TPoint>> polys;
  std::vector<std::vector<cv::Point>> cvPolys;
  for (int i = 0; i < 200; ++i) {
    const int r = std::uniform_int_distribution<int>(kSide / 16, kSide / 4)(g);
    const int cx = std::uniform_int_distribution<int>(r, kSide - 1 - r)(g);
    const int cy = std::uniform_int_distribution<int>(r, kSide - 1 - r)(g);
    polys.emplace_back();
    cvPolys.emplace_back();
    for (int k = 0; k < 16; ++k) {
      const double a =
          (k + std::uniform_real_distribution<double>(0.15, 0.85)(g)) * 2 * std::numbers::pi / 16;
      const double d = std::uniform_real_distribution<double>(0.3, 1.0)(g) * r;
      const int x = cx + int(std::lround(d * std::cos(a))),
                y = cy + int(std::lround(d * std::sin(a)));
      polys.back().push_back({x, y});
      cvPolys.back().push_back({x, y});
    }
  }
  Register(
      "200 filled 16-point polygons 4000x4000",
      [=](TCorvex& s) {
        for (const auto& p : polys) s.Polygon(p);
      },
      [] { return Surface(kSide, kSide); },
      [=](cv::Mat& m) {
        for (const auto& p : cvPolys) {
          const cv::Point* pts = p.data();
          const int n = int(p.size());
          cv::fillPoly(m, &pts, &n, 1, kBrush, cv::LINE_8);
          cv::polylines(m, &pts, &n, 1, true, kInk, 1, cv::LINE_8);
        }
      });
}

std::unique_ptr<TCorvex> Noise(int w, int h) {
  auto s = Surface(w, h);
  std::mt19937 g(31);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s->ScanLine(y)[x] = g() & 0x00FFFFFF;
  return s;
}

void RegisterPicture(int fromW, int fromH, int toW, int toH) {
  // The source is made once and shared by the sides; each keeps its own target.
  const std::shared_ptr<TCorvex> source = Noise(fromW, fromH);
  const std::shared_ptr<cv::Mat> cvSource = std::make_shared<cv::Mat>(AsMat(*source));
  Register(
      "picture reduction " + std::to_string(fromW) + "x" + std::to_string(fromH) + " to " +
          std::to_string(toW) + "x" + std::to_string(toH),
      [=](TCorvex& s) { s.PutPicture(Rect(0, 0, toW, toH), *source, Rect(0, 0, fromW, fromH)); },
      [=] {
        auto s = Surface(toW, toH);
        s->StretchMode = 1;  // "full dest": exactly toW x toH, as the peer writes
        return s;
      },
      [=](cv::Mat& m) { cv::resize(*cvSource, m, cv::Size(toW, toH), 0, 0, cv::INTER_AREA); });
}

// The crossover: the same discs on one thread and split over 8 workers
// whatever their size.
void RegisterCrossover(int radius) {
  const std::vector<Box> boxes = Discs(kSide, radius, 200, 900 + radius);
  for (const int workers : {1, kWorkers}) {
    const std::string name = "crossover disc radius " + std::to_string(radius) + "/" +
                             (workers == 1 ? "1 thread" : "8 workers splitting every call");
    benchmark::RegisterBenchmark(name.c_str(),
                                 [=](benchmark::State& st) {
                                   auto s = Surface(kSide, kSide);
                                   TWorkers w(workers, 1);
                                   s->SetWorkers(&w);
                                   for (auto _ : st)
                                     for (const Box& b : boxes) s->Ellipse(b.x1, b.y1, b.x2, b.y2);
                                 })
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  RegisterDiscs(500);
  RegisterPolygons();
  RegisterPicture(4000, 3000, 1237, 928);
  for (const int radius : {4, 8, 16, 32, 64, 128}) RegisterCrossover(radius);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
