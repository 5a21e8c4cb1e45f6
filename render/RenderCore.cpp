/*
 * Replays a script's text onto a sheet, and turns a bitmap into a 32-bit BMP file or the SHA-256
 * of one. BmpFile and BmpFileSha256 share the header and pixel helpers, so the hash is that of the
 * very bytes BmpFile returns, without a copy of the pixels.
 */
#include "render/RenderCore.h"

#include <span>

namespace render {
namespace {

std::vector<uint8_t> BmpFileHeader(const TBitmap& b) {
  std::vector<uint8_t> h;
  const auto u16 = [&](uint32_t v) { h.push_back(uint8_t(v)), h.push_back(uint8_t(v >> 8)); };
  const auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  const uint32_t image = uint32_t(b.Width()) * uint32_t(b.Height()) * 4;
  // Fields are little-endian; the pixels start at 54, after 14 bytes of file header and 40 of info
  // header.
  u16(0x4D42), u32(54 + image), u16(0), u16(0), u32(54);
  u32(40), u32(uint32_t(b.Width())), u32(uint32_t(b.Height())), u16(1), u16(32), u32(0), u32(image);
  u32(3780), u32(3780), u32(0), u32(0);
  return h;
}

// The store from its lowest address: the bottom row first.
std::span<const uint8_t> Store(const TBitmap& b) {
  return {reinterpret_cast<const uint8_t*>(b.ScanLine(b.Height() - 1)),
          size_t(b.Width()) * size_t(b.Height()) * 4};
}

}  // namespace

void DrawScript(std::string text, TCorvex& sheet, const TDrawOptions& options) {
  const script::TCheckedScript script(std::move(text));
  // The size is set before the empty sheet is drawn, and the replay draws over that.
  sheet.SetWidth(options.Width);
  sheet.SetHeight(options.Height);
  script::DrawEmptySheet(sheet);
  script::Replay(script, sheet, options.Replay);
}

std::vector<uint8_t> BmpFile(const TBitmap& b) {
  std::vector<uint8_t> file = BmpFileHeader(b);
  const std::span<const uint8_t> store = Store(b);
  file.insert(file.end(), store.begin(), store.end());
  return file;
}

std::string BmpFileSha256(const TBitmap& b) {
  script::TSha256 sha;
  sha.Update(BmpFileHeader(b));
  sha.Update(Store(b));
  return script::ToHex(sha.Final());
}

}  // namespace render
