#include "toolkit/imageio/PngDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "toolkit/graphics/Types.h"
#include "toolkit/imageio/ViewDevice.h"

namespace imageio {
namespace {

// What libpng's callbacks reach. libpng reports errors by a long jump back
// into ReadRows, so nothing between it and them may need a destructor.
struct PngRead {
  ViewDevice* device = nullptr;
  bool outOfMemory = false;
  char error[160] = {};
};

void OnError(png_structp png, png_const_charp message) {
  auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
  std::snprintf(read->error, sizeof read->error, "%s", message);
  read->outOfMemory = std::strcmp(message, "Out of memory") == 0;
  std::longjmp(png_jmpbuf(png), 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep data, size_t size) {
  auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
  if (read->device->read(reinterpret_cast<char*>(data), qint64(size)) != qint64(size))
    png_error(png, "the file ends inside its PNG data");
}

// Every pixel as blue, green, red and one more byte (the alpha, or a
// filler), 8 bits each; palettes and grey expanded to colours.
void AskForBgrx(png_structp png, png_infop info) {
  const int colourType = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  // round(v * 255 / 65535), which is Qt's rounding of 16-bit channels.
  if (depth == 16) png_set_scale_16(png);
  if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

bool ReadRows(png_structp png, png_infop info, PngRead& read, png_bytepp rows, int32_t width,
              int32_t height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &read, &OnRead);
  png_read_info(png, info);
  if (png_get_image_width(png, info) != png_uint_32(width) ||
      png_get_image_height(png, info) != png_uint_32(height))
    png_error(png, "its size differs from its header's");
  AskForBgrx(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected pixel layout");
  png_read_image(png, rows);
  return true;
}

}  // namespace

bool DecodePng(InputFile& file, const DecoderView& view, int32_t width, int32_t height,
               TBitmap::TPictureStore& store, std::string& error) {
  store.Width = width;
  store.Height = height;
  store.Pixels.assign(size_t(width) * size_t(height), 0);
  // Row 0 of the picture is the top row, the last of the store.
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y)
    rows[size_t(y)] =
        reinterpret_cast<png_bytep>(store.Pixels.data() + size_t(height - 1 - y) * size_t(width));
  ViewDevice device(file, view);
  PngRead read;
  read.device = &device;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, &OnError, &OnWarning);
  if (!png) throw std::bad_alloc();
  png_infop info = png_create_info_struct(png);
  const bool haveInfo = info != nullptr;
  const bool done = haveInfo && ReadRows(png, info, read, rows.data(), width, height);
  png_destroy_read_struct(&png, haveInfo ? &info : nullptr, nullptr);
  if (!haveInfo || read.outOfMemory) throw std::bad_alloc();
  if (!done) {
    error = read.error;
    return false;
  }
  for (uint32_t& p : store.Pixels) p &= kColourBits;
  return true;
}

}  // namespace imageio
