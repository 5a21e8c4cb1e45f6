// PNG files decode to exactly the colours that Qt's PNG reader gives, for
// every colour type and bit depth, interlaced or not, with transparency,
// gamma and significant-bit chunks (which leave the stored colours as they
// are): files written by libpng with seeded random samples, loaded by
// TBitmap::LoadFromFile and by Qt's reader (converted to 32 bits, its
// alpha dropped) and compared pixel by pixel.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <QImage>
#include <QImageReader>
#include <QString>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "toolkit/graphics/Bitmap.h"

namespace fs = std::filesystem;

namespace {

// Each layout in the list at the end becomes one test: WritePng works out its row size, sample
// bytes and chunk values, Encode writes them with libpng into a fresh folder, and the test reads
// that one file twice, through Qt and through TBitmap. The row size comes from Channels and the
// depth and has to agree with the header Encode sets, because libpng gets bare row pointers with
// no length. The sample bytes depend on the layout alone, so a failure repeats with the same
// picture.
struct PngLayout {
  const char* what;
  int colourType;  // PNG_COLOR_TYPE_...
  int depth;
  bool interlaced = false;
  bool transparency = false;  // a tRNS chunk
  bool gammaAndBits = false;  // gAMA and sBIT chunks
  // 13 is no multiple of 8, so rows under 8 bits a sample end in a partly used byte; 13 x 7 also
  // leaves none of the seven Adam7 passes empty.
  int width = 13, height = 7;
  // Needs 256 x 256 pixels, which is exactly 65536 samples.
  bool everyGreyValue = false;  // 16-bit grey: the samples 0..65535 in order
};
void PrintTo(const PngLayout& c, std::ostream* os) { *os << c.what; }

// The rows as libpng takes them: packed samples, 16-bit ones big-endian.
std::vector<std::vector<uint8_t>> Rows(const PngLayout& c, size_t rowBytes) {
  // Transparency and gamma are not in the seed: RGB at 8 bits gives 208 with or without them, and
  // so the same samples; interlacing makes it 225.
  std::mt19937 random(uint32_t(c.colourType * 100 + c.depth + 17 * c.interlaced));
  std::vector<std::vector<uint8_t>> rows(size_t(c.height), std::vector<uint8_t>(rowBytes));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t i = 0; i < rowBytes; ++i) {
      // Two bytes share a sample. With 512 bytes a row, bytes 0 and 1 of row 1 both give 256,
      // stored as 1 then 0.
      const uint32_t sample = uint32_t(y * rowBytes + i) / 2;
      rows[y][i] = c.everyGreyValue ? uint8_t(i % 2 ? sample : sample >> 8) : uint8_t(random());
    }
  return rows;
}

int Channels(int colourType) {
  return colourType == PNG_COLOR_TYPE_RGB          ? 3
         : colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
         : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                   : 1;
}

// What the writer is given besides the rows.
struct PngChunks {
  std::vector<png_color> palette = std::vector<png_color>(256);
  std::vector<uint8_t> alphas = std::vector<uint8_t>(256);
  png_color_16 transparent{};
  png_color_8 bits{};
};

// libpng reports errors by a long jump back here; everything it uses is
// made before.
bool Encode(std::FILE* file, const PngLayout& c, PngChunks& k, png_bytepp rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Returns 0 at first and non-zero when a later libpng call fails. The rows and chunk vectors
  // belong to the caller, so the jump skips no destructor.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(c.width), png_uint_32(c.height), c.depth, c.colourType,
               c.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (c.colourType == PNG_COLOR_TYPE_PALETTE)
    png_set_PLTE(png, info, k.palette.data(), 1 << c.depth);
  // A palette takes one alpha per entry, 16 at 4 bits; grey and RGB take a count of 0 and the
  // single transparent colour instead.
  if (c.transparency)
    png_set_tRNS(png, info, k.alphas.data(),
                 c.colourType == PNG_COLOR_TYPE_PALETTE ? 1 << c.depth : 0, &k.transparent);
  if (c.gammaAndBits) {
    png_set_gAMA(png, info, 0.7);
    png_set_sBIT(png, info, &k.bits);
  }
  // Writes the chunks set so far, so every png_set_ call has to come before it.
  png_write_info(png, info);
  // Takes whole rows even for an interlaced file; libpng makes the passes itself.
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WritePng(const std::string& path, const PngLayout& c) {
  PngChunks k;
  // The products wrap at 256: entry 7 is (3, 248, 49). Green differs in every entry, so no two are
  // alike and a wrong index shows.
  for (size_t i = 0; i < k.palette.size(); ++i)
    k.palette[i] = {uint8_t(i * 37), uint8_t(255 - i), uint8_t(i * i)};
  for (size_t i = 0; i < k.alphas.size(); ++i) k.alphas[i] = uint8_t(i * 91);
  k.transparent.gray = k.transparent.red = 3;
  k.transparent.green = k.transparent.blue = 5;
  // A significant-bit count may not exceed the sample depth: 5 fits 8 bits and 12 fits 16. A grey
  // layout under 5 bits would need a smaller one.
  k.bits.red = k.bits.green = k.bits.blue = k.bits.gray = k.bits.alpha =
      uint8_t(c.depth > 8 ? 12 : 5);
  // Rounded up to whole bytes: 13 grey pixels of 2 bits are 26 bits, so 4 bytes.
  const size_t rowBytes = (size_t(c.width) * Channels(c.colourType) * c.depth + 7) / 8;
  std::vector<std::vector<uint8_t>> rows = Rows(c, rowBytes);
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = Encode(file, c, k, pointers.data());
  // The close comes first so that it also happens after a failed Encode; it can itself fail when
  // the last buffered bytes are written.
  return std::fclose(file) == 0 && ok;
}

class PngAsQtReadsIt : public testing::TestWithParam<PngLayout> {
 public:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "corvex-png-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the writable string.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    FFolder = pattern;
  }
  void TearDown() override { fs::remove_all(FFolder); }
  fs::path FFolder;
};

TEST_P(PngAsQtReadsIt, GivesQtsColours) {
  const PngLayout& c = GetParam();
  const std::string path = (FFolder / "picture.png").string();
  ASSERT_TRUE(WritePng(path, c));
  QImageReader reader(QString::fromStdString(path));
  // This format is not premultiplied, so a pixel with alpha 0 keeps its colour. A failed read
  // stays a null image through the conversion and is caught below.
  const QImage qt = reader.read().convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(qt.isNull()) << reader.errorString().toStdString();
  TBitmap b;
  b.LoadFromFile(path);
  // Fatal, because the loops index the bitmap by the layout's size.
  ASSERT_EQ(b.Width(), c.width);
  ASSERT_EQ(b.Height(), c.height);
  int differences = 0;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      // Only Qt's value is masked: the top byte of the bitmap's pixel has to be 0 as well.
      const uint32_t want = qt.pixel(x, y) & 0x00FFFFFF, got = b.ScanLine(y)[x];
      // Every difference is counted, but only the first five are printed.
      if (got != want && ++differences <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " instead of "
                      << want;
    }
  EXPECT_EQ(differences, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PngAsQtReadsIt,
    testing::Values(
        PngLayout{"grey, 1 bit", PNG_COLOR_TYPE_GRAY, 1},
        PngLayout{"grey, 2 bits", PNG_COLOR_TYPE_GRAY, 2},
        PngLayout{"grey, 4 bits", PNG_COLOR_TYPE_GRAY, 4},
        PngLayout{"grey, 8 bits", PNG_COLOR_TYPE_GRAY, 8},
        PngLayout{"grey, 8 bits, a transparent value", PNG_COLOR_TYPE_GRAY, 8, false, true},
        PngLayout{"grey, 16 bits, every value", PNG_COLOR_TYPE_GRAY, 16, false, false, false, 256,
                  256, true},
        PngLayout{"grey and alpha, 8 bits", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        PngLayout{"grey and alpha, 16 bits", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
        PngLayout{"RGB, 8 bits", PNG_COLOR_TYPE_RGB, 8},
        PngLayout{"RGB, 8 bits, a transparent colour", PNG_COLOR_TYPE_RGB, 8, false, true},
        PngLayout{"RGB, 16 bits", PNG_COLOR_TYPE_RGB, 16},
        PngLayout{"RGBA, 8 bits", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        PngLayout{"RGBA, 16 bits", PNG_COLOR_TYPE_RGB_ALPHA, 16},
        PngLayout{"palette, 1 bit", PNG_COLOR_TYPE_PALETTE, 1},
        PngLayout{"palette, 2 bits", PNG_COLOR_TYPE_PALETTE, 2},
        PngLayout{"palette, 4 bits", PNG_COLOR_TYPE_PALETTE, 4},
        PngLayout{"palette, 8 bits", PNG_COLOR_TYPE_PALETTE, 8},
        PngLayout{"palette, 8 bits, with alphas", PNG_COLOR_TYPE_PALETTE, 8, false, true},
        PngLayout{"interlaced RGB, 8 bits", PNG_COLOR_TYPE_RGB, 8, true},
        PngLayout{"interlaced grey, 2 bits", PNG_COLOR_TYPE_GRAY, 2, true},
        PngLayout{"interlaced palette, 4 bits", PNG_COLOR_TYPE_PALETTE, 4, true},
        PngLayout{"interlaced RGBA, 16 bits", PNG_COLOR_TYPE_RGB_ALPHA, 16, true},
        PngLayout{"RGB, 8 bits, with gamma and significant bits", PNG_COLOR_TYPE_RGB, 8, false,
                  false, true},
        PngLayout{"grey, 16 bits, with gamma and significant bits", PNG_COLOR_TYPE_GRAY, 16, false,
                  false, true}));

}  // namespace
