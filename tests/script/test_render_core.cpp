// The renderer's core, which corvex-render and the browser fiddle share:
// the drawings of tests/script/drawings and their SHA-256, on every
// target the same as on x86-64.
#include <gtest/gtest.h>

#include <string>

#include "ScratchFolder.h"
#include "render/RenderCore.h"
#include "support/Checksums.h"

namespace {

std::string Drawing(const std::string& name) {
  return ScratchFolder::Read(std::string(CORVEX_DRAWINGS) + "/" + name);
}

// The checksums of corvex-render --sha256 on x86-64.
TEST(RenderCore, DrawsEveryDrawingToTheSameChecksumAsOnX86) {
  const struct {
    const char* Name;
    const char* Sha256;
  } drawings[] = {
      {"example.cvx", "ca5460f7d9ca04390d3e3561bd6cd52b6c8cf0f7397b0622b7b163b02875d900"},
      {"shapes.cvx", "a3ff253ec69599a4d013e3ad200d1101ac43cdb2da53c407a2cc7ab74c0894d5"},
      {"dashes.cvx", "f3a086a283a69e1a65ff6dd9479aa94c2ee85336352839d565096756fa60b27c"},
      {"levels.cvx", "9f7020aba217c3f70fe11c037a20603b88c78f6a91350586d8ae603ab15f571d"},
  };
  for (const auto& d : drawings) {
    const std::string text = Drawing(d.Name);
    ASSERT_FALSE(text.empty()) << d.Name;
    TCorvex sheet;
    render::DrawScript(text, sheet, {});
    const std::string sum = render::BmpFileSha256(sheet);
    std::printf("corvex-checksum drawing-%s %s\n", d.Name, sum.c_str());
    EXPECT_EQ(sum, d.Sha256) << d.Name;
  }
}

// The checksum is that of the file TBitmap::SaveToFile writes.
TEST(RenderCore, ChecksumsTheFileSaveToFileWrites) {
  TCorvex sheet;
  render::TDrawOptions options;
  options.Width = 37;
  options.Height = 11;
  render::DrawScript("corvex-script 1\nline 0 0 36 10 penwidth=3\n", sheet, options);
  ASSERT_EQ(sheet.Width(), 37);
  ScratchFolder folder;
  sheet.SaveToFile(folder.File("sheet.bmp"));
  const std::string saved = ScratchFolder::Read(folder.File("sheet.bmp"));
  const std::vector<uint8_t> file = render::BmpFile(sheet);
  EXPECT_EQ(std::string(file.begin(), file.end()), saved);
  EXPECT_EQ(render::BmpFileSha256(sheet), script::Sha256Hex(file));
}

// A bad script raises with its line and column; the sheet is still usable.
TEST(RenderCore, ReportsABadScriptWithItsLineAndColumn) {
  TCorvex sheet;
  try {
    render::DrawScript("corvex-script 1\nline 0 0 10 10\nelipse 1 2 3 4\n", sheet, {});
    FAIL() << "no error";
  } catch (const script::EScriptError& e) {
    EXPECT_EQ(e.Line, 3);
    EXPECT_EQ(e.Column, 1);
  }
}

}  // namespace
