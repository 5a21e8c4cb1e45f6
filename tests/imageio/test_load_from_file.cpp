// TBitmap::LoadFromFile on real files written by the tests: BMP variants
// written byte by byte, PNG and JPEG written by Qt, GIF written byte by
// byte, and broken files of each kind.
#include <gtest/gtest.h>
#include <malloc.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/AsciiPicture.h"
#include "support/InChild.h"
#include "surface/Corvex.h"
#include "toolkit/graphics/Bitmap.h"
#include "toolkit/graphics/Exceptions.h"

namespace fs = std::filesystem;

namespace {

// Little-endian byte strings.
struct Bytes : std::vector<uint8_t> {
  // Keeps the low eight bits of v and drops the rest, so callers may pass a wider value. It
  // returns the object itself, which lets a whole header be written as one chained expression in
  // file order.
  Bytes& U8(unsigned v) {
    push_back(uint8_t(v));
    return *this;
  }
  Bytes& U16(unsigned v) { return U8(v & 0xFF).U8(v >> 8 & 0xFF); }
  // The low half goes out first and U16 splits it again: 0x00C81E32 becomes the bytes 32 1E C8 00.
  Bytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  // High byte first, as PNG wants its chunk lengths, sizes and checksums. The other number writers
  // of this type put the low byte first.
  Bytes& BE32(uint32_t v) { return U8(v >> 24).U8(v >> 16 & 0xFF).U8(v >> 8 & 0xFF).U8(v & 0xFF); }
  // Copies the characters without the terminating zero, so a four-letter chunk name takes exactly
  // four bytes.
  Bytes& Text(const char* s) {
    while (*s) U8(uint8_t(*s++));
    return *this;
  }
  // The argument must be another object than this one: inserting a vector's own range into itself
  // is not allowed.
  Bytes& Append(const std::vector<uint8_t>& more) {
    insert(end(), more.begin(), more.end());
    return *this;
  }
  // Counts from the start of this object, not of the file. Each row is therefore packed in a Bytes
  // of its own before it is appended; 33 bytes of 24-bit pixels become 36. A size that already
  // fits gets no padding.
  Bytes& PadTo(size_t multiple) {
    while (size() % multiple) U8(0);
    return *this;
  }
};

// Pictures as letters; the letter's distance from 'A' is its palette index.
using Picture = std::vector<std::string>;
// Eleven pixels a row leave padding at each depth that the tests pack: 6 bytes of 4-bit indices
// grow to 8, 11 of 8-bit to 12, 22 of 16-bit to 24. The first and last rows differ, so a picture
// loaded upside down is noticed, and the rows mix long runs with changing pixels for the
// run-length writer.
const Picture kFourColours = {"ABBBCCDDAAB", "AAAAAAAAAAA", "DCBADCBADCB", "BBBBAAACCCD",
                              "CDCDCDCDCDC"};
// Uses the letters A and B alone, since a 1-bit index has no room for more. A row takes two bytes,
// of which the second holds three pixels, and two bytes of padding.
const Picture kTwoColours = {"ABBBAAAABBA", "AAAAAAAAAAA", "BABABABABAB", "BBBBBBBBBBB",
                             "ABAABBAAABB"};
// Written as $00RRGGBB with a zero top byte, the form in which the tests expect loaded pixels.
// Red, green and blue differ in the first two colours, so swapped channels do not go unnoticed.
const std::vector<uint32_t> kPalette = {0x00C81E32, 0x0012AB9C, 0x00FFFFFF, 0x00000000};

// Ends each row with a line break just as Shown does, so comparing the two strings checks width
// and height along with the pixels.
std::string Letters(const Picture& p) {
  std::string out;
  for (const std::string& row : p) out += row + "\n";
  return out;
}

// What a bitmap shows, in the letters of a palette.
std::string Shown(const TBitmap& b, const std::vector<uint32_t>& palette) {
  std::string out;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      // The whole 32-bit value is compared, top byte included. A pixel that kept an alpha byte
      // matches no palette entry and shows as a question mark.
      const uint32_t p = b.ScanLine(y)[x];
      char c = '?';
      // The search goes on after a match, so of two equal palette entries the later letter wins.
      // Palettes passed here should hold distinct colours; the filler entries that Padded adds are
      // left out for that reason.
      for (size_t i = 0; i < palette.size(); ++i)
        if (palette[i] == p) c = char('A' + i);
      out += c;
    }
    out += '\n';
  }
  return out;
}

// Expects a capital letter from A on; there is no range check, and the result is used directly as
// an index into the palettes.
int Index(char letter) { return letter - 'A'; }

// --- BMP, byte by byte ---

struct BmpLayout {
  // Any size other than 12, 108 and 124 gets the 40-byte layout with the given number in its size
  // field. The tests use that to announce a header of 64 bytes.
  int headerSize = 40;            // 12: the old core header; 40; 108 (V4); 124 (V5)
  // The sign is written to the file as it stands and does not reorder anything. A negative height
  // needs pixels that were packed top-down, and a positive one pixels packed bottom-up.
  int32_t width = 0, height = 0;  // a negative height stores the rows top-down
  uint16_t bpp = 24;
  uint32_t compression = 0;       // 0 RGB, 1 RLE8, 2 RLE4, 3 bit fields
  std::vector<uint32_t> palette;  // $00RRGGBB
  // Written for V4 and V5 headers, or after a 40-byte header when compression is 3. In other
  // layouts they are ignored.
  std::vector<uint32_t> masks;    // red, green, blue (and alpha)
  Bytes pixels;                   // as stored in the file
};

// Builds the info header and the palette first, because the 14-byte file header in front of them
// needs their sizes. Nothing checks that the pixels fit the announced size, which lets the tests
// describe files whose header and contents disagree.
Bytes BmpFile(const BmpLayout& b) {
  Bytes info;
  if (b.headerSize == 12) {
    // The core header has 16-bit sizes and no fields for compression or palette length: 4 + 2 + 2
    // + 2 + 2 bytes make its 12.
    info.U32(12).U16(uint16_t(b.width)).U16(uint16_t(b.height)).U16(1).U16(b.bpp);
  } else {
    info.U32(b.headerSize).U32(uint32_t(b.width)).U32(uint32_t(b.height)).U16(1).U16(b.bpp);
    info.U32(b.compression).U32(uint32_t(b.pixels.size())).U32(2835).U32(2835);
    // The real number of palette entries is announced, so a palette of four colours at 8 bits is a
    // short palette and not a damaged file.
    info.U32(uint32_t(b.palette.size())).U32(0);
    if (b.headerSize >= 108) {
      // A V4 header has the masks inside it: 40 bytes, four masks of 4, the colour space and
      // twelve zero words give 40 + 16 + 4 + 48 = 108. A mask that the layout lacks is written as
      // 0.
      for (size_t i = 0; i < 4; ++i) info.U32(i < b.masks.size() ? b.masks[i] : 0);
      info.U32(0x73524742);                      // 'sRGB'
      for (int i = 0; i < 12; ++i) info.U32(0);  // end points and gamma
      // Four more words turn the 108 bytes of V4 into the 124 of V5.
      if (b.headerSize == 124) info.U32(4).U32(0).U32(0).U32(0);
    } else if (b.compression == 3) {
      // With the 40-byte header the masks follow it as separate words. They go into info so that
      // the pixel offset below counts them: three masks give 14 + 40 + 12 = 66.
      for (uint32_t m : b.masks) info.U32(m);
    }
  }
  Bytes palette;
  for (uint32_t c : b.palette) {
    palette.U8(c & 0xFF).U8(c >> 8 & 0xFF).U8(c >> 16 & 0xFF);
    // Core header palettes have three bytes an entry, blue, green, red; the later headers have a
    // fourth, unused byte.
    if (b.headerSize != 12) palette.U8(0);
  }
  // The pixels begin right after the palette. With a 40-byte header and 256 colours that is 14 +
  // 40 + 1024 = 1078, and with no palette 54.
  const uint32_t offset = uint32_t(14 + info.size() + palette.size());
  Bytes file;
  file.Text("BM").U32(uint32_t(offset + b.pixels.size())).U32(0).U32(offset);
  return file.Append(info).Append(palette).Append(b.pixels);
}

// The rows in file order: bottom-up, or top-down.
std::vector<std::string> FileOrder(const Picture& p, bool topDown) {
  // The caller has to pass the direction that matches the sign of the layout's height, since the
  // two are not tied together.
  return topDown ? p : Picture(p.rbegin(), p.rend());
}

// Palette indices of 1, 4 or 8 bits, leftmost pixel in the high bits, each
// row padded to 4 bytes.
Bytes PackIndices(const Picture& p, int bpp) {
  Bytes out;
  for (const std::string& row : FileOrder(p, false)) {
    Bytes packed;
    for (size_t x = 0; x < row.size(); ++x) {
      const size_t bit = x * bpp;
      // Starts a new byte whenever the pixel's first bit falls on a byte boundary: at each pixel
      // for 8 bits, at every second for 4, at every eighth for 1.
      if (bit % 8 == 0) packed.U8(0);
      // The shift puts the leftmost pixel highest. At 4 bits pixel 0 shifts by 4 and pixel 1 by 0;
      // at 1 bit pixel 10 has bit number 10, lands in the second byte and shifts by 8 - 1 - 2 = 5.
      packed.back() |= uint8_t(Index(row[x]) << (8 - bpp - bit % 8));
    }
    out.Append(packed.PadTo(4));
  }
  return out;
}

// Each pixel as a word of `bytes` bytes (colour or bit fields), rows padded.
Bytes PackWords(const Picture& p, int bytes, const std::function<uint32_t(char)>& word,
                bool topDown) {
  Bytes out;
  for (const std::string& row : FileOrder(p, topDown)) {
    Bytes packed;
    // The low byte of the word comes first. With three bytes the top byte is not written, so
    // 0x00C81E32 is stored as 32 1E C8, the blue, green, red order of a 24-bit BMP.
    for (char c : row)
      for (int i = 0; i < bytes; ++i) packed.U8(word(c) >> (8 * i) & 0xFF);
    out.Append(packed.PadTo(4));
  }
  return out;
}

// Run-length data: runs of one index as encoded runs, stretches of three or
// more changing pixels in absolute mode, an end of line after each row and
// an end of bitmap at the end.
Bytes RunLength(const Picture& p, int bpp) {
  // Counts are written as single bytes, so a row may be at most 255 pixels wide. The two escape
  // forms and the encoded runs are chosen afresh at each position, and a run does not cross the
  // end of a row.
  Bytes out;
  const auto rows = FileOrder(p, false);
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::string& row = rows[r];
    const size_t w = row.size();
    for (size_t x = 0; x < w;) {
      // Counts the pixels from x on that differ from their right neighbour; the last pixel of a
      // row counts as well. In ABBBCCDDAAB it is 1 at the first A and 0 at the first B, while
      // DCBADCBADCB gives 11.
      size_t changing = 0;
      while (x + changing < w &&
             (x + changing + 1 == w || row[x + changing] != row[x + changing + 1]))
        ++changing;
      // Absolute mode starts at three because a zero followed by 0, 1 or 2 already means end of
      // line, end of bitmap or a skip. One or two changing pixels are written as runs instead.
      if (changing >= 3) {
        out.U8(0).U8(uint8_t(changing));
        Bytes literal;
        // At 4 bits two pixels share a byte, the first in the high half. An odd count leaves the
        // last low half zero.
        for (size_t i = 0; i < changing; ++i) {
          const int v = Index(row[x + i]);
          if (bpp == 8)
            literal.U8(v);
          else if (i % 2 == 0)
            literal.U8(v << 4);
          else
            literal.back() |= uint8_t(v);
        }
        // Absolute data has to end on a 16-bit boundary. Eleven pixels at 8 bits take 12 bytes
        // here, while at 4 bits they take 6 and need no filler.
        out.Append(literal.PadTo(2));
        x += changing;
      } else {
        // A run is at least one pixel long, so x moves on even where nothing repeats. ABBBCCDDAAB
        // is written as the pairs 1 0, 3 1, 2 2, 2 3, 2 0, 1 1.
        size_t run = 1;
        while (x + run < w && row[x + run] == row[x]) ++run;
        const int v = Index(row[x]);
        // An RLE4 run alternates between the two halves of its second byte, so both halves hold
        // the same index to give one colour.
        out.U8(uint8_t(run)).U8(bpp == 8 ? v : (v << 4 | v));
        x += run;
      }
    }
    // The last stored row gets no end of line; the end of bitmap that follows closes it.
    if (r + 1 < rows.size()) out.U8(0).U8(0);
  }
  return out.U8(0).U8(1);
}

// --- GIF, byte by byte ---

// An 8-colour GIF. The LZW codes stay 4 bits wide: a clear code comes
// before the table could grow.
Bytes GifFile(const Picture& p, const std::vector<uint32_t>& palette, uint16_t width = 0,
              uint16_t height = 0) {
  // A size of 0 means the picture's own. Another size goes into both the screen and the picture
  // descriptor while the coded pixels stay the same, which lets a small file claim a huge picture.
  const uint16_t w = width ? width : uint16_t(p[0].size()),
                 h = height ? height : uint16_t(p.size());
  Bytes out;
  out.Text("GIF89a").U16(w).U16(h).U8(0xF2).U8(0).U8(0);  // global table of 8 colours
  for (size_t i = 0; i < 8; ++i) {
    // The table has to have its eight entries whatever the palette's length, so missing colours
    // are filled with black.
    const uint32_t c = i < palette.size() ? palette[i] : 0;
    out.U8(c >> 16 & 0xFF).U8(c >> 8 & 0xFF).U8(c & 0xFF);
  }
  // The picture descriptor: placed at 0, 0, with the same size as the screen, no colour table of
  // its own and no interlacing.
  out.U8(0x2C).U16(0).U16(0).U16(w).U16(h).U8(0);
  // A minimum code size of 3 bits makes 0 to 7 the colours, 8 the clear code and 9 the end code,
  // and codes begin one bit wider, at 4.
  constexpr int kMinCodeSize = 3, kClear = 8, kEnd = 9, kCodeBits = 4;
  Bytes codes;
  uint32_t bits = 0;
  int count = 0;
  auto putCode = [&](int code) {
    // Codes fill each byte from the low bits up. The clear code 8 followed by colour 0 gives the
    // byte 08.
    bits |= uint32_t(code) << count;
    count += kCodeBits;
    while (count >= 8) {
      codes.U8(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  };
  int sinceClear = 0;
  putCode(kClear);
  for (const std::string& row : p)
    for (char c : row) {
      // The limit is 8 - 3 = 5 colours between two clear codes. After a clear code the first
      // colour adds no table entry and the next four add entries 10 to 13. The decoder's table
      // thus stays below 16, where it would switch to 5-bit codes and misread what follows.
      if (sinceClear == (1 << kMinCodeSize) - 3) {
        putCode(kClear);
        sinceClear = 0;
      }
      putCode(Index(c));
      ++sinceClear;
    }
  putCode(kEnd);
  // Writes the half byte that an odd number of codes leaves. A picture of 55 pixels takes 11 clear
  // codes, 55 colours and an end code, 67 codes in all, or 33 bytes and a half.
  if (count) codes.U8(bits & 0xFF);
  out.U8(kMinCodeSize);
  // GIF data comes in blocks with a length byte in front, which limits a block to 255 bytes.
  for (size_t i = 0; i < codes.size(); i += 255) {
    const size_t n = std::min<size_t>(255, codes.size() - i);
    out.U8(uint8_t(n))
        .Append(std::vector<uint8_t>(codes.begin() + long(i), codes.begin() + long(i + n)));
  }
  // The empty block ends the picture data, and 0x3B ends the file.
  return out.U8(0).U8(0x3B);
}

// A GIF of a black and a white colour whose picture data is the given
// 3-bit codes (minimum code size 2: 4 clears, 5 ends), in one sub-block.
Bytes GifOfCodes(uint16_t width, uint16_t height, const std::vector<int>& codes) {
  Bytes out;
  out.Text("GIF89a").U16(width).U16(height).U8(0x80).U8(0).U8(0);
  out.U8(0).U8(0).U8(0).U8(0xFF).U8(0xFF).U8(0xFF);
  out.U8(0x2C).U16(0).U16(0).U16(width).U16(height).U8(0).U8(2);
  Bytes data;
  uint32_t bits = 0;
  int count = 0;
  for (int code : codes) {
    bits |= uint32_t(code) << count;
    for (count += 3; count >= 8; count -= 8, bits >>= 8) data.U8(bits & 0xFF);
  }
  if (count) data.U8(bits & 0xFF);
  return out.U8(uint8_t(data.size())).Append(data).U8(0).U8(0x3B);
}

const std::vector<uint8_t> kStartOfScan = {0xFF, 0xDA};

// --- PNG chunks, for a header the tests make up ---

uint32_t Crc32(const uint8_t* data, size_t size) {
  // The CRC-32 that PNG uses, worked out bit by bit without a table: it starts with all bits set,
  // shifts right and is inverted at the end.
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

// The argument begins with the four letters of the chunk type and must be at least that long,
// since the length field leaves those letters out by subtracting 4. The checksum covers the type
// and the data but not the length.
Bytes& PngChunk(Bytes& out, const Bytes& typeAndData) {
  return out.BE32(uint32_t(typeAndData.size() - 4))
      .Append(typeAndData)
      .BE32(Crc32(typeAndData.data(), typeAndData.size()));
}

// A PNG whose header announces a size, with a few bytes of image data.
Bytes PngOfSize(uint32_t width, uint32_t height) {
  Bytes out;
  out.U8(0x89).Text("PNG").U8(0x0D).U8(0x0A).U8(0x1A).U8(0x0A);
  // Eight bits a channel, colour type 2 for RGB, no interlacing. The header is well formed and has
  // a correct checksum, so the announced size is what a loader can object to.
  PngChunk(out, Bytes().Text("IHDR").BE32(width).BE32(height).U8(8).U8(2).U8(0).U8(0).U8(0));
  // Eight zero bytes are no valid zlib stream. The cases that use this file expect an error about
  // the size, so the loader has to refuse it before it decodes any image data.
  PngChunk(out, Bytes().Text("IDAT").U32(0).U32(0));
  return PngChunk(out, Bytes().Text("IEND"));
}

// --- Files ---

class ImageFiles : public testing::Test {
 public:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "corvex-imageio-XXXXXX").string();
    // mkdtemp replaces the six X in place, which is why the pattern is a local string that can be
    // written to. Each test gets a folder of its own and can reuse file names freely.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    FFolder = pattern;
  }
  // Symbolic links are removed as links and not followed, so the tests may leave a link to a
  // device behind.
  void TearDown() override { fs::remove_all(FFolder); }

  // Builds the name and creates nothing, which the tests use for a missing file, and for links and
  // a FIFO that they make themselves.
  std::string PathOf(const std::string& name) const { return (FFolder / name).string(); }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    // The stream is closed when this function returns, so the file is complete by the time the
    // caller has the path. An existing file of that name is replaced; a folder within the name has
    // to exist already.
    std::ofstream out(PathOf(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return PathOf(name);
  }

  std::vector<uint8_t> Read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  // A picture as a Qt image, written by Qt's own writer.
  std::string SaveWithQt(const std::string& name, const QImage& image, const char* format,
                         int quality = -1) {
    // A failed save is recorded as a test failure but does not stop the test, and the path is
    // returned all the same.
    EXPECT_TRUE(image.save(QString::fromStdString(PathOf(name)), format, quality)) << name;
    return PathOf(name);
  }

  fs::path FFolder;
};

QImage QtPicture(const Picture& p, const std::vector<uint32_t>& palette, QImage::Format format) {
  // Draws in plain 32-bit colour and converts at the end, so that setPixel can take colours
  // whatever the wanted format.
  QImage image(int(p[0].size()), int(p.size()), QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, 0xFF000000 | palette[Index(p[y][x])]);
  return image.convertToFormat(format);
}

// --- The loaded pictures ---

struct BmpCase {
  const char* what;
  BmpLayout layout;
  Picture picture;
  std::vector<uint32_t> colours;  // what each letter loads as
};
// GoogleTest calls this to describe a parameter. Without it the report would print the raw bytes
// of the structure.
void PrintTo(const BmpCase& c, std::ostream* os) { *os << c.what; }

// 16-bit words of the palette colours, and what they load as: the 5 or 6
// bits of each channel shifted up, as the Windows loader does.
uint32_t Word555(char c) {
  // For A, 0x00C81E32, the channels 200, 30 and 50 shift down to 25, 3 and 6, which gives the word
  // 0x6466. The top bit stays 0.
  const uint32_t rgb = kPalette[Index(c)];
  return (rgb >> 19 & 31) << 10 | (rgb >> 11 & 31) << 5 | (rgb >> 3 & 31);
}
uint32_t Word565(char c) {
  // Green keeps six bits here, so it shifts down by 2 instead of 3. For A the channels become 25,
  // 7 and 6 and the word is 0xC8E6.
  const uint32_t rgb = kPalette[Index(c)];
  return (rgb >> 19 & 31) << 11 | (rgb >> 10 & 63) << 5 | (rgb >> 3 & 31);
}
std::vector<uint32_t> Loaded555() {
  std::vector<uint32_t> out;
  // The lost low bits are expected to come back as zeros and not as copies of the high bits: A
  // loads as 0x00C81830, and white as 0x00F8F8F8.
  for (uint32_t rgb : kPalette) out.push_back(rgb & 0x00F8F8F8);
  return out;
}
std::vector<uint32_t> Loaded565() {
  std::vector<uint32_t> out;
  // The green mask is wider by one bit than in the 5-5-5 case, so A loads as 0x00C81C30.
  for (uint32_t rgb : kPalette) out.push_back(rgb & 0x00F8FCF8);
  return out;
}

std::vector<uint32_t> Padded(std::vector<uint32_t> palette, size_t size) {
  // The grey filler is none of the colours in kPalette, so a pixel that is read with a wrong,
  // higher index shows as a question mark.
  palette.resize(size, 0x00808080);
  return palette;
}

// Other tests pick layouts from this list by position: 2 is the 8-bit file with a short palette, 3
// the one with 256 colours and 5 the RLE8 file. New cases belong after those, or the indices have
// to be changed with them.
std::vector<BmpCase> BmpCases() {
  const auto bgr = [](char c) { return kPalette[Index(c)]; };
  // A 32-bit word with an alpha byte that the loader drops.
  const auto withAlpha = [](char c) {
    // The top bytes are 0x11, 0x51, 0x91 and 0xD1 for A to D. None is zero, so a loader that lets
    // the byte through is caught at any pixel.
    return uint32_t(0x11 + 0x40 * Index(c)) << 24 | kPalette[Index(c)];
  };
  // Must match the 11 x 5 letters of the two pictures. The braces below fill BmpLayout in the
  // order of its fields, so a field added in the middle of that structure shifts the values here.
  const int w = 11, h = 5;
  return {
      {"1-bit",
       {40, w, h, 1, 0, {kPalette[0], kPalette[1]}, {}, PackIndices(kTwoColours, 1)},
       kTwoColours,
       kPalette},
      {"4-bit, 16 colours",
       {40, w, h, 4, 0, Padded(kPalette, 16), {}, PackIndices(kFourColours, 4)},
       kFourColours,
       kPalette},
      {"8-bit, a short palette",
       {40, w, h, 8, 0, kPalette, {}, PackIndices(kFourColours, 8)},
       kFourColours,
       kPalette},
      {"8-bit, 256 colours",
       {40, w, h, 8, 0, Padded(kPalette, 256), {}, PackIndices(kFourColours, 8)},
       kFourColours,
       kPalette},
      {"8-bit, the old core header",
       {12, w, h, 8, 0, Padded(kPalette, 256), {}, PackIndices(kFourColours, 8)},
       kFourColours,
       kPalette},
      {"RLE8",
       {40, w, h, 8, 1, Padded(kPalette, 256), {}, RunLength(kFourColours, 8)},
       kFourColours,
       kPalette},
      {"RLE4",
       {40, w, h, 4, 2, Padded(kPalette, 16), {}, RunLength(kFourColours, 4)},
       kFourColours,
       kPalette},
      {"16-bit 5-5-5",
       {40, w, h, 16, 0, {}, {}, PackWords(kFourColours, 2, Word555, false)},
       kFourColours,
       Loaded555()},
      {"16-bit 5-6-5 bit fields",
       {40, w, h, 16, 3, {}, {0xF800, 0x07E0, 0x001F}, PackWords(kFourColours, 2, Word565, false)},
       kFourColours,
       Loaded565()},
      {"24-bit",
       {40, w, h, 24, 0, {}, {}, PackWords(kFourColours, 3, bgr, false)},
       kFourColours,
       kPalette},
      {"24-bit top-down",
       {40, w, -h, 24, 0, {}, {}, PackWords(kFourColours, 3, bgr, true)},
       kFourColours,
       kPalette},
      {"24-bit, the old core header",
       {12, w, h, 24, 0, {}, {}, PackWords(kFourColours, 3, bgr, false)},
       kFourColours,
       kPalette},
      {"32-bit with an unused top byte",
       {40, w, h, 32, 0, {}, {}, PackWords(kFourColours, 4, withAlpha, false)},
       kFourColours,
       kPalette},
      {"32-bit bit fields",
       {40, w, h, 32, 3, {}, {0xFF0000, 0xFF00, 0xFF}, PackWords(kFourColours, 4, bgr, false)},
       kFourColours,
       kPalette},
      {"32-bit V5 header with alpha",
       {124,
        w,
        h,
        32,
        3,
        {},
        {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        PackWords(kFourColours, 4, withAlpha, false)},
       kFourColours,
       kPalette},
      {"32-bit V4 header with alpha, top-down",
       {108,
        w,
        -h,
        32,
        3,
        {},
        {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        PackWords(kFourColours, 4, withAlpha, true)},
       kFourColours,
       kPalette},
  };
}

class LoadBmp : public ImageFiles, public testing::WithParamInterface<BmpCase> {};

TEST_P(LoadBmp, GivesEveryPixelWithAZeroTopByte) {
  const BmpCase& c = GetParam();
  const std::string path = Write("picture.bmp", BmpFile(c.layout));
  // Starts with another size, so that the load has to replace the bitmap's dimensions and its
  // store.
  TBitmap b(3, 2);
  b.LoadFromFile(path);
  EXPECT_EQ(b.Width(), 11);
  EXPECT_EQ(b.Height(), 5);
  // Row 0 of the bitmap is compared with the top row of the letters, whichever way round the file
  // stored its rows.
  EXPECT_EQ(Shown(b, c.colours), Letters(c.picture));
}

INSTANTIATE_TEST_SUITE_P(Variants, LoadBmp, testing::ValuesIn(BmpCases()));

TEST_F(ImageFiles, Reads24BitBmpWrittenByQt) {
  const std::string path =
      SaveWithQt("qt.bmp", QtPicture(kFourColours, kPalette, QImage::Format_RGB888), "BMP");
  TBitmap b;
  b.LoadFromFile(path);
  EXPECT_EQ(Shown(b, kPalette), Letters(kFourColours));
}

TEST_F(ImageFiles, ReadsBackA32BitFileSavedBySaveToFile) {
  TBitmap saved(37, 23);
  // A fixed seed gives the same pixels in each run, so a failure can be repeated. Random colours
  // cover far more values than the four of the palette.
  std::mt19937 g(11);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) saved.ScanLine(y)[x] = g() & 0x00FFFFFF;
  const std::string path = PathOf("saved.bmp");
  saved.SaveToFile(path);
  TBitmap loaded(5, 5);
  loaded.LoadFromFile(path);
  ASSERT_EQ(loaded.Width(), 37);
  ASSERT_EQ(loaded.Height(), 23);
  // Compares pixel by pixel with ASSERT, so the test stops at the first difference and names its
  // position instead of reporting up to 851 of them.
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x)
      ASSERT_EQ(loaded.ScanLine(y)[x], saved.ScanLine(y)[x]) << x << "," << y;
}

struct PngCase {
  const char* what;
  QImage::Format format;
  std::vector<uint32_t> colours;  // QImage pixels (#AARRGGBB) that go in
  // Differs from the colours that go in by its zero top byte.
  std::vector<uint32_t> loaded;   // what each letter loads as
};
void PrintTo(const PngCase& c, std::ostream* os) { *os << c.what; }

class LoadPng : public ImageFiles, public testing::WithParamInterface<PngCase> {};

TEST_P(LoadPng, GivesEveryPixelExactly) {
  const PngCase& c = GetParam();
  // Except for the indexed case the pixels are first set in ARGB32, whose colours are not
  // multiplied by alpha. That keeps 0x0112AB9C intact; multiplied by an alpha of 1 its colour
  // would be lost.
  QImage image(11, 5, c.format == QImage::Format_Indexed8 ? c.format : QImage::Format_ARGB32);
  if (c.format == QImage::Format_Indexed8)
    image.setColorTable(QList<QRgb>(c.colours.begin(), c.colours.end()));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 11; ++x) {
      const int i = Index(kFourColours[y][x]);
      // For an indexed image setPixel takes an index into the colour table, so the table has to be
      // set before this loop.
      image.setPixel(x, y, c.format == QImage::Format_Indexed8 ? uint32_t(i) : c.colours[i]);
    }
  // The conversion decides which kind of PNG Qt writes. It does nothing for the images that are
  // already in the wanted format.
  const std::string path = SaveWithQt("picture.png", image.convertToFormat(c.format), "PNG");
  TBitmap b;
  b.LoadFromFile(path);
  EXPECT_EQ(Shown(b, c.loaded), Letters(kFourColours));
}

INSTANTIATE_TEST_SUITE_P(
    Variants, LoadPng,
    testing::Values(PngCase{"RGB",
                            QImage::Format_RGB32,
                            {0xFFC81E32, 0xFF12AB9C, 0xFFFFFFFF, 0xFF000000},
                            kPalette},
                    // Straight alpha: the colours stay as stored, the alpha is dropped.
                    PngCase{"RGBA",
                            QImage::Format_ARGB32,
                            {0x80C81E32, 0x0112AB9C, 0xFFFFFFFF, 0x40000000},
                            kPalette},
                    PngCase{"16 bits per channel",
                            QImage::Format_RGBA64,
                            {0xFFC81E32, 0xFF12AB9C, 0xFFFFFFFF, 0xFF000000},
                            kPalette},
                    PngCase{"grey",
                            QImage::Format_Grayscale8,
                            {0xFF404040, 0xFF9A9A9A, 0xFFFFFFFF, 0xFF000000},
                            {0x00404040, 0x009A9A9A, 0x00FFFFFF, 0x00000000}},
                    PngCase{"indexed",
                            QImage::Format_Indexed8,
                            {0xFFC81E32, 0xFF12AB9C, 0xFFFFFFFF, 0xFF000000},
                            kPalette}));

TEST_F(ImageFiles, ReadsJpegWithinItsLoss) {
  // Flat 16 x 16 blocks at quality 100: inside a block the colour comes
  // back within a few steps; at the block edges the decoder blends.
  const Picture blocks = {"AB", "CD"};
  // The four flat squares lie on 16-pixel boundaries, so the 8 x 8 blocks of the JPEG each hold a
  // single colour, and so do 16 x 16 blocks if the colour channels are stored at half size.
  QImage image(32, 32, QImage::Format_RGB32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      image.setPixel(x, y, 0xFF000000 | kPalette[Index(blocks[y / 16][x / 16])]);
  const std::string path = SaveWithQt("picture.jpg", image, "JPEG", 100);
  TBitmap b;
  b.LoadFromFile(path);
  ASSERT_EQ(b.Width(), 32);
  ASSERT_EQ(b.Height(), 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Leaves two pixels out on each side of a square, so columns and rows 2 to 13 are checked,
      // 144 pixels in each.
      if (x % 16 < 2 || x % 16 > 13 || y % 16 < 2 || y % 16 > 13) continue;  // edges blend
      const uint32_t got = b.ScanLine(y)[x], want = kPalette[Index(blocks[y / 16][x / 16])];
      // The top byte has to be exactly zero; the tolerance below applies to the three colour
      // channels.
      ASSERT_EQ(got >> 24, 0u);
      for (int shift = 0; shift < 24; shift += 8)
        ASSERT_NEAR(int(got >> shift & 0xFF), int(want >> shift & 0xFF), 4)
            << std::hex << got << " for " << want << " at " << std::dec << x << "," << y;
    }
}

TEST_F(ImageFiles, ReadsTheFirstPictureOfAGif) {
  // A fifth colour brings in index 4. The four colours of kPalette need two bits of an index, and
  // this one uses the third.
  const std::vector<uint32_t> palette = {0x00C81E32, 0x0012AB9C, 0x00FFFFFF, 0x00000000,
                                         0x00FF00FF};
  const Picture picture = {"ABBBCCDDAAB", "AAAAAAEAAAA", "DCBADCBADCB", "BBBBAAACCCD",
                           "CDCDCDCDCDE"};
  const std::string path = Write("picture.gif", GifFile(picture, palette));
  TBitmap b;
  b.LoadFromFile(path);
  EXPECT_EQ(Shown(b, palette), Letters(picture));
}

TEST_F(ImageFiles, IntoASurfaceThatThenRefreshesItsRows) {
  const std::string path = Write("picture.bmp", BmpFile(BmpCases()[2].layout));
  TCorvex s;
  // Sets a clip rectangle that does not fit the new picture, to show that loading replaces it by
  // the full area of 11 x 5.
  s.SetClipRect(Rect(2, 2, 4, 4));
  s.LoadFromFile(path);
  // The surface's rows are refreshed by the load itself: drawing right away
  // writes into the new store.
  EXPECT_EQ(s.RowZero(), reinterpret_cast<const uint8_t*>(s.ScanLine(0)));
  EXPECT_EQ(s.ClipRect(), Rect(0, 0, 11, 5));
  // Row 1 of the picture is all A, so black at its last pixel can come from this span alone.
  // UpdateScanInfo has not been called by the test yet.
  s.HSpan(0, 1, 10, 0x00000000);
  EXPECT_EQ(s.ScanLine(1)[10], 0x00000000u);
  // Calling it again by hand must change nothing, as the load has already done the work.
  s.UpdateScanInfo();
  EXPECT_EQ(s.ClipRect(), Rect(0, 0, 11, 5));
  EXPECT_EQ(s.GetPixel(0, 0), kPalette[0]);
  // The last pixel of the bottom row is the letter C, white. Together with A at 0, 0 it shows that
  // the rows are the right way up.
  EXPECT_EQ(s.GetPixel(10, 4), kPalette[2]);
  s.PutPixel(10, 4, 0x00010203);
  EXPECT_EQ(s.ScanLine(4)[10], 0x00010203u);
}

// --- Files that cannot be loaded ---

struct BadFile {
  const char* what;
  // Takes the fixture because the files go into its temporary folder, which exists only while a
  // test runs.
  std::function<std::string(ImageFiles&)> make;  // writes the file, gives its path
  bool fileError;                                // EFileError, otherwise EInvalidGraphic
  const char* reason;                            // a part of the message
};

Bytes Cut(std::vector<uint8_t> bytes, double keep) {
  // Rounds down. Keeping 0.9 of the 8-bit file with 256 colours leaves 1024 of 1138 bytes, which
  // ends inside the palette, before the first pixel row at 1078.
  bytes.resize(size_t(double(bytes.size()) * keep));
  Bytes out;
  return out.Append(bytes);
}

TEST_F(ImageFiles, BadFilesRaiseAClearErrorAndKeepTheBitmap) {
  auto qtFile = [](ImageFiles& t, const char* name, const char* format) {
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) image.setPixel(x, y, qRgb(x * 6, y * 8, (x ^ y) * 4));
    return t.Read(t.SaveWithQt(name, image, format, 90));
  };
  auto header = [](int32_t width, int32_t height) {
    return BmpFile({40, width, height, 24, 0, {}, {}, Bytes().U32(0)});
  };
  const BmpLayout rle8 = BmpCases()[5].layout;
  const std::vector<BadFile> cases = {
      {"a missing file", [](ImageFiles& t) { return t.PathOf("nothing.bmp"); }, true,
       "does not exist"},
      {"a folder",
       [](ImageFiles& t) {
         fs::create_directory(t.PathOf("folder.bmp"));
         return t.PathOf("folder.bmp");
       },
       true, "folder"},
      {"an empty file", [](ImageFiles& t) { return t.Write("empty.bmp", {}); }, false, "empty"},
      {"a text file",
       [](ImageFiles& t) { return t.Write("text.bmp", Bytes().Text("no picture here\n")); }, false,
       "not a BMP, PNG, JPEG or GIF picture"},
      {"a picture of another format",
       [&](ImageFiles& t) { return t.Write("picture.bmp", qtFile(t, "picture.ppm", "PPM")); },
       false, "not a BMP, PNG, JPEG or GIF picture"},
      {"a BMP header cut short",
       [](ImageFiles& t) { return t.Write("short.bmp", Bytes().Text("BM").U32(70)); }, false,
       "cut off inside its header"},
      {"a 24-bit BMP cut inside its rows",
       [&](ImageFiles& t) { return t.Write("cut.bmp", Cut(qtFile(t, "whole.bmp", "BMP"), 0.7)); },
       false, "cut off inside its pixel rows"},
      {"an 8-bit BMP without its rows",
       [](ImageFiles& t) { return t.Write("cut.bmp", Cut(BmpFile(BmpCases()[3].layout), 0.9)); },
       false, "cut off inside its pixel rows"},
      {"an RLE8 BMP cut short",
       [&](ImageFiles& t) {
         BmpLayout cut = rle8;
         cut.pixels.resize(cut.pixels.size() - 9);
         return t.Write("cut.bmp", BmpFile(cut));
       },
       false, "cut off inside its run-length data"},
      {"a BMP whose header runs past the end of the file",
       [](ImageFiles& t) {
         Bytes file = BmpFile(BmpCases()[3].layout);
         file[14] = 0x00, file[15] = 0x28, file[16] = 0x60, file[17] = 0x0A;  // a header of 174 MB
         return t.Write("header.bmp", file);
       },
       false, "cut off inside its header"},
      {"a BMP whose pixels start past the end of the file",
       [](ImageFiles& t) {
         BmpLayout layout = BmpCases()[3].layout;
         layout.headerSize = 64;  // the OS/2 header
         Bytes file = BmpFile(layout);
         file[10] = 0x00, file[11] = 0xFF, file[12] = 0x00, file[13] = 0x00;  // offset 65280
         return t.Write("offset.bmp", file);
       },
       false, "cut off inside its pixel rows"},
      {"a BMP with JPEG compression",
       [](ImageFiles& t) {
         return t.Write("jpeg.bmp",
                        BmpFile({40, 4, 4, 24, 4, {}, {}, Bytes().U32(0).U32(0).U32(0).U32(0)}));
       },
       false, "BMP header is damaged or of a kind that cannot be read"},
      {"a PNG with damaged image data",
       [&](ImageFiles& t) {
         std::vector<uint8_t> png = qtFile(t, "whole.png", "PNG");
         const auto idat =
             std::search(png.begin(), png.end(), std::begin("IDAT"), std::end("IDAT") - 1);
         idat[20] ^= 0xFF;  // the checksum no longer matches
         return t.Write("damaged.png", png);
       },
       false, "PNG data cannot be decoded"},
      {"a PNG cut short",
       [&](ImageFiles& t) { return t.Write("cut.png", Cut(qtFile(t, "whole.png", "PNG"), 0.6)); },
       false, "cut off before its end chunk"},
      {"a JPEG cut near its end",
       [&](ImageFiles& t) { return t.Write("cut.jpg", Cut(qtFile(t, "whole.jpg", "JPEG"), 0.9)); },
       false, "cut off before the end of its JPEG data"},
      {"a GIF cut inside its data",
       [](ImageFiles& t) { return t.Write("cut.gif", Cut(GifFile(kFourColours, kPalette), 0.8)); },
       false, "cut off before the end of its first picture"},
      {"a BMP 40000 pixels wide",
       [&](ImageFiles& t) { return t.Write("wide.bmp", header(40000, 1)); }, false,
       "at most 32767 pixels on each side"},
      {"a BMP 40000 pixels high",
       [&](ImageFiles& t) { return t.Write("high.bmp", header(1, -40000)); }, false,
       "at most 32767 pixels on each side"},
      {"a BMP over the memory bound",
       [&](ImageFiles& t) { return t.Write("large.bmp", header(10000, 10000)); }, false,
       "(256 MiB)"},
      {"a GIF 40000 pixels wide",
       [](ImageFiles& t) { return t.Write("wide.gif", GifFile(kFourColours, kPalette, 40000, 5)); },
       false, "at most 32767 pixels on each side"},
      {"a PNG 40000 pixels wide",
       [](ImageFiles& t) { return t.Write("wide.png", PngOfSize(40000, 1)); }, false,
       "at most 32767 pixels on each side"},
      {"a PNG over the memory bound",
       [](ImageFiles& t) { return t.Write("large.png", PngOfSize(20000, 20000)); }, false,
       "(256 MiB)"},
      // Data that ends before the pixels do: the decoders of these formats
      // would make the rest up (grey or black).
      {"a JPEG whose end marker follows its start of scan",
       [&](ImageFiles& t) {
         std::vector<uint8_t> jpeg = qtFile(t, "whole.jpg", "JPEG");
         const auto sos =
             std::search(jpeg.begin(), jpeg.end(), kStartOfScan.begin(), kStartOfScan.end());
         jpeg.resize(size_t(sos - jpeg.begin()) + 2 + (sos[2] << 8 | sos[3]));
         return t.Write("empty.jpg", Bytes().Append(jpeg).U8(0xFF).U8(0xD9));
       },
       false, "cut off inside its pixel data"},
      {"a GIF of 8192 x 8192 pixels in 34 bytes: a clear and an end code",
       [](ImageFiles& t) {
         return t.Write("empty.gif", GifOfCodes(8192, 8192, {4, 5}));
       },
       false, "cut off inside its pixel data"},
      {"a GIF whose codes give three of its five rows",
       [](ImageFiles& t) {
         return t.Write("short.gif",
                        GifFile({"ABBBCCDDAAB", "AAAAAAAAAAA", "DCBADCBADCB"}, kPalette, 11, 5));
       },
       false, "cut off inside its pixel data"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.make(*this);
    TBitmap b(3, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) b.ScanLine(y)[x] = uint32_t(0x00102030 + 7 * x + 100 * y);
    try {
      b.LoadFromFile(path);
      ADD_FAILURE() << "loaded";
    } catch (const EFileError& e) {
      EXPECT_TRUE(c.fileError) << e.Message;
      EXPECT_NE(e.Message.find(path), std::string::npos) << e.Message;
      EXPECT_NE(e.Message.find(c.reason), std::string::npos) << e.Message;
    } catch (const EInvalidGraphic& e) {
      EXPECT_FALSE(c.fileError) << e.Message;
      EXPECT_NE(e.Message.find(path), std::string::npos) << e.Message;
      EXPECT_NE(e.Message.find(c.reason), std::string::npos) << e.Message;
    }
    ASSERT_EQ(b.Width(), 3);
    ASSERT_EQ(b.Height(), 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(b.ScanLine(y)[x], uint32_t(0x00102030 + 7 * x + 100 * y));
  }
}

}  // namespace

// --- Hostile files: each answered at once, with a clear error or a correct
// picture, whatever the file claims ---

namespace {

// A grey progressive JPEG of side x side pixels: its tables, a DC scan, then
// `scans` AC scans (each of which the decoder runs over the whole picture),
// each scan with the fewest bytes that code all of its blocks: a one-bit
// code per block for the DC scan, and one end-of-band run of 16384 blocks
// (a one-bit code and 14 bits) per 16384 blocks for an AC scan.
Bytes ProgressiveJpeg(uint16_t side, int scans) {
  auto segment = [](Bytes& out, uint8_t marker, const Bytes& payload) {
    out.U8(0xFF)
        .U8(marker)
        .U8(uint8_t((payload.size() + 2) >> 8))
        .U8(uint8_t(payload.size() + 2))
        .Append(payload);
  };
  Bytes out;
  out.U8(0xFF).U8(0xD8);
  Bytes quant;
  quant.U8(0);
  for (int i = 0; i < 64; ++i) quant.U8(1);
  segment(out, 0xDB, quant);
  segment(out, 0xC2,
          Bytes()
              .U8(8)
              .U8(side >> 8)
              .U8(side & 0xFF)
              .U8(side >> 8)
              .U8(side & 0xFF)
              .U8(1)
              .U8(1)
              .U8(0x11)
              .U8(0));
  for (uint8_t table : {0x00, 0x10}) {  // one code of one bit: DC difference 0, AC end-of-band run
    Bytes huffman;
    huffman.U8(table).U8(1);
    for (int i = 0; i < 15; ++i) huffman.U8(0);
    segment(out, 0xC4, huffman.U8(table ? 0xE0 : 0x00));
  }
  const size_t blocks = size_t(side / 8) * (side / 8);
  segment(out, 0xDA, Bytes().U8(1).U8(1).U8(0x00).U8(0).U8(0).U8(0));
  out.Append(std::vector<uint8_t>((blocks + 7) / 8, 0));
  for (int i = 0; i < scans; ++i) {
    segment(out, 0xDA, Bytes().U8(1).U8(1).U8(0x00).U8(1).U8(63).U8(0));
    out.Append(std::vector<uint8_t>((blocks + 16383) / 16384 * 15 / 8 + 1, 0));
  }
  return out.U8(0xFF).U8(0xD9);
}

// A w x h RGB PNG whose pixel stream is the picture's rows of zeros plus
// `extra` more zero bytes.
Bytes PngWithStream(uint32_t w, uint32_t h, size_t extra) {
  // A row is a filter byte and three bytes a pixel, so a 10 x 10 picture has 10 * 31 = 310 bytes.
  // Zero as the filter byte means that the row is stored unfiltered.
  std::vector<uint8_t> stream(size_t(h) * (1 + 3 * w) + extra, 0);
  std::vector<uint8_t> packed(compressBound(uLong(stream.size())));
  // Goes in as the room in the buffer and comes back as the length used. compressBound gives
  // enough room for the worst case, and the buffer is then cut to the real length.
  uLongf packedSize = uLongf(packed.size());
  EXPECT_EQ(compress2(packed.data(), &packedSize, stream.data(), uLong(stream.size()), 9), Z_OK);
  packed.resize(packedSize);
  Bytes out;
  out.U8(0x89).Text("PNG").U8(0x0D).U8(0x0A).U8(0x1A).U8(0x0A);
  PngChunk(out, Bytes().Text("IHDR").BE32(w).BE32(h).U8(8).U8(2).U8(0).U8(0).U8(0));
  PngChunk(out, Bytes().Text("IDAT").Append(packed));
  return PngChunk(out, Bytes().Text("IEND"));
}

// A grey palette of 256 entries, whose entry 4 reads as an RLE end of bitmap
// (00 01 00 00), for a pixel offset that points into it.
std::vector<uint32_t> PaletteWithAnEndMarker() {
  std::vector<uint32_t> palette;
  for (uint32_t i = 0; i < 256; ++i) palette.push_back(i * 0x010101);
  // Palette entries are stored blue, green, red, zero, so a green of 1 gives exactly the bytes 00
  // 01 00 00.
  palette[4] = 0x00000100;
  return palette;
}

// A BMP whose pixel offset points at palette entry 4, cut `cut` bytes
// after that offset plus its pixel rows.
Bytes OffsetIntoThePalette(BmpLayout layout) {
  layout.palette = PaletteWithAnEndMarker();
  Bytes file = BmpFile(layout);
  // File header, 40-byte info header and four palette entries of 4 bytes: 70. The layout passed in
  // must use the 40-byte header without masks, or the offset points somewhere else. 70 also fits
  // the one byte written below.
  const uint32_t offset = 14 + 40 + 16;
  file[10] = uint8_t(offset), file[11] = 0, file[12] = 0, file[13] = 0;
  // The file ends where the pixel rows would end if they began at the offset. For the 11 x 5
  // picture at 8 bits that is 70 + 60 = 130, still inside the palette, so a loader that followed
  // the offset would take colours for pixels.
  file.resize(offset + layout.pixels.size());
  return file;
}

Bytes Rle8(const Bytes& data) {
  // A picture of 8 x 4 with compression 1, for which the callers write the run-length data by
  // hand.
  BmpLayout layout{40, 8, 4, 8, 1, {}, {}, data};
  layout.palette = Padded(kPalette, 256);
  return BmpFile(layout);
}

// A file of `size` bytes that begins with `head` and holds zeros after it,
// without taking the disk space.
std::string Sparse(ImageFiles& t, const std::string& name, const Bytes& head, off_t size) {
  const std::string path = t.Write(name, head);
  // Growing a file with truncate adds a hole that reads as zeros. The size has to be at least that
  // of the head, or the head is cut.
  EXPECT_EQ(::truncate(path.c_str(), size), 0);
  return path;
}

using testsupport::InChild;

// What a load did: "loaded W x H", or "<kind>: <message>"; the bitmap must
// be as it was after a failure.
std::string LoadOutcome(const std::string& path) {
  TBitmap b(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b.ScanLine(y)[x] = uint32_t(0x00102030 + 7 * x + 100 * y);
  std::string outcome;
  try {
    b.LoadFromFile(path);
    return "loaded " + std::to_string(b.Width()) + " x " + std::to_string(b.Height());
  } catch (const EFileError& e) {
    outcome = "EFileError: " + e.Message;
  } catch (const EInvalidGraphic& e) {
    outcome = "EInvalidGraphic: " + e.Message;
  } catch (const EOutOfResources& e) {
    outcome = "EOutOfResources: " + e.Message;
  } catch (const std::exception& e) {
    return std::string("unexpected exception: ") + e.what();
  }
  if (outcome.find("\"" + path + "\"") == std::string::npos)
    outcome += " [the message does not name the file]";
  // The size is checked first and the loops stop once it is wrong, so no row outside a smaller
  // bitmap is read.
  bool kept = b.Width() == 3 && b.Height() == 2;
  for (int y = 0; kept && y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      kept = kept && b.ScanLine(y)[x] == uint32_t(0x00102030 + 7 * x + 100 * y);
  return kept ? outcome : outcome + " [the bitmap changed]";
}

double ThreadProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct HostileFile {
  const char* what;
  std::function<std::string(ImageFiles&)> make;  // makes the file, gives its path
  // The path differs from run to run, so a fixed placeholder stands in its place here and the test
  // puts the same one into the real message.
  const char* outcome;  // "loaded W x H", or the error's kind and a part of its message
};

}  // namespace

// Each answer must come within 2 s of this thread's processor time: a
// bound on the work a load does that a loaded machine's waits do not
// move, as a clock on the wall would.
TEST_F(ImageFiles, HostileFilesAreAnsweredWithinTwoProcessorSeconds) {
  const Bytes rle8Rows = RunLength({"ABCDABCD", "AAAAAAAA", "DDDDCCCC", "ABABABAB"}, 8);
  const std::vector<HostileFile> cases = {
      {"a progressive JPEG of 8192 x 8192 with 1000 empty scans",
       [](ImageFiles& t) { return t.Write("scans.jpg", ProgressiveJpeg(8192, 1000)); },
       "EInvalidGraphic: Cannot load \"<file>\": it has more than 64 JPEG scans"},
      {"a progressive JPEG with the most scans",
       [](ImageFiles& t) { return t.Write("scans.jpg", ProgressiveJpeg(64, 63)); },
       "loaded 64 x 64"},
      {"a PNG of 10 x 10 whose pixel stream inflates to 16 MiB",
       [](ImageFiles& t) { return t.Write("bomb.png", PngWithStream(10, 10, 16 << 20)); },
       "EInvalidGraphic: Cannot load \"<file>\": its PNG pixel data inflates to more than a "
       "picture of 10 x 10 "
       "pixels takes"},
      {"a PNG whose pixel stream has a few bytes more than its rows",
       [](ImageFiles& t) { return t.Write("more.png", PngWithStream(10, 10, 100)); },
       "loaded 10 x 10"},
      {"an 8-bit BMP whose pixel offset points into its palette, cut short",
       [](ImageFiles& t) {
         return t.Write(
             "palette.bmp",
             OffsetIntoThePalette({40, 11, 5, 8, 0, {}, {}, PackIndices(kFourColours, 8)}));
       },
       "EInvalidGraphic: Cannot load \"<file>\": the file is cut off inside its pixel rows"},
      {"an RLE8 BMP whose pixel offset points into its palette, cut short",
       [&](ImageFiles& t) {
         return t.Write("palette.bmp", OffsetIntoThePalette({40, 8, 4, 8, 1, {}, {}, rle8Rows}));
       },
       "EInvalidGraphic: Cannot load \"<file>\": the file is cut off inside its run-length data"},
      {"a BMP with the OS/2 header of 64 bytes, cut short",
       [](ImageFiles& t) {
         return t.Write(
             "os2.bmp",
             Cut(BmpFile({64,
                          11,
                          5,
                          24,
                          0,
                          {},
                          {},
                          PackWords(
                              kFourColours, 3, [](char c) { return kPalette[Index(c)]; }, false)}),
                 0.6));
       },
       "EInvalidGraphic: Cannot load \"<file>\": the file is cut off inside its pixel rows"},
      {"RLE8 data with a short line",
       [](ImageFiles& t) {
         return t.Write("rle.bmp", Rle8(Bytes().U8(4).U8(1).U8(0).U8(0).U8(0).U8(1)));
       },
       "EInvalidGraphic: Cannot load \"<file>\": its run-length data leaves pixels out"},
      {"RLE8 data with a skip",
       [](ImageFiles& t) {
         return t.Write("rle.bmp",
                        Rle8(Bytes().U8(2).U8(1).U8(0).U8(2).U8(3).U8(0).U8(3).U8(1).U8(0).U8(1)));
       },
       "EInvalidGraphic: Cannot load \"<file>\": its run-length data leaves pixels out"},
      {"RLE8 data that ends after its first row",
       [](ImageFiles& t) { return t.Write("rle.bmp", Rle8(Bytes().U8(8).U8(1).U8(0).U8(1))); },
       "EInvalidGraphic: Cannot load \"<file>\": its run-length data leaves pixels out"},
      {"a GIF whose picture is smaller than its screen",
       [](ImageFiles& t) {
         Bytes gif = GifFile(kFourColours, kPalette);
         gif[6] = 20;  // a screen of 20 x 5 for a picture of 11 x 5
         return t.Write("small.gif", gif);
       },
       "EInvalidGraphic: Cannot load \"<file>\": its first picture does not cover the screen size "
       "in its header"},
      {"a GIF whose screen is over the pixel limit",
       [](ImageFiles& t) {
         return t.Write("wide.gif", GifFile(kFourColours, kPalette, 9000, 9000));
       },
       "EInvalidGraphic: Cannot load \"<file>\": the picture is 9000 x 9000 pixels, too large"},
      {"a BMP of 1 x 1 pixel padded to just under 1 GiB",
       [](ImageFiles& t) {
         return Sparse(t, "padded.bmp", BmpFile({40, 1, 1, 24, 0, {}, {}, Bytes().U32(0x00102030)}),
                       (1 << 30) - 1);
       },
       "loaded 1 x 1"},
      {"a file over 1 GiB",
       [](ImageFiles& t) {
         return Sparse(t, "large.bmp", BmpFile({40, 1, 1, 24, 0, {}, {}, Bytes().U32(0)}),
                       (off_t(1) << 30) + 1);
       },
       "EInvalidGraphic: Cannot load \"<file>\": the file is too large: at most 1 GiB is read"},
      {"a whole 1-bit BMP of 16000 x 16000 pixels",
       [](ImageFiles& t) {
         Bytes head = BmpFile({40, 16000, 16000, 1, 0, {0, 0x00FFFFFF}, {}, {}});
         return Sparse(t, "large.bmp", head, off_t(head.size()) + 2000 * 16000);
       },
       "EInvalidGraphic: Cannot load \"<file>\": the picture is 16000 x 16000 pixels, too large: a "
       "bitmap takes at "
       "most 67108864 pixels (256 MiB)"},
      {"a FIFO",
       [](ImageFiles& t) {
         EXPECT_EQ(::mkfifo(t.PathOf("fifo.bmp").c_str(), 0644), 0);
         return t.PathOf("fifo.bmp");
       },
       "EFileError: Cannot load \"<file>\": it is a FIFO (named pipe), not a regular file"},
      {"a device", [](ImageFiles&) { return std::string("/dev/zero"); },
       "EFileError: Cannot load \"<file>\": it is a device, not a regular file"},
      {"a link to a device",
       [](ImageFiles& t) {
         fs::create_symlink("/dev/zero", t.PathOf("zero.bmp"));
         return t.PathOf("zero.bmp");
       },
       "EFileError: Cannot load \"<file>\": it links to a device, not a regular file"},
      {"a link loop",
       [](ImageFiles& t) {
         fs::create_symlink("b.bmp", t.PathOf("a.bmp"));
         fs::create_symlink("a.bmp", t.PathOf("b.bmp"));
         return t.PathOf("a.bmp");
       },
       "EFileError: Cannot load \"<file>\": too many levels of symbolic links (a link loop)"},
      {"a link to a file that does not exist",
       [](ImageFiles& t) {
         fs::create_symlink("gone.bmp", t.PathOf("link.bmp"));
         return t.PathOf("link.bmp");
       },
       "EFileError: Cannot load \"<file>\": it is a link to a file that does not exist"},
      {"a path through a file",
       [](ImageFiles& t) { return t.Write("file", Bytes().Text("x")) + "/picture.bmp"; },
       "EFileError: Cannot load \"<file>\": a part of its path is not a folder"},
  };
  for (const HostileFile& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.make(*this);
    const double start = ThreadProcessorSeconds();
    std::string outcome = LoadOutcome(path);
    const double seconds = ThreadProcessorSeconds() - start;
    for (size_t at; (at = outcome.find(path)) != std::string::npos;)
      outcome.replace(at, path.size(), "<file>");
    EXPECT_EQ(outcome.substr(0, std::strlen(c.outcome)), c.outcome) << outcome;
    EXPECT_LT(seconds, 2.0);
  }
}

// Permission cases, in a child without privileges.
TEST_F(ImageFiles, PermissionsAreNamedAsTheCause) {
  // mkdtemp gives the folder to its owner alone. The child has to be able to search it, or both
  // loads would fail there and not at the places under test.
  fs::permissions(FFolder, fs::perms::all);
  const std::string picture = Write("picture.bmp", BmpFile(BmpCases()[2].layout));
  fs::create_directory(PathOf("closed"));
  const std::string inClosed = Write("closed/picture.bmp", BmpFile(BmpCases()[2].layout));
  // Closed after the picture has been written into it. The owner keeps all rights, while the user
  // of the child may not search the folder.
  fs::permissions(PathOf("closed"), fs::perms::owner_all);
  fs::permissions(picture, fs::perms::owner_read | fs::perms::owner_write);
  const bool root = ::geteuid() == 0;
  const passwd* nobody = ::getpwnam("nobody");
  // The number is used when the system has no user named nobody.
  const uid_t uid = nobody ? nobody->pw_uid : 65534;
  const gid_t gid = nobody ? nobody->pw_gid : 65534;
  const std::string outcome = InChild([&] {
    // The group has to change first: once the user is no longer root, setgid is refused. This
    // happens in the child, so the test process keeps its rights and can clean up.
    if (root && (::setgid(gid) != 0 || ::setuid(uid) != 0))
      return std::string("SKIP: cannot drop root privileges");
    // Covers a test that was not started as root. It still owns the file and can read it, so the
    // case cannot be shown.
    if (::access(picture.c_str(), R_OK) == 0)
      return std::string("SKIP: the file is readable for this user");
    return LoadOutcome(inClosed) + "\n" + LoadOutcome(picture);
  });
  fs::permissions(PathOf("closed"), fs::perms::all);
  // The child hands its reason over as text, and the skip has to be declared here, in the test
  // process. The prefix is six characters long.
  if (outcome.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << outcome.substr(6);
  // The two outcomes are compared whole, so a note that LoadOutcome adds about a changed bitmap or
  // a missing file name fails the test too.
  EXPECT_EQ(outcome, "EFileError: Cannot load \"" + inClosed +
                         "\": permission denied: a folder on its path may not be searched\n"
                         "EFileError: Cannot load \"" +
                         picture + "\": permission denied: the file may not be read");
}

TEST_F(ImageFiles, NamesAreBytes) {
  // Not UTF-8: what saves under a name loads under it.
  const std::string path = PathOf("picture-\xff\xfe.bmp");
  // The bytes FF and FE do not occur in UTF-8, so a save or load that converted the name on the
  // way could not find the same file again.
  TBitmap saved(4, 3);
  saved.ScanLine(1)[2] = 0x00123456;
  saved.SaveToFile(path);
  TBitmap loaded;
  loaded.LoadFromFile(path);
  ASSERT_EQ(loaded.Width(), 4);
  ASSERT_EQ(loaded.Height(), 3);
  EXPECT_EQ(loaded.ScanLine(1)[2], 0x00123456u);
}

// An allocation that fails inside the decoder is EOutOfResources naming the
// file: a 4096 x 4096 picture in a child whose address space has room for
// its file but not for the picture.
TEST_F(ImageFiles, AFailedAllocationIsOutOfResources) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's allocator aborts instead of failing an allocation";
#endif
  // The size is that of a complete file: 54 bytes of headers, 1024 of palette and 16 MiB of
  // indices, which read as zeros. The load therefore gets as far as allocating the picture.
  const std::string path =
      Sparse(*this, "big.bmp", BmpFile({40, 4096, 4096, 8, 0, Padded(kPalette, 256), {}, {}}),
             off_t(54 + 1024 + 4096 * 4096));
  const std::string outcome = InChild([&] {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    // The first number in statm is the size of the address space in pages. Adding 40 MiB leaves
    // room for the file's 16 MiB but not for the picture, which takes 4096 * 4096 * 4 bytes, or 64
    // MiB.
    const rlim_t room = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (40u << 20);
    const rlimit limit{room, room};
    // A limit cannot be taken back easily, so it is set in the child. If it cannot be set, the
    // text returned differs from the expected one and the test fails.
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::string("setrlimit failed");
    return LoadOutcome(path);
  });
  EXPECT_EQ(outcome,
            "EOutOfResources: Cannot load \"" + path + "\": not enough memory for the picture");
}

// No loaded pixel comes from memory the decoder never wrote: in a child,
// every allocation is filled with a pattern first (glibc's perturbation, up
// to 32 MiB a block), a different one for each of two loads of each file;
// the two pictures must be equal. The files: every picture of these tests
// that loads, and every file of the image fuzzer's corpus.
TEST_F(ImageFiles, NoLoadedPixelIsUninitialisedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP()
      << "AddressSanitizer's allocator ignores glibc's perturbation (the image fuzzer checks this)";
#endif
  // The files are written before the child starts, and the child gets the list of their paths.
  std::vector<std::string> files;
  for (const BmpCase& c : BmpCases())
    files.push_back(
        Write(std::string("case-") + std::to_string(files.size()) + ".bmp", BmpFile(c.layout)));
  files.push_back(Write("gif.gif", GifFile(kFourColours, kPalette)));
  files.push_back(Write("scans.jpg", ProgressiveJpeg(64, 20)));
  files.push_back(Write("stream.png", PngWithStream(10, 10, 0)));
  for (const auto& entry : fs::directory_iterator(CORVEX_IMAGEIO_CORPUS))
    files.push_back(entry.path().string());
  // The allocator settings below hold for the whole process, so they are made in the child and
  // leave the other tests alone.
  const std::string outcome = InChild([&] {
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    std::string report;
    int loaded = 0;
    for (const std::string& file : files) {
      std::vector<uint32_t> pictures[2];
      // A pixel the decoder left unwritten takes its value from the fill, and so differs between
      // the two rounds.
      for (int i = 0; i < 2; ++i) {
        ::mallopt(M_PERTURB, i ? 0xC3 : 0x5A);
        TBitmap b;
        try {
          b.LoadFromFile(file);
        } catch (const Exception&) {
          // A file that cannot be loaded leaves its list empty. Two failures compare as equal and
          // are not counted, while a file that loads in one round and fails in the other is
          // reported.
          continue;
        }
        for (int y = 0; y < b.Height(); ++y)
          pictures[i].insert(pictures[i].end(), b.ScanLine(y), b.ScanLine(y) + b.Width());
      }
      ::mallopt(M_PERTURB, 0);
      if (pictures[0] != pictures[1]) report += "uninitialised pixels: " + file + "\n";
      // Adds 1 for a file that gave pixels, so that the test can tell whether it compared
      // anything.
      loaded += !pictures[0].empty();
    }
    // Each report line ends with a line break, which puts the count on a line of its own at the
    // end, where the test looks for it.
    return report + std::to_string(loaded) + " loaded";
  });
  EXPECT_EQ(outcome.find("uninitialised"), std::string::npos) << outcome;
  // Reads the number after the last line break, or from the start when there was no report. The 16
  // BMP files, the GIF, the JPEG and the PNG above make 19, so more than 20 needs at least two
  // pictures from the corpus; an empty corpus folder fails the test.
  EXPECT_GT(std::atoi(outcome.c_str() +
                      (outcome.rfind('\n') == std::string::npos ? 0 : outcome.rfind('\n') + 1)),
            20)
      << outcome;
}

// --- Files much larger than their pictures: read in bounded memory ---

namespace {

// A width x height PNG of 16-bit RGBA rows (the same gradient in each),
// compressed a row at a time.
Bytes Rgba16Png(uint32_t width, uint32_t height) {
  std::vector<uint8_t> row(1 + 8 * size_t(width));
  for (size_t i = 1; i < row.size(); ++i) row[i] = uint8_t(i * 7);
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, 1), Z_OK);
  Bytes packed;
  std::vector<uint8_t> out(1 << 16);
  for (uint32_t y = 0; y < height; ++y) {
    z.next_in = row.data();
    z.avail_in = uInt(row.size());
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      deflate(&z, y + 1 == height ? Z_FINISH : Z_NO_FLUSH);
      packed.insert(packed.end(), out.begin(), out.end() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  Bytes png;
  png.U8(0x89).Text("PNG").U8(0x0D).U8(0x0A).U8(0x1A).U8(0x0A);
  PngChunk(png, Bytes().Text("IHDR").BE32(width).BE32(height).U8(16).U8(6).U8(0).U8(0).U8(0));
  PngChunk(png, Bytes().Text("IDAT").Append(packed));
  return PngChunk(png, Bytes().Text("IEND"));
}

// Writes `bytes` at `offset` of the file at `path`; what lies between is a
// hole, read as zeros, that takes no disk space.
void WriteAt(const std::string& path, const std::vector<uint8_t>& bytes, off_t offset) {
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fseek(f, long(offset), SEEK_SET), 0);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  ASSERT_EQ(std::fclose(f), 0);
}

// A PNG of 1 x 1 pixel with an ancillary chunk of `size` zero bytes (its
// checksum is not checked) before its pixel data.
std::string PngWithAChunk(ImageFiles& t, uint32_t size) {
  const Bytes png = PngWithStream(1, 1, 0);
  const size_t afterHeader = 8 + 25;
  Bytes head;
  head.Append({png.begin(), png.begin() + long(afterHeader)}).BE32(size).Text("zzZz");
  const std::string path = t.Write("chunk.png", head);
  WriteAt(path, Bytes().BE32(0).Append({png.begin() + long(afterHeader), png.end()}),
          off_t(head.size()) + off_t(size));
  return path;
}

// A JPEG with `count` comment segments of 64 KiB after its start marker.
std::string JpegWithComments(ImageFiles& t, const std::vector<uint8_t>& jpeg, int count) {
  const std::string path = t.Write("comments.jpg", {0xFF, 0xD8});
  const off_t segment = 2 + 0xFFFF;
  for (int i = 0; i < count; ++i) WriteAt(path, {0xFF, 0xFE, 0xFF, 0xFF}, 2 + i * segment);
  WriteAt(path, {jpeg.begin() + 2, jpeg.end()}, 2 + count * segment);
  return path;
}

// A GIF of `picture` whose data goes on after its end code, in sub-blocks
// of 255 zero bytes, to `size` bytes in all.
std::string GifWithLongData(ImageFiles& t, const Picture& picture, size_t size) {
  Bytes gif = GifFile(picture, kPalette);
  gif.resize(gif.size() - 2);  // the data's terminating block and the trailer
  const std::string path = t.Write("long.gif", gif);
  std::vector<uint8_t> blocks(1 << 20, 0);
  for (size_t i = 0; i < blocks.size(); i += 256) blocks[i] = 0xFF;
  std::ofstream out(path, std::ios::binary | std::ios::app);
  for (size_t have = gif.size(); have + blocks.size() < size; have += blocks.size())
    out.write(reinterpret_cast<const char*>(blocks.data()), std::streamsize(blocks.size()));
  out.put(0).put(0x3B);
  return path;
}

struct LargeFile {
  const char* what;
  std::function<std::string(ImageFiles&)> make;  // makes the file, gives its path
  const char* outcome;
};

}  // namespace

// Each file loads in a child whose address space has room for 128 MiB
// more than it holds: well above what the loader needs (the picture's
// store, at most 64 MiB here, and buffers of a few hundred kB), well below
// what reading the whole file or decoding a 16-bit picture in 8 bytes a
// pixel beside the store would take.
TEST_F(ImageFiles, FilesMuchLargerThanTheirPicturesLoadInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves its shadow memory in the address space";
#endif
  constexpr off_t kGiB = off_t(1) << 30;
  QImage small(8, 8, QImage::Format_RGB32);
  small.fill(qRgb(200, 30, 50));
  const std::vector<LargeFile> cases = {
      {"a PNG of 1 x 1 pixel padded to 1 GiB",
       [&](ImageFiles& t) { return Sparse(t, "padded.png", PngWithStream(1, 1, 0), kGiB - 1); },
       "loaded 1 x 1"},
      {"a PNG of 1 x 1 pixel with a chunk of 200 MB",
       [](ImageFiles& t) { return PngWithAChunk(t, 200 << 20); }, "loaded 1 x 1"},
      {"a 16-bit RGBA PNG of 4096 x 4096 pixels",
       [](ImageFiles& t) { return t.Write("rgba16.png", Rgba16Png(4096, 4096)); },
       "loaded 4096 x 4096"},
      {"a JPEG of 8 x 8 pixels padded to 1 GiB",
       [&](ImageFiles& t) {
         return Sparse(t, "padded.jpg",
                       Bytes().Append(t.Read(t.SaveWithQt("s.jpg", small, "JPEG"))), kGiB - 1);
       },
       "loaded 8 x 8"},
      {"a JPEG of 8 x 8 pixels with 3000 comments of 64 KiB",
       [&](ImageFiles& t) {
         return JpegWithComments(t, t.Read(t.SaveWithQt("s.jpg", small, "JPEG")), 3000);
       },
       "loaded 8 x 8"},
      {"a GIF of 11 x 5 pixels whose data goes on for 160 MB after its end code",
       [](ImageFiles& t) { return GifWithLongData(t, kFourColours, 160 << 20); }, "loaded 11 x 5"},
      {"a GIF of 11 x 5 pixels padded to 1 GiB",
       [](ImageFiles& t) {
         return Sparse(t, "padded.gif", GifFile(kFourColours, kPalette), kGiB - 1);
       },
       "loaded 11 x 5"},
  };
  for (const LargeFile& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.make(*this);
    const std::string outcome = InChild([&] {
      std::ifstream statm("/proc/self/statm");
      size_t pages = 0;
      statm >> pages;
      const rlim_t room = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(128) << 20);
      const rlimit limit{room, room};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::string("setrlimit failed");
      return LoadOutcome(path);
    });
    EXPECT_EQ(outcome, c.outcome);
    fs::remove(path);
  }
}
