#pragma once
// The picture copy's fast half (surface/fast/picture*.cpp); its reference
// is the per-pixel loop of TCorvex::PutPicture (surface/picture.cpp).
#include <cstdint>

#include "surface/Corvex.h"
#include "surface/fast/cpu.h"

// A checked copy: the rectangles as passed, the output size W x H, and the
// scale s with its square and inverse, as single-precision values. Every
// error has been raised; the copy only writes. A kernel writes the rows
// RowBegin .. RowEnd - 1 of the W x H, all of them unless the surface's
// workers share them: each row's pixels depend on its index alone.
struct PictureCopy {
  TRect Dest, Src;
  int32_t W, H;
  float s, area, step;
  int32_t RowBegin = 0, RowEnd = H;
};

// Copies with the first of the kernels that applies; false, having written
// nothing, when none does (the reference loop then runs). Source and Target
// are different surfaces.
bool FastPutPicture(TCorvex& Target, const TCorvex& Source, const PictureCopy& Copy,
                    const CpuKernels& Kernels);
