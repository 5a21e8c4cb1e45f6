/*
 * Checks reading and writing single pixels, the rounding of the index helpers, and PutPicture,
 * which copies a rectangle of one surface scaled into a rectangle of another. Most copies start
 * from a source with reproducible random colours and a destination of one known colour, so that
 * both wrong and stray pixels show. One scale serves both directions: StretchMode 0 takes the
 * smaller of the two size ratios and 1 the larger. The failure cases compare the whole destination
 * before and after the call.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "SurfaceFixture.h"
#include "toolkit/graphics/Exceptions.h"

namespace {

// Random sources could in principle contain this value too, but their seeds are fixed, so the
// outcome of a test does not vary from run to run.
constexpr uint32_t kUntouched = 0x00123456;  // what a destination holds before a copy

// A source with random colours of every level.
std::unique_ptr<TCorvex> RandomPicture(int width, int height, uint32_t seed) {
  // The C++ standard fixes the output sequence of std::mt19937, so a seed gives the same picture
  // on every platform. The mask clears the top byte, which the copies are expected to leave zero.
  auto s = MakeSurface(width, height);
  std::mt19937 g(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) At(*s, x, y) = g() & 0x00FFFFFF;
  return s;
}

// Rows are fetched one by one through ScanLine and cut to the width, so the result does not depend
// on how the rows lie in memory.
std::vector<uint32_t> Pixels(const TCorvex& s) {
  std::vector<uint32_t> out;
  for (int y = 0; y < s.Height(); ++y)
    out.insert(out.end(), s.ScanLine(y), s.ScanLine(y) + s.Width());
  return out;
}

// Whether every byte of `got` is the byte of `want` or one below it: the
// single-precision weights of one pixel may add up to slightly less than 1.
bool SameOrOneDarker(uint32_t got, uint32_t want) {
  // Bytes are compared one at a time, so one step down in a colour cannot borrow from its
  // neighbour. For white, 0x00FEFEFE passes and 0x00FDFFFF fails.
  for (int shift = 0; shift < 24; shift += 8) {
    const int g = int(got >> shift & 0xFF), w = int(want >> shift & 0xFF);
    if (g != w && g != w - 1) return false;
  }
  return got >> 24 == 0;
}

// Checks a scaled copy: inside the W x H picture at (left, top) every pixel
// comes from source pixel (x / scale, y / scale); the rest of the surface
// is untouched.
void ExpectScaled(TCorvex& d, TCorvex& source, int left, int top, int W, int H, int scale,
                  bool exact) {
  // W and H are the size actually painted, which can be smaller than the rectangle given to
  // PutPicture. A failed ASSERT leaves this helper but not the calling test.
  for (int y = 0; y < d.Height(); ++y)
    for (int x = 0; x < d.Width(); ++x) {
      const bool inside = x >= left && x < left + W && y >= top && y < top + H;
      if (!inside) {
        ASSERT_EQ(At(d, x, y), kUntouched) << "outside the picture at (" << x << "," << y << ")";
        continue;
      }
      // Integer division makes blocks of scale x scale pixels: with left 1 and scale 2, columns 3
      // and 4 both come from source column 1.
      const uint32_t want = At(source, (x - left) / scale, (y - top) / scale);
      if (exact)
        ASSERT_EQ(At(d, x, y), want) << "at (" << x << "," << y << ")";
      else
        ASSERT_TRUE(SameOrOneDarker(At(d, x, y), want))
            << std::hex << At(d, x, y) << " for " << want << " at (" << std::dec << x << "," << y
            << ")";
    }
}

}  // namespace

TEST(PixelAccess, GetPixelReadsWhiteOutsideTheBitmapAndIgnoresTheClip) {
  auto s = MakeSurface(6, 4, kInk);
  s->SetClipRect(Rect(2, 2, 3, 3));
  At(*s, 5, 3) = 0x00ABCDEF;
  EXPECT_EQ(s->GetPixel(5, 3), 0x00ABCDEFu);
  EXPECT_EQ(s->GetPixel(0, 0), kInk);
  // The points lie one step beyond each edge, and the last one sits at the limits of the 16-bit
  // coordinate range. Inside that range a miss reads white; the two calls after the loop go one
  // step past it and raise.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {6, 0}, {0, 4}, {-32768, 32767}})
    EXPECT_EQ(s->GetPixel(x, y), 0x00FFFFFFu) << x << "," << y;
  EXPECT_THROW(s->GetPixel(32768, 0), ERangeError);
  EXPECT_THROW(s->GetPixel(0, -32769), ERangeError);
}

TEST(PixelAccess, PutPixelWritesWholeWordsWithAZeroTopByte) {
  auto s = MakeSurface(6, 4, kInk);
  s->SetClipRect(Rect(2, 2, 3, 3));
  s->PutPixel(0, 0, 0x00FFFFFF);   // over level 0 and outside the clip
  s->PutPixel(1, 0, 0xAB112233);   // the top byte is never stored
  s->PutPixel(-1, 0, 0x00FFFFFF);  // outside the bitmap: ignored
  s->PutPixel(6, 3, 0x00FFFFFF);
  EXPECT_EQ(At(*s, 0, 0), 0x00FFFFFFu);
  EXPECT_EQ(At(*s, 1, 0), 0x00112233u);
  EXPECT_THROW(s->PutPixel(40000, 0, 0), ERangeError);
  // Just the two writes inside the bitmap may show. A write at x = -1 or x = 6 that wrapped into a
  // neighbouring row would raise the count.
  int changed = 0;
  for (uint32_t p : Pixels(*s)) changed += p != kInk;
  EXPECT_EQ(changed, 2);
}

TEST(IndexFunctions, CeilIndexTakesTheNextPixelOnlyPastOneThousandth) {
  EXPECT_EQ(TruncIndex(0.0f), 0);
  EXPECT_EQ(TruncIndex(2.99f), 2);
  // The results cover 0 to 65535, and both limits are exact as floats.
  EXPECT_EQ(TruncIndex(65535.0f), 65535);
  EXPECT_EQ(CeilIndex(2.0f), 2);
  EXPECT_EQ(CeilIndex(2.5f), 3);
  EXPECT_EQ(CeilIndex(2.001f), 2);  // 2.00099993 as a float
  EXPECT_EQ(CeilIndex(2.0011f), 3);
  // The literal rounds up to slightly more than one thousandth, while 2.001f has rounded to
  // slightly less, hence the different results. A strict comparison with 0.001f instead of the
  // exact value would give 0 here.
  EXPECT_EQ(CeilIndex(0.001f), 1);  // 0.00100000005 as a float
  EXPECT_EQ(CeilIndex(0.0009f), 0);
  EXPECT_EQ(CeilIndex(65535.0f), 65535);
  EXPECT_THROW(TruncIndex(65536.0f), ERangeError);
  EXPECT_THROW(TruncIndex(-1.0f), ERangeError);
  // The sum is exactly 65535.5, whose next pixel would be 65536, one past the range.
  EXPECT_THROW(CeilIndex(65534.5f + 1.0f), ERangeError);
}

TEST(PutPicture, SameSizeIsAnExactCopyInBothModesOverAnyLevelAndClip) {
  auto source = RandomPicture(8, 8, 1);
  // With equal sizes both ratios are 1, so the two modes must agree.
  for (uint8_t mode : {0, 1}) {
    auto d = MakeSurface(12, 11, kInk);  // level 0 everywhere
    d->SetClipRect(Rect(0, 0, 2, 2));
    // The rectangle serves as a marker: the copy must neither extend nor replace it, so the check
    // at the end expects the same value.
    d->SetChangedRect(1, 1, 1, 1, 0);
    d->StretchMode = mode;
    d->PutPicture(Rect(3, 2, 11, 10), *source, Rect(0, 0, 8, 8));
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 12; ++x) {
        const bool inside = x >= 3 && x < 11 && y >= 2 && y < 10;
        ASSERT_EQ(At(*d, x, y), inside ? At(*source, x - 3, y - 2) : kInk) << "mode " << int(mode);
      }
    EXPECT_EQ(d->ClipRect(), Rect(0, 0, 2, 2));
    EXPECT_EQ(d->ChangedRect(), Rect(1, 1, 1, 1));
  }
}

// Only the size comes from the distance between the corners, as an absolute value. Left and Top
// remain the starting point even when Right and Bottom are smaller.
TEST(PutPicture, InvertedRectanglesRunRightAndDownFromLeftAndTop) {
  auto source = RandomPicture(12, 12, 2);
  auto d = MakeSurface(14, 12, kUntouched);
  // Source (4, 3) to (8, 7), destination (6, 5) to (10, 9), both given
  // with their corners exchanged.
  d->PutPicture(Rect(6, 5, 2, 1), *source, Rect(4, 3, 0, -1));
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 14; ++x) {
      const bool inside = x >= 6 && x < 10 && y >= 5 && y < 9;
      // Destination column 6 takes source column 4 and row 5 takes row 3, so both offsets are 2.
      ASSERT_EQ(At(*d, x, y), inside ? At(*source, x - 2, y - 2) : kUntouched) << x << "," << y;
    }
}

TEST(PutPicture, EnlargementByTwoMakesExactBlocks) {
  auto source = RandomPicture(5, 3, 3);
  auto d = MakeSurface(12, 8, kUntouched);
  d->PutPicture(Rect(1, 1, 11, 7), *source, Rect(0, 0, 5, 3));
  // At scale 2 the weights are exact in binary, so no byte may come out darker.
  ExpectScaled(*d, *source, 1, 1, 10, 6, 2, true);
}

TEST(PutPicture, ReductionByTwoTakesTheTruncatedMeanOfEachByte) {
  auto source = MakeSurface(2, 2);
  At(*source, 0, 0) = 0x00C8000A;  // red 200, green 0, blue 10
  At(*source, 1, 0) = 0x00C9000B;
  At(*source, 0, 1) = 0x00CA000C;
  At(*source, 1, 1) = 0x00CBFF0E;  // green 255
  auto d = MakeSurface(3, 3, kUntouched);
  d->PutPicture(Rect(1, 1, 2, 2), *source, Rect(0, 0, 2, 2));
  // Blue 10, 11, 12, 14 gives 11 (level 3), green 63, red 201.
  EXPECT_EQ(At(*d, 1, 1), 0x00C93F0Bu);
  // The level is just the low two bits of the averaged blue byte. The four source pixels have
  // levels 2, 3, 0 and 2, and none of them is carried over as such.
  EXPECT_EQ(At(*d, 1, 1) & 3, 3u);
  EXPECT_EQ(At(*d, 0, 0), kUntouched);
  EXPECT_EQ(At(*d, 2, 2), kUntouched);
}

TEST(PutPicture, FullSourceFitsTheWholeSourceAtTheTop) {
  auto source = RandomPicture(10, 5, 4);
  auto d = MakeSurface(32, 32, kUntouched);
  // The ratios are 30 / 10 = 3 and 30 / 5 = 6; the smaller one lets the full width and height of
  // the source fit.
  d->StretchMode = 0;
  d->PutPicture(Rect(1, 1, 31, 31), *source, Rect(0, 0, 10, 5));
  // s = 3: 30 x 15 pixels, rows 16 to 30 of the destination untouched.
  ExpectScaled(*d, *source, 1, 1, 30, 15, 3, false);
}

TEST(PutPicture, FullDestFillsTheDestinationFromTheSourcesTopLeft) {
  auto source = RandomPicture(10, 5, 5);
  auto d = MakeSurface(32, 32, kUntouched);
  // The larger ratio, 6, covers the destination in both directions, and source columns 5 to 9 drop
  // out.
  d->StretchMode = 1;
  d->PutPicture(Rect(1, 1, 31, 31), *source, Rect(0, 0, 10, 5));
  // s = 6: all 30 x 30 pixels, from the left 5 x 5 source pixels.
  ExpectScaled(*d, *source, 1, 1, 30, 30, 6, false);
}

TEST(PutPicture, ThreeOrSixPixelsIntoTenGiveNineBecauseTheScaleIsRoundedDown) {
  // 10/3 as a float lies just below 10/3, so 3 * s truncates to 9.
  for (int n : {3, 6}) {
    // The product must be formed in more than single precision. 3 times 3.33333325 is 9.99999975,
    // which rounds to 10 as a float and would paint a tenth column and row.
    auto source = RandomPicture(n, n, 6);
    auto d = MakeSurface(12, 12, kUntouched);
    d->PutPicture(Rect(0, 0, 10, 10), *source, Rect(0, 0, n, n));
    for (int i = 0; i < 12; ++i) {
      // Column 8 must be painted in rows 0 to 8. For the remaining values of i row 0 is checked
      // again, because rows 9 to 11 hold no picture.
      EXPECT_NE(At(*d, 8, i < 9 ? i : 0), kUntouched) << n;
      EXPECT_EQ(At(*d, 9, i), kUntouched) << "column 9, n = " << n;
      EXPECT_EQ(At(*d, i, 9), kUntouched) << "row 9, n = " << n;
    }
  }
}

TEST(PutPicture, WhiteCanComeOutOneStepDarkerWithLevelTwo) {
  // In exact arithmetic every weight sum is 1 and the copy stays white; the
  // single-precision weights of some pixels add up to slightly less.
  auto source = MakeSurface(3, 3, 0x00FFFFFF);
  // Ink as the background lets the drawing tell unpainted pixels from white and from near-white
  // ones.
  auto d = MakeSurface(10, 10, kInk);
  d->PutPicture(Rect(0, 0, 10, 10), *source, Rect(0, 0, 3, 3));
  // Bytes are truncated, not rounded, so a weight sum just under 1 turns 255 into 254. The places
  // of the 'e' pixels follow from the single-precision rounding, and rearranging the weight
  // arithmetic can move them.
  EXPECT_EQ(AsciiPicture(*d, 0, 0, 10, 10, {{0x00FFFFFF, 'W'}, {0x00FEFEFE, 'e'}, {kInk, '.'}}),
            // clang-format off
            Rows({"WWWWeeWee.",
                  "WWWWeeWee.",
                  "WWWWeeWee.",
                  "WWWWeeWee.",
                  "eeeeeeWee.",
                  "eeeeeeWee.",
                  "WWWWWWWWW.",
                  "eeeeeeWee.",
                  "eeeeeeWee.",
                  ".........."}));
  // clang-format on
  EXPECT_EQ(At(*d, 4, 0) & 3, 2u);  // $00FEFEFE has level 2, not 3
}

TEST(PutPicture, ReadsPastTheSourceBitmapAsWhite) {
  auto source = MakeSurface(3, 2, kInk);
  auto d = MakeSurface(4, 2, kUntouched);
  // Four source columns of which the last lies outside the bitmap: the
  // second destination pixel mixes black and white half and half.
  d->PutPicture(Rect(0, 0, 2, 1), *source, Rect(0, 0, 4, 2));
  EXPECT_EQ(At(*d, 0, 0), kInk);
  // Two ink and two white pixels average to 510 / 4 = 127.5, truncated to 0x7F in each byte.
  EXPECT_EQ(At(*d, 1, 0), 0x007F7F7Fu);
  // A source rectangle left of the bitmap reads white.
  d->PutPicture(Rect(2, 0, 4, 1), *source, Rect(-1, 0, 1, 1));
  EXPECT_EQ(At(*d, 2, 0), 0x00FFFFFFu);
  EXPECT_EQ(At(*d, 3, 0), kInk);
}

TEST(PutPicture, SkipsDestinationPixelsOutsideTheBitmap) {
  auto source = RandomPicture(4, 4, 7);
  auto d = MakeSurface(4, 4, kUntouched);
  d->PutPicture(Rect(-2, 2, 2, 6), *source, Rect(0, 0, 4, 4));
  // The cut-off left part does not shift the picture: destination column 0 lies two columns into
  // the rectangle and so shows source column 2.
  EXPECT_EQ(At(*d, 0, 2), At(*source, 2, 0));
  EXPECT_EQ(At(*d, 1, 3), At(*source, 3, 1));
  EXPECT_EQ(At(*d, 2, 2), kUntouched);
  EXPECT_EQ(At(*d, 0, 1), kUntouched);
}

// Every failure is raised before a pixel is written.
struct PictureError {
  // One call that must fail, with the exception it must raise. The text identifies the case in
  // messages and in the printed parameter.
  const char* what;
  uint8_t mode;
  TRect dest, src;
  enum Kind { Range, ZeroDivide, Overflow } error;
};
void PrintTo(const PictureError& c, std::ostream* os) { *os << c.what; }

class PutPictureFails : public testing::TestWithParam<PictureError> {};

TEST_P(PutPictureFails, LeavesTheSurfaceUnchanged) {
  const PictureError& c = GetParam();
  auto source = RandomPicture(20, 20, 8);
  // A destination with its own random colours makes a stray write visible whatever colour it has,
  // apart from a chance match.
  auto d = RandomPicture(20, 20, 9);
  d->StretchMode = c.mode;
  const std::vector<uint32_t> before = Pixels(*d);
  // EXPECT_THROW needs the exception type at compile time, so each kind has its own branch.
  switch (c.error) {
    case PictureError::Range:
      EXPECT_THROW(d->PutPicture(c.dest, *source, c.src), ERangeError) << c.what;
      break;
    case PictureError::ZeroDivide:
      EXPECT_THROW(d->PutPicture(c.dest, *source, c.src), EZeroDivide) << c.what;
      break;
    case PictureError::Overflow:
      EXPECT_THROW(d->PutPicture(c.dest, *source, c.src), EIntOverflow) << c.what;
      break;
  }
  EXPECT_EQ(Pixels(*d), before) << c.what;
}

// The scale decides which error comes up. A destination of zero width gives ratios 0 and 2: mode 0
// takes 0 and divides by it, while mode 1 takes 2 and fails the range check instead. With both
// extents zero mode 1 gets scale 0 as well. For 1000 x 1 into 10 x 10 the scale is 0.01, and one
// source row shrinks to none. In the overflow cases the difference leaves 32 bits, as in INT32_MAX
// + 10, or its absolute value does, as for INT32_MIN.
INSTANTIATE_TEST_SUITE_P(
    Cases, PutPictureFails,
    testing::Values(PictureError{"source of zero width", 0, Rect(0, 0, 10, 10), Rect(3, 0, 3, 5),
                                 PictureError::ZeroDivide},
                    PictureError{"source of zero height, full dest", 1, Rect(0, 0, 10, 10),
                                 Rect(0, 4, 5, 4), PictureError::ZeroDivide},
                    PictureError{"full source into zero width", 0, Rect(2, 0, 2, 10),
                                 Rect(0, 0, 5, 5), PictureError::ZeroDivide},
                    PictureError{"full source into zero height", 0, Rect(0, 2, 10, 2),
                                 Rect(0, 0, 5, 5), PictureError::ZeroDivide},
                    PictureError{"full dest into zero width and height", 1, Rect(2, 2, 2, 2),
                                 Rect(0, 0, 5, 5), PictureError::ZeroDivide},
                    PictureError{"full dest into zero width", 1, Rect(2, 0, 2, 10),
                                 Rect(0, 0, 5, 5), PictureError::Range},
                    PictureError{"full dest into zero height", 1, Rect(0, 3, 10, 3),
                                 Rect(0, 0, 5, 5), PictureError::Range},
                    PictureError{"full source, 1000 x 1 into 10 x 10: no rows", 0,
                                 Rect(0, 0, 10, 10), Rect(0, 0, 1000, 1), PictureError::Range},
                    PictureError{"full dest wider than 65535", 1, Rect(0, 0, 70000, 10),
                                 Rect(0, 0, 10, 10), PictureError::Range},
                    PictureError{"enlargement by 2000", 0, Rect(0, 0, 2000, 2000), Rect(0, 0, 1, 1),
                                 PictureError::Range},
                    PictureError{"destination columns past 32767", 1, Rect(0, 0, 40000, 40000),
                                 Rect(0, 0, 40000, 40000), PictureError::Range},
                    PictureError{"destination left past 32767", 0, Rect(32760, 0, 32770, 10),
                                 Rect(0, 0, 10, 10), PictureError::Range},
                    PictureError{"source columns past 32767", 0, Rect(0, 0, 10, 10),
                                 Rect(32760, 0, 32770, 10), PictureError::Range},
                    PictureError{"source top below -32768", 0, Rect(0, 0, 10, 10),
                                 Rect(0, -40000, 10, -39990), PictureError::Range},
                    PictureError{"70000 source pixels into one", 0, Rect(0, 0, 1, 1),
                                 Rect(0, 0, 70000, 70000), PictureError::Range},
                    // The extents are 32-bit differences and absolute values, checked.
                    PictureError{"source width whose absolute value overflows", 1,
                                 Rect(0, 0, 10, 10), Rect(0, 0, INT32_MIN, 2),
                                 PictureError::Overflow},
                    PictureError{"destination width that overflows", 0, Rect(-10, 0, INT32_MAX, 10),
                                 Rect(0, 0, 5, 5), PictureError::Overflow},
                    PictureError{"source height that overflows", 0, Rect(0, 0, 10, 10),
                                 Rect(0, INT32_MIN, 5, 1), PictureError::Overflow}));

// A surface without columns has no pixels: its reads are white, its writes
// are skipped, and neither raises.
TEST(PutPicture, ASurfaceWithoutColumnsReadsWhiteAndTakesNothing) {
  // The surface still has four rows, so a check of the height alone would not notice that there is
  // nothing to read.
  auto empty = MakeSurface(0, 4);
  for (uint8_t mode : {0, 1}) {
    auto d = MakeSurface(4, 4, kUntouched);
    d->StretchMode = mode;
    d->PutPicture(Rect(1, 1, 3, 3), *empty, Rect(0, 0, 2, 2));
    EXPECT_EQ(At(*d, 1, 1), 0x00FFFFFFu);
    EXPECT_EQ(At(*d, 2, 2), 0x00FFFFFFu);
    // This must be checked before the next copy, which paints (0, 0).
    EXPECT_EQ(At(*d, 0, 0), kUntouched);
    EXPECT_EQ(At(*d, 3, 3), kUntouched);
    // Halving, the exact reduction, reads white too.
    d->PutPicture(Rect(0, 0, 1, 1), *empty, Rect(0, 0, 2, 2));
    EXPECT_EQ(At(*d, 0, 0), 0x00FFFFFFu);
  }
  auto source = RandomPicture(4, 4, 3);
  // The three rectangles cover the same size, an enlargement by 4/3 and a halving, so each kind of
  // scaling meets a destination without pixels.
  for (const TRect& src : {Rect(0, 0, 4, 4), Rect(0, 0, 3, 3), Rect(0, 0, 8, 8)})
    EXPECT_NO_THROW(empty->PutPicture(Rect(0, 0, 4, 4), *source, src));
}
