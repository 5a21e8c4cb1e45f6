#pragma once
// Sharing the rows of one call among a surface's workers. Internal to the
// surface; not installed.
//
// Only loops whose rows are independent are shared: each row is written by
// one thread, from pixels that no other row's work reads or writes, and
// nothing in the loop can raise (its checks are made before it), so the
// pixels, the error and ChangedRect are those of one thread.
#include <algorithm>
#include <cstdint>

#include "surface/Corvex.h"
#include "surface/Workers.h"

// Runs Body(a, b) for bands of rows a .. b (inclusive) that together cover
// First .. Last once, on the surface's workers when Work (in pixels) is
// worth more than one thread (TWorkers::MinWork each), else on the
// caller's thread as one band.
// BandsPerThread > 1 lets a thread that finishes early take another band,
// where rows differ in cost; 1 keeps each thread's rows together, where a
// band has a set-up of its own.
template <class Body>
void ForRowBands(const TCorvex& Surface, int32_t First, int32_t Last, int64_t Work,
                 int BandsPerThread, Body&& body) {
  if (Last < First) return;
  TWorkers* const workers = Surface.Workers();
  const int64_t rows = int64_t(Last) - First + 1;
  const int64_t threads =
      workers ? std::min<int64_t>(workers->Count(), Work / workers->MinWork()) : 1;
  if (threads <= 1) return body(First, Last);
  struct Job {
    Body* body;
    int32_t first;
    int64_t rows, bands;
  } job{&body, First, rows, std::min(rows, threads * BandsPerThread)};
  workers->Run(
      int32_t(job.bands),
      [](void* context, int32_t band) noexcept {
        const Job& j = *static_cast<const Job*>(context);
        const int32_t a = j.first + int32_t(j.rows * band / j.bands);
        const int32_t b = j.first + int32_t(j.rows * (band + 1) / j.bands) - 1;
        (*j.body)(a, b);
      },
      &job);
}
