// The table of fast kernels by processor level (surface/fast/cpu.h).
#include "surface/fast/cpu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "surface/SpanLayer.h"
#if defined(__x86_64__)
#include "surface/fast/PictureKernels.h"
#endif

namespace {

// One row per level, lowest first; a row takes over the kernels of the row
// below and replaces those its level does better.
constexpr CpuKernels kChain[] = {
    {CpuLevel::Baseline, ReferenceSpanUnderLevelRule, nullptr, nullptr, nullptr, nullptr},
#if defined(__x86_64__)  // the kernels above the baseline are x86-64 code
    {CpuLevel::SSE2, SpanUnderLevelRule, HalveRowSSE2, nullptr, nullptr, nullptr},
    {CpuLevel::SSE41, SpanUnderLevelRule, HalveRowSSE2, GuardedCopy, nullptr, nullptr},
    {CpuLevel::AVX2, SpanUnderLevelRuleAVX2, HalveRowAVX2, GuardedCopy, Enlarge, Reduce},
#endif
};
constexpr const char* kNames[] = {"baseline", "sse2", "sse4.1", "avx2"};

CpuLevel CappedLevel() {
  const CpuLevel detected = DetectedCpuLevel();
  const char* cap = std::getenv("CORVEX_CPU");
  if (!cap || !*cap) return detected;
  for (int k = 0; k <= int(CpuLevel::AVX2); ++k)
    if (std::strcmp(cap, kNames[k]) == 0) return CpuLevel(k) < detected ? CpuLevel(k) : detected;
  std::fprintf(stderr, "CORVEX_CPU=%s is not one of baseline, sse2, sse4.1, avx2; using %s\n", cap,
               CpuLevelName(detected));
  return detected;
}

}  // namespace

const char* CpuLevelName(CpuLevel Level) { return kNames[int(Level)]; }

CpuLevel DetectedCpuLevel() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return CpuLevel::AVX2;
  if (__builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("fma")) return CpuLevel::SSE41;
  return CpuLevel::SSE2;  // every x86-64 processor has it
#else
  return CpuLevel::Baseline;  // aarch64, WebAssembly: the plain code
#endif
}

const CpuKernels& ActiveKernels() {
  static const CpuKernels& active = kChain[int(CappedLevel())];
  return active;
}
