/*
 * Pins the edges of the checked integer and rounding helpers: the last value that fits must come
 * back unchanged, and the next must throw.
 */
#include <gtest/gtest.h>

#include <climits>

#include "toolkit/graphics/Checked.h"

using namespace checked;

TEST(CheckedNarrowing, KeepsValuesThatFitAndRejectsTheRest) {
  EXPECT_EQ(ToInt16(-32768), -32768);
  EXPECT_EQ(ToInt16(32767), 32767);
  EXPECT_THROW(ToInt16(32768), ERangeError);
  EXPECT_THROW(ToInt16(-32769), ERangeError);
  EXPECT_EQ(ToUInt8(255), 255);
  EXPECT_THROW(ToUInt8(256), ERangeError);
  EXPECT_THROW(ToUInt8(-1), ERangeError);
  EXPECT_EQ(ToUInt16(65535), 65535);
  EXPECT_THROW(ToUInt16(65536), ERangeError);
  // Widening before the + 1 keeps the sum itself from overflowing int.
  EXPECT_THROW(ToInt32(int64_t(INT32_MAX) + 1), ERangeError);
}

TEST(CheckedArithmetic, OverflowRaisesIntOverflow) {
  EXPECT_EQ(Add(INT32_MAX - 1, 1), INT32_MAX);
  EXPECT_THROW(Add(INT32_MAX, 1), EIntOverflow);
  EXPECT_THROW(Sub(INT32_MIN, 1), EIntOverflow);
  // The product is 2^31, one past INT32_MAX; its negative below is exactly INT32_MIN and fits.
  EXPECT_THROW(Mul(65536, 32768), EIntOverflow);
  EXPECT_EQ(Mul(-65536, 32768), INT32_MIN);
}

TEST(CheckedRounding, HalvesMoveTowardZeroOnTheNegativeSide) {
  EXPECT_EQ(Round(2.5_ext), 3);
  // These results match adding 0.5, then truncating: -3.0 becomes -2.5, then -2.
  EXPECT_EQ(Round(-3.0_ext), -2);
  EXPECT_EQ(Round(-2.6_ext), -2);
  EXPECT_EQ(Round<int16_t>(32766.6_ext), 32767);
  EXPECT_THROW(Round<int16_t>(32767.5_ext), ERangeError);
  // NaN compares false against both bounds, so it needs rejecting explicitly.
  EXPECT_THROW(Trunc<int32_t>(Extended(std::numeric_limits<double>::quiet_NaN())), ERangeError);
}

TEST(Exceptions, CarryTheirStandardMessages) {
  EXPECT_STREQ(ERangeError().what(), "Range check error");
  EXPECT_STREQ(EIntOverflow().what(), "Arithmetic overflow");
  EXPECT_EQ(ERangeError().Message, "Range check error");
}
