// Arrow heads: their size, the fit test and the heads of a line.
#include <cmath>

#include "surface/Corvex.h"
#include "surface/CorvexInternal.h"
#include "toolkit/graphics/Checked.h"

using namespace checked;

// HalfWidth reaches from the stroke's axis to each base corner; Length from
// the tip back to the base.
void TCorvex::GetArrowSize(float& Length, float& HalfWidth) const {
  const int size = ArrowFlags & 3, shape = (ArrowFlags >> 2) & 3;
  HalfWidth = float((size + 1) * ((FPenWidth >> 1) + 1) + 2);
  Length = float((Extended(HalfWidth) + 1) / ArrowLengthFactors[size_t(shape)]);
}

bool EndHeadFits(float Length, Extended len) { return 1.2_ext * Length < len; }
bool BeginHeadFits(float Length, Extended len) { return 2.2_ext * Length < len; }

LineHeads PrepareLineHeads(const TCorvex& Surface, float dx, float dy) {
  LineHeads heads;
  const bool begin = Surface.ArrowFlags & ArrowBegin, end = Surface.ArrowFlags & ArrowEnd;
  if (!begin && !end) return heads;
  const float len = float(ext::Sqrt(Extended(dx) * dx + Extended(dy) * dy));
  float length, halfWidth;
  Surface.GetArrowSize(length, halfWidth);
  heads.End = end && EndHeadFits(length, len);
  heads.Begin = begin && BeginHeadFits(length, len);
  // The shift and the offsets are computed for any requested head, also one
  // that did not fit.
  if (len == 0) throw EZeroDivide();
  const float inv = float(1.0_ext / len);
  heads.sx = Round<int16_t>(Extended(length) * dx * inv);
  heads.sy = Round<int16_t>(Extended(length) * dy * inv);
  heads.ox = float(Extended(halfWidth) * dy * inv);
  heads.oy = float(Extended(halfWidth) * dx * inv);
  if (heads.Begin || heads.End) heads.Margin = Trunc<int>(Extended(halfWidth) + 1);
  return heads;
}

// Truncation toward zero puts corners on the negative side of an axis one
// pixel nearer to it than those on the positive side.
std::array<TPoint, 3> HeadTriangle(TPoint Tip, TPoint Base, float ox, float oy) {
  return {Tip, TPoint{Round<int32_t>(Extended(Base.X) + ox), Round<int32_t>(Extended(Base.Y) - oy)},
          TPoint{Round<int32_t>(Extended(Base.X) - ox), Round<int32_t>(Extended(Base.Y) + oy)}};
}
