// The workers: a fixed set of threads, woken for each call and handed its
// blocks one at a time from a shared counter, so that a thread that
// finishes early takes the next block (rows differ in cost).
#include "surface/Workers.h"

#include <algorithm>

TWorkers::TWorkers(int Count, int64_t MinWork) : FMinWork(std::max<int64_t>(1, MinWork)) {
  const int threads = std::clamp(Count, 1, kMaxCount) - 1;
  FThreads.reserve(size_t(threads));
  for (int i = 0; i < threads; ++i)
    FThreads.emplace_back([this](std::stop_token stop) { Serve(stop); });
}

TWorkers::~TWorkers() {
  for (std::jthread& t : FThreads) t.request_stop();
  FWake.notify_all();
  FThreads.clear();  // joins
}

void TWorkers::TakeBlocks() {
  for (int32_t b; (b = FNext.fetch_add(1, std::memory_order_relaxed)) < FBlocks;)
    FTask(FContext, b);
}

void TWorkers::Run(int32_t Blocks, TTask Task, void* Context) {
  if (Blocks <= 0) return;
  if (FThreads.empty() || Blocks == 1) {
    for (int32_t b = 0; b < Blocks; ++b) Task(Context, b);
    return;
  }
  std::lock_guard running(FRunning);
  {
    std::lock_guard lock(FMutex);
    FTask = Task;
    FContext = Context;
    FBlocks = Blocks;
    FNext.store(0, std::memory_order_relaxed);
    FBusy = int(FThreads.size());
    ++FGeneration;
  }
  FWake.notify_all();
  TakeBlocks();
  std::unique_lock lock(FMutex);
  FDone.wait(lock, [this] { return FBusy == 0; });
}

void TWorkers::Serve(std::stop_token stop) {
  uint64_t served = 0;
  std::unique_lock lock(FMutex);
  for (;;) {
    if (!FWake.wait(lock, stop, [&] { return FGeneration != served; })) return;
    served = FGeneration;
    lock.unlock();
    TakeBlocks();
    lock.lock();
    if (--FBusy == 0) FDone.notify_one();
  }
}
