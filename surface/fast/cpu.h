#pragma once
// The processor levels of the fast kernels and the one table that picks
// them. Internal to the surface; not installed.
//
// The kernels that need more than the build's baseline (x86-64, which has
// SSE2) are chosen once per process, in the manner of an implementation
// chain: each level's row names the best kernel of each kind that runs at
// that level, falling back to the row below for what it lacks, down to the
// plain code. The environment variable CORVEX_CPU caps the level for a run
// (baseline, sse2, sse4.1 or avx2), so that the fallbacks can be tested on
// a machine that has more.
#include <cstdint>

enum class CpuLevel : uint8_t {
  Baseline,  // plain code only
  SSE2,      // the vector level-rule span, the SSE2 halving
  SSE41,     // and the guarded picture copy (SSE4.1 and FMA)
  AVX2,      // and the AVX2 halving, enlargement and reduction (AVX2 and FMA)
};
const char* CpuLevelName(CpuLevel Level);

struct PicturePixels;
struct PictureCopy;

struct CpuKernels {
  CpuLevel level;
  // Writes Word over Count pixels from p under the level rule.
  void (*span)(uint32_t* p, int32_t Count, uint32_t Word);
  // The picture copy's kernels (surface/fast/PictureKernels.h); null where
  // the level has none.
  int32_t (*halve)(uint32_t* out, const uint32_t* a, const uint32_t* b, int32_t count);
  bool (*guarded)(const PicturePixels&, const PicturePixels&, const PictureCopy&);
  bool (*enlarge)(const PicturePixels&, const PicturePixels&, const PictureCopy&);
  bool (*reduce)(const PicturePixels&, const PicturePixels&, const PictureCopy&);
};

// What this processor has.
CpuLevel DetectedCpuLevel();
// The kernels of this run: the detected level, capped by CORVEX_CPU.
// Decided on the first call; an unknown CORVEX_CPU is reported once on
// standard error and ignored.
const CpuKernels& ActiveKernels();
