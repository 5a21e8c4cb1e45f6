#pragma once
// The SSE2 intrinsics of the fast paths: the processor's own on x86-64,
// and elsewhere (aarch64, WebAssembly) SIMDe's translation of them, which
// keeps their x86 results, so the fast paths run and are tested there too.
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#else
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/sse2.h>
#endif
