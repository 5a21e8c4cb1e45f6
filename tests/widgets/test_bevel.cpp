// The bevel of buttons and frames, as pixels.
#include <gtest/gtest.h>

#include "support/AsciiPicture.h"
#include "toolkit/widgets/Bevel.h"

namespace {

// All three are greys with equal bytes, so the same number works both as a pixel word and as a
// TColor, whichever order the channels have.
constexpr uint32_t kLight = 0xFFFFFF, kDark = 0x202020, kFace = 0x808080;

std::string Bevel(const TRect& r, int width) {
  TBitmap b(9, 7);
  // The whole bitmap gets the face colour first, so a pixel that DrawBevel leaves alone reads as
  // '.'.
  FillBitmap(b, kFace);
  DrawBevel(b.Canvas(), r, width, TColor(kLight), TColor(kDark));
  return AsciiPicture(b, 0, 0, 9, 7, {{kLight, 'L'}, {kDark, 'D'}, {kFace, '.'}});
}

TEST(Bevel, RingsStartAtTheTopRightWithTheTopLeftColourAndEndWithTheBottomRightOne) {
  // The right and bottom edges are exclusive: the ring lies on columns 1 to 7 and rows 1 to 5. The
  // corner at (7, 1) is light and the one at (1, 5) dark.
  EXPECT_EQ(Bevel(Rect(1, 1, 8, 6), 1), Rows({".........",  //
                                              ".LLLLLLL.",  //
                                              ".L.....D.",  //
                                              ".L.....D.",  //
                                              ".L.....D.",  //
                                              ".DDDDDDD.",  //
                                              "........."}));
  // The second ring lies one pixel further in, again on columns 1 to 7 and rows 1 to 5. Each ring
  // settles its own corners, so (8, 0) and (7, 1) are light while (0, 6) and (1, 5) are dark.
  EXPECT_EQ(Bevel(Rect(0, 0, 9, 7), 2), Rows({"LLLLLLLLL",  //
                                              "LLLLLLLLD",  //
                                              "LL.....DD",  //
                                              "LL.....DD",  //
                                              "LL.....DD",  //
                                              "LDDDDDDDD",  //
                                              "DDDDDDDDD"}));
}

TEST(Bevel, NoRingsDrawNothing) {
  EXPECT_EQ(Bevel(Rect(1, 1, 8, 6), 0), Rows({".........", ".........", ".........", ".........",
                                              ".........", ".........", "........."}));
}

}  // namespace
