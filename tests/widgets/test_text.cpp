// Canvas text through the Qt text engine: the font that stands for
// "MS Sans Serif", the text cell, clipping and zero top bytes.
#include <gtest/gtest.h>

#include <QtGui/QFontInfo>

#include "support/AsciiPicture.h"
#include "support/GuiTest.h"

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;

// Counts the pixels of `area` that are not `background`; fails on any
// pixel with a top byte.
int Ink(const TBitmap& b, TRect area, uint32_t background) {
  int ink = 0;
  for (int y = std::max(area.Top, 0); y < std::min(area.Bottom, b.Height()); ++y)
    for (int x = std::max(area.Left, 0); x < std::min(area.Right, b.Width()); ++x) {
      const uint32_t p = b.ScanLine(y)[x];
      EXPECT_EQ(p >> 24, 0u) << "top byte at " << x << "," << y;
      if (p != background) ++ink;
    }
  return ink;
}

TEST(Text, MsSansSerifFallsBackToAnInstalledSansSerifOfTheSamePixelHeight) {
  guitest::App();
  TFont font;  // "MS Sans Serif", 11 pixels
  const QFont q = ToQFont(font);
  const QFontInfo info(q);
  EXPECT_EQ(info.family(), SansSerifFallbackFamily());
  EXPECT_EQ(info.pixelSize(), 11);
  EXPECT_FALSE(q.styleStrategy() & QFont::PreferAntialias);
  font.Height = 13;
  font.Bold = true;
  EXPECT_EQ(QFontInfo(ToQFont(font)).pixelSize(), 13);
  EXPECT_TRUE(QFontInfo(ToQFont(font)).bold());
}

TEST(Text, TextOutInksOnlyItsCellAndFillsItWithASolidBrush) {
  guitest::App();
  TBitmap b(80, 30);
  FillBitmap(b, kWhite);
  TCanvas& c = b.Canvas();
  c.Font.Height = 13;
  c.Font.Bold = true;
  c.Font.Color = clBlack;
  const int w = c.TextWidth("line"), h = c.TextHeight("line");
  ASSERT_GT(w, 10);
  ASSERT_GE(h, 13);
  c.Brush.Style = TBrushStyle::bsClear;
  c.TextOut(5, 4, "line");
  const TRect cell = Rect(5, 4, 5 + w, 4 + h);
  EXPECT_GT(Ink(b, cell, kWhite), 20);
  EXPECT_EQ(Ink(b, Rect(0, 0, 80, 30), kWhite), Ink(b, cell, kWhite));  // nothing outside the cell
  // A solid brush paints the whole cell behind the letters.
  c.Brush.Style = TBrushStyle::bsSolid;
  c.Brush.Color = clSilver;
  c.TextOut(5, 4, "line");
  EXPECT_EQ(b.ScanLine(4)[5 + w - 1], TColorToPixelWord(clSilver));
  EXPECT_EQ(b.ScanLine(4 + h - 1)[5], TColorToPixelWord(clSilver));
  EXPECT_EQ(b.ScanLine(4 + h)[5], kWhite);
  EXPECT_EQ(b.ScanLine(4)[5 + w], kWhite);
}

TEST(Text, TextIsCrispAndBoldIsHeavier) {
  guitest::App();
  TBitmap plain(60, 20), bold(60, 20);
  FillBitmap(plain, kWhite);
  FillBitmap(bold, kWhite);
  plain.Canvas().Brush.Style = bold.Canvas().Brush.Style = TBrushStyle::bsClear;
  bold.Canvas().Font.Bold = true;
  plain.Canvas().TextOut(1, 1, "floodfil");
  bold.Canvas().TextOut(1, 1, "floodfil");
  // Without antialiasing every pixel is ink or paper.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) {
      const uint32_t p = plain.ScanLine(y)[x];
      ASSERT_TRUE(p == kWhite || p == 0) << x << "," << y << " " << std::hex << p;
    }
  EXPECT_GT(Ink(bold, Rect(0, 0, 60, 20), kWhite), Ink(plain, Rect(0, 0, 60, 20), kWhite));
}

TEST(Text, TextOutIsClippedAtTheBitmapEdges) {
  guitest::App();
  TBitmap b(12, 6);
  FillBitmap(b, kWhite);
  b.Canvas().TextOut(-7, -5, "clear");
  b.Canvas().TextOut(8, 3, "cliprect");
  b.Canvas().TextOut(INT32_MAX - 3, INT32_MIN + 1, "x");
  Ink(b, Rect(0, 0, 12, 6), kWhite);  // top bytes checked
  EXPECT_EQ(b.Width(), 12);
}

}  // namespace
