// A picture copy whose error says why the picture does not fit.
#include <cstdlib>
#include <string>

#include "script/Script.h"
#include "toolkit/graphics/Exceptions.h"
#include "toolkit/graphics/Extended.h"

namespace script {

namespace {

// Why a picture of sw x sh pixels cannot be copied into a destination of
// dw x dh, by the picture copy's own arithmetic of the output size.
std::string WhyPictureDoesNotFit(int64_t sw, int64_t sh, int64_t dw, int64_t dh, bool fullSource) {
  const auto size = [](int64_t w, int64_t h) {
    return std::to_string(w) + " x " + std::to_string(h);
  };
  const std::string why = "Cannot fit the picture " + size(sw, sh) + " into " + size(dw, dh) + ": ";
  if (sw == 0 || sh == 0) return why + "it has no pixels";
  const float sx = float(Extended(dw) / sw), sy = float(Extended(dh) / sh);
  const float s = fullSource ? (sx > sy ? sy : sx) : (sx < sy ? sy : sx);
  const int64_t w = fullSource ? int64_t(Extended(sw) * s) : dw;
  const int64_t h = fullSource ? int64_t(Extended(sh) * s) : dh;
  if (w == 0 && h == 0) return why + "it would be 0 x 0 pixels";
  if (w == 0) return why + "it would be 0 pixels wide";
  if (h == 0) return why + "it would be 0 pixels high";
  if (w > 65535 || h > 65535)
    return why + "it would be " + size(w, h) + " pixels, more than 65535 on a side";
  if (Extended(s) > 1000.0_ext) return why + "it would be enlarged more than 1000 times";
  return why + "it would reach past the 16-bit coordinates";
}

}  // namespace

void PutPictureExplained(TCorvex& surface, const TRect& Dest, const TCorvex& Picture,
                         const TRect& Src) {
  const auto why = [&] {
    const auto extent = [](int32_t a, int32_t b) { return std::llabs(int64_t(b) - a); };
    return WhyPictureDoesNotFit(extent(Src.Left, Src.Right), extent(Src.Top, Src.Bottom),
                                extent(Dest.Left, Dest.Right), extent(Dest.Top, Dest.Bottom),
                                surface.StretchMode == 0);
  };
  try {
    surface.PutPicture(Dest, Picture, Src);
  } catch (const ERangeError&) {
    throw ERangeError(why());
  } catch (const EZeroDivide&) {
    throw EZeroDivide(why());
  }
}

}  // namespace script
