#pragma once
// The picture copy's fast half (surface/fast/picture.cpp); its reference is
// the per-pixel loop of TCorvex::PutPicture (surface/picture.cpp).
#include <cstdint>

#include "surface/Corvex.h"

// A checked copy: the rectangles as passed, the output size W x H, and the
// scale s with its square and inverse, as single-precision values. Every
// error has been raised; the copy only writes.
struct PictureCopy {
  TRect Dest, Src;
  int32_t W, H;
  float s, area, step;
};

// Whether this processor has what the fast copy needs (SSE4.1 and FMA).
bool FastPictureCopyRuns();

// Source and Target are different surfaces; FastPictureCopyRuns().
void FastPutPicture(TCorvex& Target, const TCorvex& Source, const PictureCopy& Copy);
