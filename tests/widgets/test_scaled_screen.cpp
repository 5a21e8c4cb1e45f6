// On a screen scaled by a whole factor (the suite runs again with
// QT_SCALE_FACTOR=2): every image pixel is a crisp square of device pixels
// and mouse positions still name image pixels.
#include <gtest/gtest.h>

#include "support/GuiTest.h"

namespace {

TEST(ScaledScreen, ImagePixelsAreCrispSquaresAndPositionsNameImagePixels) {
  guitest::TestForm form(100, 80);
  const qreal ratio = form->Widget()->devicePixelRatioF();
  if (ratio == 1.0) GTEST_SKIP() << "the screen is not scaled in this run";
  EXPECT_EQ(ratio, std::round(ratio));  // a whole number
  auto* box = form.Add<TPaintBox>(10, 10, 6, 4);
  box->Canvas().Brush.Color = clBtnFace;
  box->Canvas().FillRect(box->ClientRect());
  box->Canvas().SetPixel(2, 1, clBlack);
  guitest::ProcessEvents();
  const QImage shown = box->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int f = int(ratio);
  ASSERT_EQ(shown.size(), QSize(6 * f, 4 * f));
  for (int y = 0; y < 4 * f; ++y)
    for (int x = 0; x < 6 * f; ++x) {
      const bool ink = x / f == 2 && y / f == 1;
      EXPECT_EQ(shown.pixel(x, y) & 0xFFFFFF, ink ? 0x000000u : 0xF0F0F0u) << x << "," << y;
    }
  std::vector<std::pair<int, int>> seen;
  box->OnMouseMove = [&](TObject*, TShiftState, int x, int y) { seen.emplace_back(x, y); };
  guitest::MouseMove(box, 2, 1);
  guitest::MouseMove(box, 5, 3);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{2, 1}, {5, 3}}));
}

}  // namespace
