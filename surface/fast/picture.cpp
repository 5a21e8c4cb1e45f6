// The picture copy's fast half: the entry that tries the kernels of this
// run's processor level in turn (surface/fast/cpu.h), and the reference
// arithmetic of one pixel that every kernel falls back on. The kernels,
// one file each: the exact reduction by a power of two
// (picture_halving.cpp), the general guarded path (picture_guarded.cpp),
// the enlargement (picture_enlarge.cpp) and the reduction
// (picture_reduce.cpp); what they share is in PictureKernels.h. The
// reference is TCorvex::PutPicture (surface/picture.cpp). Their scratch is
// fixed and bounded, one per thread.
#include "surface/fast/picture.h"

#include <algorithm>
#include <cmath>

#include "surface/WorkerRows.h"
#include "surface/fast/PictureKernels.h"

// Destination pixel (j, i) by the reference arithmetic.
uint32_t ReferencePixel(const PicturePixels& source, const PictureCopy& c, int32_t j, int32_t i) {
  float y0, y1, x0, x1;
  const Footprint rows = FootprintOf(i, c.step, y0, y1), columns = FootprintOf(j, c.step, x0, x1);
  float b = 0, g = 0, r = 0;
  for (int32_t k = rows.first; k < rows.end; ++k) {
    const float wy = Weight(k, y0, y1);
    for (int32_t l = columns.first; l < columns.end; ++l) {
      const float w = float(Extended(Weight(l, x0, x1)) * wy * c.area);
      const uint32_t p = source.At(c.Src.Left + l, c.Src.Top + k);
      b = float(b + Extended(p & 0xFF) * w);
      g = float(g + Extended((p >> 8) & 0xFF) * w);
      r = float(r + Extended((p >> 16) & 0xFF) * w);
    }
  }
  // The sums are non-negative floats below 2^31: truncation is exact.
  return (uint32_t(int32_t(b)) | (uint32_t(int32_t(g)) << 8) | (uint32_t(int32_t(r)) << 16)) &
         kColourBits;
}

namespace {

bool CopyRows(const PicturePixels& target, const PicturePixels& source, const PictureCopy& c,
              const CpuKernels& Kernels) {
  if (ReduceByPowerOfTwo(target, source, c, Kernels.halve)) return true;
  for (auto kernel : {Kernels.enlarge, Kernels.reduce, Kernels.guarded})
    if (kernel && kernel(target, source, c)) return true;
  return false;
}

}  // namespace

// The guarded kernel takes every copy, so where it runs each band of rows
// is copied by one kernel or another, every one of them exact: the rows
// may be shared among the surface's workers. Without it the reference
// copies the whole picture.
bool FastPutPicture(TCorvex& Target, const TCorvex& Source, const PictureCopy& c,
                    const CpuKernels& Kernels) {
  const PicturePixels target(Target), source(Source);
  if (!Kernels.guarded) return CopyRows(target, source, c, Kernels);
  const int64_t terms = std::max<int64_t>(1, int64_t(std::ceil(c.step)));
  ForRowBands(Target, 0, c.H - 1, int64_t(c.W) * c.H * terms * terms, 1, [&](int32_t a, int32_t b) {
    PictureCopy rows = c;
    rows.RowBegin = a;
    rows.RowEnd = b + 1;
    CopyRows(target, source, rows, Kernels);
  });
  return true;
}
