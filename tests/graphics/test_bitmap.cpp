/*
 * Checks how TBitmap lays out its pixels in memory, what a resize keeps, and that a refused resize
 * leaves size and content alone.
 */
#include <gtest/gtest.h>

#include "toolkit/graphics/Bitmap.h"
#include "toolkit/graphics/Exceptions.h"

TEST(BitmapStore, RowsAreContiguousAndBottomUp) {
  TBitmap b(5, 3);
  ASSERT_EQ(b.Width(), 5);
  ASSERT_EQ(b.Height(), 3);
  // Row 0 lies highest; each next row 5 words lower, nothing in between.
  EXPECT_EQ(b.ScanLine(0) - b.ScanLine(1), 5);
  EXPECT_EQ(b.ScanLine(1) - b.ScanLine(2), 5);
  EXPECT_THROW(b.ScanLine(3), ERangeError);
  EXPECT_THROW(b.ScanLine(-1), ERangeError);
}

TEST(BitmapStore, ResizeKeepsTheTopLeftAreaAndClearsNewPixels) {
  TBitmap b(3, 2);
  // Every value is nonzero, so cleared pixels stand out from kept ones; (2, 1) holds 13.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b.ScanLine(y)[x] = uint32_t(10 * y + x + 1);
  b.SetWidth(4);
  b.SetHeight(3);
  EXPECT_EQ(b.ScanLine(0)[0], 1u);
  EXPECT_EQ(b.ScanLine(1)[2], 13u);
  EXPECT_EQ(b.ScanLine(1)[3], 0u);
  EXPECT_EQ(b.ScanLine(2)[0], 0u);
  // A negative width counts as 0 and leaves the height alone.
  b.SetWidth(-7);
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 3);
}

TEST(BitmapStore, ATooLargeSizeIsRefusedAndChangesNothing) {
  TBitmap b(4, 4);
  b.ScanLine(0)[0] = 7;
  // 2^30 pixels of 4 bytes would need 4 GiB.
  EXPECT_THROW(b.SetSize(1 << 15, 1 << 15), EOutOfResources);
  EXPECT_EQ(b.Width(), 4);
  EXPECT_EQ(b.Height(), 4);
  EXPECT_EQ(b.ScanLine(0)[0], 7u);
}
