// The picture copy's fast half where there is no x86 processor: its
// kernels are SSE2, SSE4.1, FMA and AVX2 code (surface/fast/picture*.cpp),
// so elsewhere no kernel applies and every copy takes the reference loop
// (surface/picture.cpp).
#include "surface/fast/picture.h"

bool FastPutPicture(TCorvex&, const TCorvex&, const PictureCopy&, const CpuKernels&) {
  return false;
}
