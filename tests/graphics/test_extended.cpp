// SoftExtended against the x87 unit. Where `long double` is x87 extended
// (x86-64) every operation on a million seeded operand pairs is compared
// bit for bit with the hardware; on every target the results fold into a
// checksum held against the value the x87 unit gives, so a cross-built
// suite (aarch64, WebAssembly) proves the same arithmetic there.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "support/Checksums.h"
#include "toolkit/graphics/Extended.h"

namespace {

using Kind = SoftExtended::Kind;
constexpr bool kHaveX87 = LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384;

// --- Seeded operands: mantissas and exponents where rounding is decided ---

// Each draw from the generator is a statement of its own: compilers
// evaluate a call's arguments in different orders.
class Operands {
 public:
  explicit Operands(uint64_t seed) : G(seed) {}

  // The lowest bit's exponent of a value: mostly near 1, else at the edges
  // of double (its subnormals), float, and x87 extended (overflow, tiny).
  int32_t Exponent() {
    switch (G() % 8) {
      case 0: return Pick(-1074 - 63 - 12, -1022 - 63 + 4);  // double subnormals
      case 1: return Pick(-149 - 63 - 6, -126 - 63 + 4);     // float subnormals
      case 2: return Pick(16320 - 70, 16320);                // near the largest
      case 3: return Pick(-16445 - 70, -16445 + 70);         // near the smallest
      case 4: return Pick(-16445, 16320);
      case 5: return Pick(960, 1000);  // around double's largest
      default: return Pick(-100, 20);
    }
  }
  // Mantissas with patterns that reach ties and carries: random, few bits,
  // runs of ones, and halfway points of double and float.
  uint64_t Mantissa() {
    const uint64_t top = uint64_t(1) << 63, r = G();
    switch (G() % 7) {
      case 0: return top | (r & ~(~uint64_t(0) << Pick(0, 12)));  // few low bits
      case 1: return top | (r << Pick(1, 63));                    // few high bits
      case 2: return ~uint64_t(0) << Pick(0, 40);                 // runs of ones
      case 3: return top | (r & ~uint64_t(0x7FF)) | 0x400;        // halfway for double
      case 4: return top | (r & ~uint64_t(0xFFFFFFFFFF)) | (uint64_t(1) << 39);  // for float
      default: return top | r;
    }
  }
  SoftExtended Value() {
    const uint64_t special = G() % 64;
    if (special == 0) return SoftExtended(G() % 2 ? 0.0 : -0.0);
    if (special == 1) return SoftExtended::Infinity(G() % 2);
    if (special == 2) return SoftExtended::QuietNaN();
    if (special < 10) return SoftExtended(int64_t(G() % 2000) - 1000);  // small integers
    const bool negative = G() % 2;
    const uint64_t m = Mantissa();
    return SoftExtended::FromParts(negative, m, Exponent());
  }
  // A second operand related to the first: close to it (cancellation), half
  // an ulp or so beside it (ties of a sum), or unrelated.
  SoftExtended Partner(const SoftExtended& a) {
    if (a.Category() != Kind::Finite || G() % 3 == 0) return Value();
    const bool negative = G() % 2;
    switch (G() % 3) {
      case 0: return SoftExtended::FromParts(negative, a.Mantissa() + Pick(-3, 3), a.Exponent());
      case 1: {
        const uint64_t m = Mantissa();
        return SoftExtended::FromParts(negative, m, a.Exponent() - Pick(60, 66));
      }
      default: {
        const uint64_t m = Mantissa();
        return SoftExtended::FromParts(negative, m, a.Exponent() + Pick(-80, 80));
      }
    }
  }
  int32_t Pick(int32_t lo, int32_t hi) { return lo + int32_t(G() % uint64_t(hi - lo + 1)); }
  uint64_t Bits() { return G(); }

 private:
  std::mt19937_64 G;
};

// --- The x87 format, and results compared as values ---

// x87 extended from its bits: a 64-bit mantissa with its integer bit, then
// sign and 15-bit exponent.
SoftExtended FromX87(long double v) {
  unsigned char bytes[sizeof v] = {};
  std::memcpy(bytes, &v, sizeof v);
  uint64_t m;
  uint16_t se;
  std::memcpy(&m, bytes, 8);
  std::memcpy(&se, bytes + 8, 2);
  const bool negative = se >> 15;
  const int biased = se & 0x7FFF;
  if (biased == 0x7FFF) return m << 1 ? SoftExtended::QuietNaN() : SoftExtended::Infinity(negative);
  if (m == 0) return negative ? -SoftExtended() : SoftExtended();
  return SoftExtended::FromParts(negative, m, (biased ? biased : 1) - 16446);
}

long double ToX87(const SoftExtended& v) {
  switch (v.Category()) {
    case Kind::NaN: return NAN;
    case Kind::Infinite: return v.Negative() ? -INFINITY : INFINITY;
    case Kind::Zero: return v.Negative() ? -0.0L : 0.0L;
    case Kind::Finite: break;
  }
  const long double m = (long double)v.Mantissa();  // exact; scaling by 2^e is too
  return std::ldexp(v.Negative() ? -m : m, v.Exponent());
}

[[maybe_unused]] SoftExtended AsSoft(long double v) { return FromX87(v); }
[[maybe_unused]] SoftExtended AsSoft(const SoftExtended& v) { return v; }

std::string Show(const SoftExtended& v) {
  char text[80];
  std::snprintf(text, sizeof text, "%s0x%016llx*2^%d (%Lg)", v.Negative() ? "-" : "",
                (unsigned long long)v.Mantissa(), v.Exponent(), ToX87(v));
  return v.Category() == Kind::NaN ? "NaN" : text;
}

bool Same(const SoftExtended& a, const SoftExtended& b) {
  if (a.Category() != b.Category()) return false;
  if (a.Category() == Kind::NaN) return true;
  return a.Negative() == b.Negative() && a.Mantissa() == b.Mantissa() &&
         a.Exponent() == b.Exponent();
}

// --- The checksum of every result ---

class Fold {
 public:
  void Add(uint64_t v) {
    for (int k = 0; k < 8; ++k, v >>= 8) Sum = (Sum ^ (v & 0xFF)) * 0x100000001B3ull;
  }
  void Add(const SoftExtended& v) {
    Add(uint64_t(v.Category()));
    if (v.Category() == Kind::NaN) return;  // the x87 unit's NaN payloads are not ours
    Add(uint64_t(v.Negative())), Add(v.Mantissa()), Add(uint64_t(uint32_t(v.Exponent())));
  }
  void Add(double v) {
    Add(uint64_t(std::isnan(v) ? 0x7FF8000000000000 : std::bit_cast<uint64_t>(v)));
  }
  void Add(float v) { Add(uint64_t(std::isnan(v) ? 0x7FC00000 : std::bit_cast<uint32_t>(v))); }
  uint64_t Sum = 0xCBF29CE484222325ull;
};

// One result of each kind, SoftExtended's beside the x87 unit's.
[[maybe_unused]] bool SameResult(const SoftExtended& mine, long double theirs) {
  return Same(mine, FromX87(theirs));
}
template <class Binary>
bool SameResult(Binary mine, Binary theirs) {
  return std::isnan(mine) ? std::isnan(theirs) : std::memcmp(&mine, &theirs, sizeof mine) == 0;
}
[[maybe_unused]] std::string Describe(const SoftExtended& v) { return Show(v); }
[[maybe_unused]] std::string Describe(long double v) { return Show(FromX87(v)); }
[[maybe_unused]] std::string Describe(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

// Compares one soft result with the x87 unit's (where there is one) and
// folds it.
template <class Soft, class Native>
::testing::AssertionResult Check(Fold& fold, const char* what, const SoftExtended& a,
                                 const SoftExtended& b, Soft soft, Native native) {
  const auto mine = soft();
  fold.Add(mine);
  if constexpr (kHaveX87) {
    const auto theirs = native(ToX87(a), ToX87(b));
    if (!SameResult(mine, theirs)) {
      return ::testing::AssertionFailure()
             << what << " of " << Show(a) << " and " << Show(b) << ": x87 gives "
             << Describe(theirs) << ", SoftExtended " << Describe(mine);
    }
  }
  return ::testing::AssertionSuccess();
}

// The x87 unit's quotient, zero divisors included: their infinities and
// NaNs are what SoftExtended must give, so the sanitizer's check of float
// division by zero does not apply to this reference.
__attribute__((no_sanitize("float-divide-by-zero"))) long double NativeQuotient(long double x,
                                                                                long double y) {
  return x / y;
}

// The x87 unit's checksums of the results below (printed on a change).
constexpr uint64_t kOperationsSum = 0xe63037f503dff682ull;
constexpr uint64_t kConversionsSum = 0x604751f4f5e0ab5cull;
constexpr int kPairs = 1 << 20;

TEST(SoftExtended, RoundsEveryOperationAsTheX87UnitDoes) {
  Operands gen(20270101);
  Fold fold;
  for (int i = 0; i < kPairs; ++i) {
    const SoftExtended a = gen.Value(), b = gen.Partner(a);
    using LD = long double;
    ASSERT_TRUE(Check(
        fold, "sum", a, b, [&] { return a + b; }, [](LD x, LD y) { return x + y; }));
    ASSERT_TRUE(Check(
        fold, "difference", a, b, [&] { return a - b; }, [](LD x, LD y) { return x - y; }));
    ASSERT_TRUE(Check(
        fold, "product", a, b, [&] { return a * b; }, [](LD x, LD y) { return x * y; }));
    ASSERT_TRUE(Check(
        fold, "quotient", a, b, [&] { return a / b; }, NativeQuotient));
    ASSERT_TRUE(Check(
        fold, "root", a, b, [&] { return SoftExtended::Sqrt(a); },
        [](LD x, LD) { return std::sqrt(x); }));
    ASSERT_TRUE(Check(
        fold, "trunc", a, b, [&] { return SoftExtended::Trunc(a); },
        [](LD x, LD) { return std::trunc(x); }));
    ASSERT_TRUE(Check(
        fold, "double", a, b, [&] { return double(a); }, [](LD x, LD) { return double(x); }));
    ASSERT_TRUE(Check(
        fold, "float", a, b, [&] { return float(a); }, [](LD x, LD) { return float(x); }));
    const bool less = a<b, equal = a == b, greater = a> b;
    fold.Add(uint64_t(less) | uint64_t(equal) << 1 | uint64_t(greater) << 2);
    if constexpr (kHaveX87) {
      const LD x = ToX87(a), y = ToX87(b);
      ASSERT_EQ(less, x < y) << Show(a) << " < " << Show(b);
      ASSERT_EQ(equal, x == y) << Show(a) << " == " << Show(b);
      ASSERT_EQ(greater, x > y) << Show(a) << " > " << Show(b);
    }
  }
  corvex::ReportChecksum("SoftExtended operations", fold.Sum);
  EXPECT_EQ(fold.Sum, kOperationsSum) << "checksum 0x" << std::hex << fold.Sum;
}

// Conversions into the type are exact: doubles and floats of every kind
// (subnormals, infinities), and integers up to 64 bits.
TEST(SoftExtended, TakesDoublesFloatsAndIntegersExactly) {
  Operands gen(7);
  Fold fold;
  for (int i = 0; i < kPairs; ++i) {
    const uint64_t bits = gen.Bits();
    const double d = std::bit_cast<double>(bits);
    const float f = std::bit_cast<float>(uint32_t(bits >> 32));
    const int64_t n = int64_t(bits) >> gen.Pick(0, 63);
    const SoftExtended fromDouble(d), fromFloat(f), fromInteger(n), fromUnsigned(bits);
    fold.Add(fromDouble), fold.Add(fromFloat), fold.Add(fromInteger), fold.Add(fromUnsigned);
    if (i % 2 == 0) {  // back out, truncated toward zero as a C++ cast does (below 2^63)
      const uint64_t m = gen.Mantissa();
      const SoftExtended whole = SoftExtended::FromParts(false, m, gen.Pick(-70, -1));
      fold.Add(uint64_t(whole)), fold.Add(uint64_t(int64_t(-whole)));
      if constexpr (kHaveX87) {
        ASSERT_EQ(uint64_t(whole), uint64_t(ToX87(whole))) << Show(whole);
        ASSERT_EQ(int64_t(-whole), int64_t(-ToX87(whole))) << Show(whole);
      }
    }
    if constexpr (kHaveX87) {
      ASSERT_TRUE(Same(fromDouble, FromX87(d))) << d;
      ASSERT_TRUE(Same(fromFloat, FromX87(f))) << f;
      ASSERT_TRUE(Same(fromInteger, FromX87((long double)n))) << n;
      ASSERT_TRUE(Same(fromUnsigned, FromX87((long double)bits))) << bits;
    }
  }
  corvex::ReportChecksum("SoftExtended conversions", fold.Sum);
  EXPECT_EQ(fold.Sum, kConversionsSum) << "checksum 0x" << std::hex << fold.Sum;
}

// The engine's constants, written `0.9_ext`, are the values a `0.9L`
// literal has on x86-64: every decimal rounded once to 64 bits.
TEST(ExtendedConstants, AreTheDecimalRoundedOnceTo64Bits) {
  struct Case {
    Extended Constant;
    uint64_t Mantissa;  // with its top bit, and the exponent of its lowest bit
    int32_t Exponent;
  };
  const Case cases[] = {
      {0.25_ext, 0x8000000000000000ull, -65},   {0.5_ext, 0x8000000000000000ull, -64},
      {0.9_ext, 0xE666666666666666ull, -64},    {0.001_ext, 0x83126E978D4FDF3Bull, -73},
      {0.707_ext, 0xB4FDF3B645A1CAC1ull, -64},  {1.2_ext, 0x999999999999999Aull, -63},
      {2.2_ext, 0x8CCCCCCCCCCCCCCDull, -62},    {1.0_ext, 0x8000000000000000ull, -63},
      {1000.0_ext, 0xFA00000000000000ull, -54},
  };
  for (const Case& c : cases) {
    const SoftExtended v = SoftExtended::FromParts(false, c.Mantissa, c.Exponent);
    EXPECT_TRUE(Same(AsSoft(c.Constant), v)) << Show(v);
  }
  if constexpr (kHaveX87) {  // and those are the x87 literals
    EXPECT_TRUE(Same(FromX87(0.9L), SoftExtended(9) / 10));
    EXPECT_TRUE(Same(FromX87(0.001L), SoftExtended(1) / 1000));
    EXPECT_TRUE(Same(FromX87(0.707L), SoftExtended(707) / 1000));
    EXPECT_TRUE(Same(FromX87(2.2L), SoftExtended(22) / 10));
  }
}

}  // namespace
