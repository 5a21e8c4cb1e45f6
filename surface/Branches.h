#pragma once
// Which fast branches ran. A fast kernel that stops running, or never runs
// on a machine, leaves every pixel right and is invisible to a comparison
// of pixels; so test builds (CORVEX_TEST_HOOKS) count each branch of the
// fast paths, and each differential suite demands that the branches it aims
// at ran. Other builds count nothing. Internal; not installed.
#include <cstdint>

#include "surface/fast/cpu.h"

// The picture copy's fast half is x86-64 code (surface/CMakeLists.txt);
// elsewhere not even its plain branch is built, so it counts as needing
// more than the baseline.
#if defined(__x86_64__)
#define CORVEX_PICTURE_BASELINE CpuLevel::Baseline
#else
#define CORVEX_PICTURE_BASELINE CpuLevel::SSE2
#endif

// Each branch with the processor level it needs.
#define CORVEX_FAST_BRANCHES(X)                   \
  X(SpanFill, CpuLevel::SSE2)                     \
  X(SpanBlend, CpuLevel::SSE2)                    \
  X(SpanFillAVX2, CpuLevel::AVX2)                 \
  X(SpanBlendAVX2, CpuLevel::AVX2)                \
  X(UnionRun, CpuLevel::Baseline)                 \
  X(UnionColumn, CpuLevel::Baseline)              \
  X(UnionStampPixel, CpuLevel::Baseline)          \
  X(UnionStampWide, CpuLevel::Baseline)           \
  X(UnionToPrimitive, CpuLevel::Baseline)         \
  X(PixelLineInside, CpuLevel::Baseline)          \
  X(PixelLineInsideLevel0, CpuLevel::Baseline)    \
  X(PixelLineClipped, CpuLevel::Baseline)         \
  X(PixelLineClippedLevel0, CpuLevel::Baseline)   \
  X(PixelLineRefused, CpuLevel::Baseline)         \
  X(TriangleRows, CpuLevel::Baseline)             \
  X(TriangleRowsChecked, CpuLevel::Baseline)      \
  X(CrossingsSmall, CpuLevel::Baseline)           \
  X(CrossingsChecked, CpuLevel::Baseline)         \
  X(RootsDouble, CpuLevel::Baseline)              \
  X(RootsExtended, CpuLevel::Baseline)            \
  X(OutlineRuns, CpuLevel::Baseline)              \
  X(OutlineRunsInside, CpuLevel::Baseline)        \
  X(FloodMarksKept, CpuLevel::Baseline)           \
  X(FloodMarksCleared, CpuLevel::Baseline)        \
  X(FloodParentRecent, CpuLevel::Baseline)        \
  X(FloodParentInPixels, CpuLevel::Baseline)      \
  X(FloodPaintSolidRow, CpuLevel::Baseline)       \
  X(FloodPaintEmptyRow, CpuLevel::Baseline)       \
  X(PictureByPowerOfTwo, CORVEX_PICTURE_BASELINE) \
  X(PictureHalvingSSE2, CpuLevel::SSE2)           \
  X(PictureHalvingAVX2, CpuLevel::AVX2)           \
  X(PictureGuarded, CpuLevel::SSE41)              \
  X(PictureGuardedFused, CpuLevel::SSE41)         \
  X(PictureGuardedFallback, CpuLevel::SSE41)      \
  X(PictureEnlarge, CpuLevel::AVX2)               \
  X(PictureEnlargeUnguarded, CpuLevel::AVX2)      \
  X(PictureEnlargeFallback, CpuLevel::AVX2)       \
  X(PictureReduce, CpuLevel::AVX2)                \
  X(PictureReduceTableWeights, CpuLevel::AVX2)    \
  X(PictureReduceUnguarded, CpuLevel::AVX2)       \
  X(PictureReduceFallback, CpuLevel::AVX2)

enum class Branch : uint8_t {
#define CORVEX_BRANCH_ENUM(name, level) name,
  CORVEX_FAST_BRANCHES(CORVEX_BRANCH_ENUM)
#undef CORVEX_BRANCH_ENUM
      Count
};

const char* BranchName(Branch b);
CpuLevel BranchLevel(Branch b);
// How often the branch ran since the start of the process (0 in builds
// that do not count).
uint64_t BranchRuns(Branch b);
void CountBranch(Branch b);
// Whether this build counts them.
bool BranchesCounted();

#ifdef CORVEX_TEST_HOOKS
#define CORVEX_BRANCH(name) CountBranch(Branch::name)
#else
#define CORVEX_BRANCH(name) ((void)0)
#endif
