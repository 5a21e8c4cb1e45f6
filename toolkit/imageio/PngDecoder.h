#pragma once
// Decoding a PNG picture with libpng, the library under Qt's PNG reader,
// straight into the bottom-up store, once: libpng gives every pixel as
// blue, green, red and a fourth byte, in 8 bits per channel (16-bit
// channels rounded to the nearest 8-bit value, as Qt converts them), into
// the store's rows. The memory is the store and libpng's few rows; Qt's
// reader would first decode a 16-bit picture into 8 bytes a pixel.
#include <cstdint>
#include <string>

#include "toolkit/graphics/Bitmap.h"
#include "toolkit/imageio/FileBytes.h"

namespace imageio {

// Decodes the PNG that `view` gives of `file`, whose header announces
// `width` x `height` pixels (within the bitmap's limits). On damaged data
// gives false with libpng's reason in `error`; raises std::bad_alloc when
// memory runs out.
bool DecodePng(InputFile& file, const DecoderView& view, int32_t width, int32_t height,
               TBitmap::TPictureStore& store, std::string& error);

}  // namespace imageio
