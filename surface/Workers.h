#pragma once
// TWorkers: threads that a caller makes and hands to one or more surfaces
// (TCorvex::SetWorkers), so that the rows of one large call are drawn by
// several threads. A surface never makes threads of its own, and has none
// unless it is given them.
//
//   TWorkers workers(8);          // the caller's thread and 7 of its own
//   TCorvex s;
//   s.SetWidth(4000), s.SetHeight(4000);
//   s.SetWorkers(&workers);       // the workers must outlive that use
//   s.Ellipse(0, 0, 3999, 3999);  // same pixels, error and ChangedRect as without
//
// The threads are made with the object and wait between calls, awake a
// moment after each, then asleep; sharing out a call allocates nothing. A call too small to gain stays on
// the caller's thread. One call runs on the workers at a time: surfaces
// drawn from several threads at once may share workers, each waits its turn.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// WebAssembly builds have no threads here (nor std::jthread in emscripten
// 3.1.6's library): there the blocks of a call run in turn on the caller's
// thread, which draws the same pixels.
#if defined(__EMSCRIPTEN__)
#define CORVEX_WORKER_THREADS 0
#else
#define CORVEX_WORKER_THREADS 1
#endif

class TWorkers {
 public:
  // Count threads share a call: the caller's and Count - 1 made here.
  // Count is taken to 1..kMaxCount. A call shares its rows only among as
  // many threads as it has MinWork pixels for each (written or read): below
  // that, waking a thread costs more than it saves. A test may pass 1 to
  // share every call.
  explicit TWorkers(int Count, int64_t MinWork = kDefaultMinWork);
  ~TWorkers();
  TWorkers(const TWorkers&) = delete;
  TWorkers& operator=(const TWorkers&) = delete;

  static constexpr int kMaxCount = 256;
  // A thread's share of a call is worth several times the cost of waking
  // it, about 5 us of processor time (bench/bench_workers.cpp, "crossover"):
  // 32768 pixels are about 30 us of drawing, so a call is first shared,
  // between two threads, at 65536 pixels.
  static constexpr int64_t kDefaultMinWork = int64_t(1) << 15;
  int Count() const { return FCount; }
  int64_t MinWork() const { return FMinWork; }

  // Runs Task(Context, block) for every block 0 .. Blocks - 1, each once,
  // on the caller's thread and the workers, and returns when all are done.
  // Task must not throw. Used by the surface; see surface/WorkerRows.h.
  using TTask = void (*)(void* Context, int32_t Block) noexcept;
  void Run(int32_t Blocks, TTask Task, void* Context);

 private:
  int FCount;
  int64_t FMinWork;
#if CORVEX_WORKER_THREADS
  void Serve(std::stop_token stop);
  // Takes blocks of call `generation` until none is left; each block done
  // is counted, and the last one wakes the caller.
  void TakeBlocks(uint32_t generation, TTask task, void* context, int32_t blocks);
  // A drawing makes its calls back to back, and waking a sleeping thread
  // costs more than a short wait: a worker that has served a call looks for
  // the next one awake for kAwake, and the caller for its last blocks.
  static constexpr std::chrono::microseconds kAwake{100};
  void AwaitNextCall(uint32_t served, const std::stop_token& stop) const;
  void AwaitBlocks(int32_t blocks) const;

  std::mutex FRunning;  // one call at a time
  std::mutex FMutex;
  std::condition_variable_any FWake;
  std::condition_variable FDone;
  // The current call, set under FMutex. A worker that wakes late, after
  // the call has ended, finds no block of it left: FNext holds the call's
  // generation in its high half and the next block in its low half.
  uint32_t FGeneration = 0;
  TTask FTask = nullptr;
  void* FContext = nullptr;
  int32_t FBlocks = 0;
  std::atomic<uint32_t> FPosted{0};  // FGeneration, for the workers awake
  std::atomic<uint64_t> FNext{0};
  std::atomic<int32_t> FFinished{0};  // blocks of the current call done
  std::vector<std::jthread> FThreads;
#endif
};
