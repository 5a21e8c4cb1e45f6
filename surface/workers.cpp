// The workers: a fixed set of threads, woken for each call and handed its
// blocks one at a time from a shared counter, so that a thread that
// finishes early takes the next block (rows differ in cost). The caller
// takes blocks too and waits only for the blocks, not for the workers: on
// a busy machine a worker that is slow to wake finds the call done and
// goes back to sleep, and the call has run on the threads that were free.
#include "surface/Workers.h"

#include <algorithm>

#if !CORVEX_WORKER_THREADS

TWorkers::TWorkers(int Count, int64_t MinWork)
    : FCount(std::clamp(Count, 1, kMaxCount)), FMinWork(std::max<int64_t>(1, MinWork)) {}

TWorkers::~TWorkers() = default;

void TWorkers::Run(int32_t Blocks, TTask Task, void* Context) {
  for (int32_t b = 0; b < Blocks; ++b) Task(Context, b);
}

#else

TWorkers::TWorkers(int Count, int64_t MinWork)
    : FCount(std::clamp(Count, 1, kMaxCount)), FMinWork(std::max<int64_t>(1, MinWork)) {
  const int threads = FCount - 1;
  FThreads.reserve(size_t(threads));
  for (int i = 0; i < threads; ++i)
    FThreads.emplace_back([this](std::stop_token stop) { Serve(stop); });
}

TWorkers::~TWorkers() {
  for (std::jthread& t : FThreads) t.request_stop();
  FWake.notify_all();
  FThreads.clear();  // joins
}

void TWorkers::TakeBlocks(uint32_t generation, TTask task, void* context, int32_t blocks) {
  uint64_t next = FNext.load(std::memory_order_relaxed);
  for (;;) {
    if (uint32_t(next >> 32) != generation || int32_t(uint32_t(next)) >= blocks) return;
    if (!FNext.compare_exchange_weak(next, next + 1, std::memory_order_relaxed)) continue;
    task(context, int32_t(uint32_t(next)));
    // Release: the block's pixels are seen by the caller that reads the
    // count; the last block wakes it.
    if (FFinished.fetch_add(1, std::memory_order_acq_rel) + 1 == blocks) {
      std::lock_guard lock(FMutex);
      FDone.notify_one();
    }
    next = FNext.load(std::memory_order_relaxed);
  }
}

void TWorkers::Run(int32_t Blocks, TTask Task, void* Context) {
  if (Blocks <= 0) return;
  if (FThreads.empty() || Blocks == 1) {
    for (int32_t b = 0; b < Blocks; ++b) Task(Context, b);
    return;
  }
  std::lock_guard running(FRunning);
  uint32_t generation;
  {
    std::lock_guard lock(FMutex);
    generation = ++FGeneration;
    FTask = Task;
    FContext = Context;
    FBlocks = Blocks;
    FFinished.store(0, std::memory_order_relaxed);
    FNext.store(uint64_t(generation) << 32, std::memory_order_relaxed);
    FPosted.store(generation, std::memory_order_release);
  }
  // Only as many workers as there are blocks beyond the caller's first.
  const int32_t helpers = std::min<int32_t>(Blocks - 1, int32_t(FThreads.size()));
  if (helpers == int32_t(FThreads.size()))
    FWake.notify_all();
  else
    for (int32_t k = 0; k < helpers; ++k) FWake.notify_one();
  TakeBlocks(generation, Task, Context, Blocks);
  AwaitBlocks(Blocks);
  std::unique_lock lock(FMutex);
  FDone.wait(lock, [&] { return FFinished.load(std::memory_order_acquire) == Blocks; });
}

void TWorkers::Serve(std::stop_token stop) {
  uint32_t served = 0;
  std::unique_lock lock(FMutex);
  for (;;) {
    if (!FWake.wait(lock, stop, [&] { return FGeneration != served; })) return;
    served = FGeneration;
    const TTask task = FTask;
    void* const context = FContext;
    const int32_t blocks = FBlocks;
    lock.unlock();
    TakeBlocks(served, task, context, blocks);
    AwaitNextCall(served, stop);
    lock.lock();
  }
}

namespace {

// One step of a wait that spins: tells the processor so.
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Spins while `waiting()` holds, for at most `span`.
template <class Waiting>
void SpinWhile(std::chrono::microseconds span, Waiting waiting) {
  const auto until = std::chrono::steady_clock::now() + span;
  for (uint32_t k = 1; waiting(); ++k) {
    Pause();
    if (k % 64 == 0 && std::chrono::steady_clock::now() > until) return;
  }
}

}  // namespace

void TWorkers::AwaitNextCall(uint32_t served, const std::stop_token& stop) const {
  SpinWhile(kAwake, [&] {
    return FPosted.load(std::memory_order_acquire) == served && !stop.stop_requested();
  });
}

void TWorkers::AwaitBlocks(int32_t blocks) const {
  SpinWhile(kAwake, [&] { return FFinished.load(std::memory_order_acquire) != blocks; });
}

#endif
