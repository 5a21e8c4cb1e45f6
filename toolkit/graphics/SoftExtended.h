#pragma once
// SoftExtended: x87 extended precision in software, for targets whose
// `long double` is not x87 extended (aarch64, WebAssembly). A value is
// m * 2^e with a 64-bit mantissa m, in the exponent range of x87 extended
// (its subnormals included); +, -, *, /, square root and the conversions to
// float and double round to nearest, ties to even, exactly once, as the x87
// unit does at 64-bit precision. Conversions from integers, float and
// double are exact. Plain integer code, constexpr throughout, so that
// constants (operator""_ext in Extended.h) are computed by the compiler.
//
// Every operation computes the exact result (or enough of it) in 128-bit
// integers and rounds it in one place, RoundTo. Where low bits are lost
// before rounding (an addend shifted far right, a quotient or root cut
// off), a 1 is ORed into the lowest bit ("jamming"): the lost bits lie far
// below the rounding position, so only their being nonzero matters.
#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>

class SoftExtended {
 public:
  enum class Kind : uint8_t { Zero, Finite, Infinite, NaN };

  constexpr SoftExtended() = default;  // +0
  template <std::integral I>
  constexpr SoftExtended(I v) {  // NOLINT: exact, like the built-in conversion
    if (v == 0) return;
    bool negative = false;
    if constexpr (std::is_signed_v<I>) negative = v < 0;
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    *this = FromParts(negative, magnitude, 0);
  }
  // A 128-bit integer, rounded to 64 bits (as GCC converts it for x87).
  __extension__ constexpr SoftExtended(__int128 v) {  // NOLINT
    const bool negative = v < 0;
    const U128 magnitude = negative ? U128(0) - U128(v) : U128(v);
    *this = Make(RoundTo(negative, magnitude, 0, kExtended));
  }
  constexpr SoftExtended(double v)
      : SoftExtended(FromBinary(std::bit_cast<uint64_t>(v), kDouble)) {}
  constexpr SoftExtended(float v) : SoftExtended(FromBinary(std::bit_cast<uint32_t>(v), kFloat)) {}

  // m * 2^e, rounded to 64 bits if m * 2^e does not fit.
  static constexpr SoftExtended FromParts(bool negative, uint64_t m, int32_t e) {
    return Make(RoundTo(negative, m, e, kExtended));
  }
  static constexpr SoftExtended Infinity(bool negative) {
    return Special(Kind::Infinite, negative);
  }
  static constexpr SoftExtended QuietNaN() { return Special(Kind::NaN, false); }

  explicit constexpr operator double() const { return std::bit_cast<double>(ToBinary(kDouble)); }
  explicit constexpr operator float() const {
    return std::bit_cast<float>(uint32_t(ToBinary(kFloat)));
  }
  // Truncates toward zero; the value must fit in I (callers check the range).
  template <std::integral I>
  explicit constexpr operator I() const {
    if (FKind != Kind::Finite) return 0;
    uint64_t magnitude = 0;
    if (FExp >= 0)
      magnitude = FExp >= 64 ? ~uint64_t(0) : FMant << FExp;
    else if (FExp > -64)
      magnitude = FMant >> -FExp;
    return FNegative ? I(uint64_t(0) - magnitude) : I(magnitude);
  }

  Kind Category() const { return FKind; }
  bool Negative() const { return FNegative; }
  uint64_t Mantissa() const { return FMant; }  // top bit set when Finite
  int32_t Exponent() const { return FExp; }    // of the mantissa's lowest bit

  friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) { return Add(a, b); }
  friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) { return Add(a, -b); }
  friend constexpr SoftExtended operator-(SoftExtended a) {
    a.FNegative = !a.FNegative;
    return a;
  }
  friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) { return Mul(a, b); }
  friend constexpr SoftExtended operator/(SoftExtended a, SoftExtended b) { return Div(a, b); }
  constexpr SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
  constexpr SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
  constexpr SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
  constexpr SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

  // NaN is unordered; +0 and -0 are equal.
  friend constexpr std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) {
    if (a.FKind == Kind::NaN || b.FKind == Kind::NaN) return std::partial_ordering::unordered;
    const int sa = a.Sign(), sb = b.Sign();
    if (sa != sb || sa == 0) return sa <=> sb;
    const std::strong_ordering m = CompareMagnitude(a, b);
    return a.FNegative ? 0 <=> m : m <=> 0;
  }
  friend constexpr bool operator==(SoftExtended a, SoftExtended b) { return (a <=> b) == 0; }

  static constexpr SoftExtended Abs(SoftExtended a) {
    a.FNegative = false;
    return a;
  }
  static constexpr SoftExtended Sqrt(SoftExtended a);
  static constexpr SoftExtended Trunc(SoftExtended a);

 private:
  __extension__ using U128 = unsigned __int128;

  // A binary format: its precision, and the exponent of the lowest mantissa
  // bit of its smallest (subnormal) and largest values.
  struct Format {
    int Digits;
    int32_t MinExp, MaxExp;
  };
  static constexpr Format kExtended{64, -16445, 16320};
  static constexpr Format kDouble{53, -1074, 971};
  static constexpr Format kFloat{24, -149, 104};

  // A value rounded to a format: m * 2^e with m below 2^Digits.
  struct Rounded {
    Kind What;
    bool Negative;
    uint64_t M;
    int32_t E;
  };

  static constexpr SoftExtended Special(Kind what, bool negative) {
    SoftExtended v;
    v.FKind = what;
    v.FNegative = negative;
    return v;
  }
  constexpr int Sign() const { return FKind == Kind::Zero ? 0 : FNegative ? -1 : 1; }

  // sig * 2^exp rounded to nearest even in format f, with its subnormals
  // and its overflow to infinity. The one rounding point of every operation.
  static constexpr Rounded RoundTo(bool negative, U128 sig, int32_t exp, Format f) {
    if (sig == 0) return {Kind::Zero, negative, 0, 0};
    const uint64_t high = uint64_t(sig >> 64);
    const int length = high ? 128 - std::countl_zero(high) : 64 - std::countl_zero(uint64_t(sig));
    int32_t shift = length - f.Digits;
    if (exp + shift < f.MinExp) shift = f.MinExp - exp;  // a subnormal keeps fewer digits
    U128 kept = sig;
    if (shift > 128) {
      kept = 0;  // below half the smallest subnormal
    } else if (shift > 0) {
      const U128 rest = shift == 128 ? sig : sig & ((U128(1) << shift) - 1);
      const U128 half = U128(1) << (shift - 1);
      kept = shift == 128 ? 0 : sig >> shift;
      if (rest > half || (rest == half && (kept & 1))) ++kept;
    } else {
      kept = sig << -shift;
    }
    int32_t e = exp + shift;
    if (kept >> f.Digits) {  // rounding carried into a new digit
      kept >>= 1;
      ++e;
    }
    if (kept == 0) return {Kind::Zero, negative, 0, 0};
    if (e > f.MaxExp) return {Kind::Infinite, negative, 0, 0};
    return {Kind::Finite, negative, uint64_t(kept), e};
  }

  static constexpr SoftExtended Make(const Rounded& r) {
    SoftExtended v = Special(r.What, r.Negative);
    if (r.What == Kind::Finite) {
      const int left = std::countl_zero(r.M);
      v.FMant = r.M << left;
      v.FExp = r.E - left;
    }
    return v;
  }

  // An IEEE binary value (float or double) from its bits; exact.
  static constexpr SoftExtended FromBinary(uint64_t bits, Format f) {
    const int fraction = f.Digits - 1;
    const int exponentBits = f.Digits == 53 ? 11 : 8;
    const bool negative = (bits >> (fraction + exponentBits)) & 1;
    const uint64_t top = (uint64_t(1) << exponentBits) - 1;
    const uint64_t biased = (bits >> fraction) & top;
    const uint64_t m = bits & ((uint64_t(1) << fraction) - 1);
    if (biased == top) return m ? QuietNaN() : Infinity(negative);
    if (biased == 0) return m ? FromParts(negative, m, f.MinExp) : Special(Kind::Zero, negative);
    return FromParts(negative, m | (uint64_t(1) << fraction), int32_t(biased) - 1 + f.MinExp);
  }

  // The bits of this value rounded to an IEEE binary format.
  constexpr uint64_t ToBinary(Format f) const {
    const int fraction = f.Digits - 1;
    const int exponentBits = f.Digits == 53 ? 11 : 8;
    const uint64_t top = (uint64_t(1) << exponentBits) - 1;
    const uint64_t sign = uint64_t(FNegative) << (fraction + exponentBits);
    if (FKind == Kind::NaN) return sign | top << fraction | uint64_t(1) << (fraction - 1);
    const Rounded r = FKind == Kind::Finite ? RoundTo(FNegative, FMant, FExp, f)
                                            : Rounded{FKind, FNegative, 0, 0};
    if (r.What == Kind::Infinite) return sign | top << fraction;
    if (r.What == Kind::Zero) return sign;
    if (r.M >> fraction == 0) return sign | r.M;  // subnormal
    const uint64_t biased = uint64_t(r.E - f.MinExp + 1);
    return sign | biased << fraction | (r.M & ((uint64_t(1) << fraction) - 1));
  }

  static constexpr std::strong_ordering CompareMagnitude(SoftExtended a, SoftExtended b) {
    const bool ia = a.FKind == Kind::Infinite, ib = b.FKind == Kind::Infinite;
    if (ia || ib) return ia <=> ib;
    if (a.FExp != b.FExp) return a.FExp <=> b.FExp;  // both mantissas have their top bit set
    return a.FMant <=> b.FMant;
  }

  static constexpr SoftExtended Add(SoftExtended a, SoftExtended b) {
    if (a.FKind == Kind::NaN || b.FKind == Kind::NaN) return QuietNaN();
    if (a.FKind == Kind::Infinite)
      return b.FKind == Kind::Infinite && a.FNegative != b.FNegative ? QuietNaN() : a;
    if (b.FKind == Kind::Infinite) return b;
    if (a.FKind == Kind::Zero)
      return b.FKind == Kind::Zero ? Special(Kind::Zero, a.FNegative && b.FNegative) : b;
    if (b.FKind == Kind::Zero) return a;
    if (CompareMagnitude(a, b) < 0) std::swap(a, b);
    // Both mantissas at bit 126: their sum fits, and 63 bits below the
    // larger one's lowest bit take a shifted smaller one whole or jammed.
    const U128 big = U128(a.FMant) << 63;
    U128 small = U128(b.FMant) << 63;
    const int64_t apart = int64_t(a.FExp) - b.FExp;
    if (apart >= 127) {
      small = 1;
    } else if (apart > 0) {
      const bool lost = (small & ((U128(1) << apart) - 1)) != 0;
      small = (small >> apart) | U128(lost);
    }
    const U128 sig = a.FNegative == b.FNegative ? big + small : big - small;
    if (sig == 0) return SoftExtended();  // x - x is +0
    return Make(RoundTo(a.FNegative, sig, a.FExp - 63, kExtended));
  }

  static constexpr SoftExtended Mul(SoftExtended a, SoftExtended b) {
    const bool negative = a.FNegative != b.FNegative;
    if (a.FKind == Kind::NaN || b.FKind == Kind::NaN) return QuietNaN();
    if (a.FKind == Kind::Infinite || b.FKind == Kind::Infinite)
      return a.FKind == Kind::Zero || b.FKind == Kind::Zero ? QuietNaN() : Infinity(negative);
    if (a.FKind == Kind::Zero || b.FKind == Kind::Zero) return Special(Kind::Zero, negative);
    return Make(RoundTo(negative, U128(a.FMant) * b.FMant, a.FExp + b.FExp, kExtended));
  }

  static constexpr SoftExtended Div(SoftExtended a, SoftExtended b) {
    const bool negative = a.FNegative != b.FNegative;
    if (a.FKind == Kind::NaN || b.FKind == Kind::NaN) return QuietNaN();
    if (a.FKind == Kind::Infinite)
      return b.FKind == Kind::Infinite ? QuietNaN() : Infinity(negative);
    if (b.FKind == Kind::Infinite) return Special(Kind::Zero, negative);
    if (b.FKind == Kind::Zero) return a.FKind == Kind::Zero ? QuietNaN() : Infinity(negative);
    if (a.FKind == Kind::Zero) return Special(Kind::Zero, negative);
    // Two steps of long division give 64 or 65 bits, then 64 more.
    const U128 high = (U128(a.FMant) << 64) / b.FMant;
    const U128 rest = (U128(a.FMant) << 64) % b.FMant;
    const U128 low = (rest << 64) / b.FMant;
    const bool lost = (low & 3) != 0 || (rest << 64) % b.FMant != 0;
    const U128 sig = (high << 62) | (low >> 2) | U128(lost);
    return Make(RoundTo(negative, sig, a.FExp - b.FExp - 64 - 62, kExtended));
  }

  Kind FKind = Kind::Zero;
  bool FNegative = false;
  int32_t FExp = 0;
  uint64_t FMant = 0;
};

// Bit by bit, two radicand bits a step: the root of M * 2^70 has at least
// 66 bits, enough to round, and its remainder tells whether it is exact.
constexpr SoftExtended SoftExtended::Sqrt(SoftExtended a) {
  if (a.FKind == Kind::NaN || (a.FNegative && a.FKind != Kind::Zero)) return QuietNaN();
  if (a.FKind != Kind::Finite) return a;  // +-0, +inf
  U128 m = a.FMant;
  int32_t e = a.FExp;
  if (e % 2 != 0) {
    m <<= 1;
    --e;
  }
  constexpr int kScale = 35;  // the radicand is m * 2^(2 kScale)
  U128 root = 0, remainder = 0;
  for (int i = 67; i >= 0; --i) {
    const auto bit = [&](int j) { return j < 2 * kScale ? 0 : int((m >> (j - 2 * kScale)) & 1); };
    remainder = (remainder << 2) | U128(bit(2 * i + 1) << 1 | bit(2 * i));
    const U128 trial = (root << 2) | 1;
    root <<= 1;
    if (remainder >= trial) {
      remainder -= trial;
      root |= 1;
    }
  }
  return Make(RoundTo(false, root | U128(remainder != 0), e / 2 - kScale, kExtended));
}

constexpr SoftExtended SoftExtended::Trunc(SoftExtended a) {
  if (a.FKind != Kind::Finite || a.FExp >= 0) return a;
  if (a.FExp <= -64) return Special(Kind::Zero, a.FNegative);
  const uint64_t whole = a.FMant & ~((uint64_t(1) << -a.FExp) - 1);
  return whole ? FromParts(a.FNegative, whole, a.FExp) : Special(Kind::Zero, a.FNegative);
}
