// The workers: every block of a shared call runs once, callers on several
// threads may share one set of workers, and large calls drawn with workers
// at their default threshold give the pixels and ChangedRect of one
// thread. (The seeded differential suites, test_fastpaths.cpp, run every
// fast path on 2 and 7 workers that share even the smallest call.)
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "SurfaceFixture.h"
#include "support/SurfaceCalls.h"
#include "surface/Workers.h"

namespace {

struct Count {
  std::vector<std::atomic<int>> times;
  explicit Count(int blocks) : times(size_t(blocks)) {}
  static void Task(void* context, int32_t block) noexcept {
    static_cast<Count*>(context)->times[size_t(block)].fetch_add(1);
  }
  bool EachOnce() const {
    for (const auto& t : times)
      if (t.load() != 1) return false;
    return true;
  }
};

TEST(Workers, RunEveryBlockOnceAndReturnWhenAllAreDone) {
  for (const int threads : {1, 2, 7}) {
    TWorkers workers(threads);
    EXPECT_EQ(workers.Count(), threads);
    for (const int blocks : {0, 1, 3, 1000}) {
      Count count(blocks);
      workers.Run(blocks, Count::Task, &count);
      EXPECT_TRUE(count.EachOnce()) << threads << " threads, " << blocks << " blocks";
    }
  }
  EXPECT_EQ(TWorkers(0).Count(), 1);
  EXPECT_EQ(TWorkers(100000).Count(), TWorkers::kMaxCount);
}

TEST(Workers, CallersOnSeveralThreadsShareOneSetInTurn) {
#if !CORVEX_WORKER_THREADS
  GTEST_SKIP() << "this build has no threads";
#else
  TWorkers workers(4);
  std::vector<std::unique_ptr<Count>> counts;
  for (int i = 0; i < 3; ++i) counts.push_back(std::make_unique<Count>(5000));
  {
    std::vector<std::jthread> callers;
    for (auto& c : counts)
      callers.emplace_back([&workers, &c] {
        for (int round = 0; round < 20; ++round) workers.Run(250, Count::Task, c.get());
      });
  }
  // 20 rounds of blocks 0..249: those 250 blocks ran 20 times each.
  for (auto& c : counts)
    for (int b = 0; b < 250; ++b) EXPECT_EQ(c->times[size_t(b)].load(), 20);
#endif
}

// Large calls whose rows are shared at the default threshold.
struct LargeCall {
  const char* name;
  std::function<void(TCorvex&, const TCorvex& picture)> draw;
};

const LargeCall kLargeCalls[] = {
    {"filled ellipse", [](TCorvex& s, const TCorvex&) { s.Ellipse(-40, 30, 1100, 870); }},
    {"filled polygon",
     [](TCorvex& s, const TCorvex&) {
       const TPoint p[] = {{10, 10}, {1190, 40}, {600, 450}, {1150, 890}, {30, 700}};
       s.Polygon(p);
     }},
    {"wide line", [](TCorvex& s, const TCorvex&) { s.Line(0, 0, 1199, 899); }},
    {"flood fill",
     [](TCorvex& s, const TCorvex&) {
       s.Rectangle(100, 100, 1100, 800, 40);
       s.FloodFill(600, 450);
     }},
    {"picture reduction",
     [](TCorvex& s, const TCorvex& p) {
       s.PutPicture(Rect(5, 7, 1190, 890), p, Rect(0, 0, 2000, 1500));
     }},
    {"picture enlargement",
     [](TCorvex& s, const TCorvex& p) {
       s.PutPicture(Rect(0, 0, 1200, 900), p, Rect(3, 9, 403, 309));
     }},
};

TEST(Workers, LargeCallsDrawWhatOneThreadDraws) {
  auto picture = MakeSurface(2000, 1500);
  calls::FillNoise(*picture, 7);
  TWorkers workers(7);
  for (const LargeCall& call : kLargeCalls) {
    std::unique_ptr<TCorvex> drawn[2];
    for (int k = 0; k < 2; ++k) {
      drawn[k] = MakeSurface(1200, 900);
      calls::FillNoise(*drawn[k], 11);
      drawn[k]->SetPenWidth(9);
      drawn[k]->SetPenLevel(1);
      drawn[k]->SetBrushLevel(2);
      drawn[k]->SetWorkers(k == 0 ? nullptr : &workers);
      call.draw(*drawn[k], *picture);
    }
    EXPECT_EQ(drawn[1]->ChangedRect(), drawn[0]->ChangedRect()) << call.name;
    for (int y = 0; y < 900; ++y)
      ASSERT_TRUE(
          std::equal(drawn[0]->ScanLine(y), drawn[0]->ScanLine(y) + 1200, drawn[1]->ScanLine(y)))
          << call.name << ", row " << y;
  }
}

}  // namespace
