/*
 * Checks the software extended-precision arithmetic, whose values are a sign and a 64-bit
 * significand times a power of two. Where long double has a 64-bit significand, constants and
 * products are compared field by field with native results; elsewhere those tests are skipped. The
 * rounding test relies on values worked by hand and runs everywhere.
 */
#include "common/extended.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

#if LDBL_MANT_DIG == 64
// The native 80-bit value as significand and exponent, for comparison.
Extended FromNative(long double value) {
  // The sign bit is read directly because a negative zero is not less than 0.
  if (value == 0) return {std::signbit(value), 0, 0};
  int exponent = 0;
  long double fraction = std::frexp(std::fabs(value), &exponent);
  // The fraction lies in [0.5, 1), so scaling by 2^64 gives a whole number with its top bit set
  // and loses nothing. For 3, frexp gives 0.75 and 2: significand 0xC000000000000000, exponent
  // -62.
  auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  return {value < 0, significand, exponent - 64};
}

// A failed ASSERT leaves only this function, so a caller's loop goes on; raw labels the failing
// value.
void ExpectSame(const Extended& expected, const Extended& actual, int raw) {
  ASSERT_EQ(expected.negative, actual.negative) << raw;
  ASSERT_EQ(expected.significand, actual.significand) << raw;
  ASSERT_EQ(expected.exponent, actual.exponent) << raw;
}
#endif

TEST(Extended, ConstantsAreTheNearestExtendedValues) {
#if LDBL_MANT_DIG == 64
  ExpectSame(FromNative(0.01L), ExtendedTenToMinus(2), 2);
  ExpectSame(FromNative(0.0001L), ExtendedTenToMinus(4), 4);
  ExpectSame(FromNative(1e-18L), ExtendedTenToMinus(18), 18);
  // The double 6.1 is widened, keeping its rounding error; 6.1L would be a different value.
  ExpectSame(FromNative(static_cast<long double>(6.1)), ExtendedFromDouble(6.1), 61);
#else
  GTEST_SKIP() << "no native 80-bit long double to compare with";
#endif
}

// Every 16-bit raw value through both scalings, against the native 80-bit
// arithmetic, which rounds each product to nearest.
TEST(Extended, ProductsMatchNativeExtendedForEveryRawValue) {
#if LDBL_MANT_DIG == 64
  const Extended hundredth = ExtendedTenToMinus(2);
  const Extended ten_thousandth = ExtendedTenToMinus(4);
  const Extended six_point_one = ExtendedFromDouble(6.1);
  // Volatile makes the products be computed at run time, not folded by the compiler.
  volatile long double native_hundredth = 0.01L;
  volatile long double native_ten_thousandth = 0.0001L;
  volatile long double native_six_point_one = 6.1;
  // The range covers both the signed and the unsigned reading of 16 bits.
  for (int raw = -32768; raw <= 65535; ++raw) {
    long double value = raw;
    ExpectSame(FromNative(value * native_hundredth),
               ExtendedMultiply(ExtendedFromInt(raw), hundredth), raw);
    // This product is rounded before the second scaling, so the software side must multiply in the
    // same order, rounding twice, to agree to the last bit.
    long double product = value * native_six_point_one;
    ExpectSame(
        FromNative(product * native_ten_thousandth),
        ExtendedMultiply(ExtendedMultiply(ExtendedFromInt(raw), six_point_one), ten_thousandth),
        raw);
  }
#else
  GTEST_SKIP() << "no native 80-bit long double to compare with";
#endif
}

TEST(Extended, RoundsToNearestWithTiesToEven) {
  const Extended three_quarters{false, 0xC000000000000000ull, 0};
  struct Case {
    std::uint64_t other;
    std::uint64_t significand;
  } cases[] = {
      // 3 * 2^62 * (2^63 + 1): the dropped half is a tie, the kept value odd.
      {0x8000000000000001ull, 0xC000000000000002ull},
      // 3 * 2^62 * (2^63 + 3): a tie with the kept value even stays.
      {0x8000000000000003ull, 0xC000000000000004ull},
      // 3 * 2^62 * (2^63 + 2): nothing dropped.
      {0x8000000000000002ull, 0xC000000000000003ull},
  };
  for (const Case& c : cases) {
    Extended product = ExtendedMultiply(three_quarters, Extended{false, c.other, 0});
    EXPECT_EQ(product.significand, c.significand) << std::hex << c.other;
    // Each product here has 127 bits; keeping 64 drops 63, which become the exponent.
    EXPECT_EQ(product.exponent, 63);
  }
  // (2^64 - 1) * 3 = 0x2FFF...FFFD: the two dropped bits 01 round down.
  Extended down = ExtendedMultiply(Extended{false, ~std::uint64_t{0}, 0}, ExtendedFromInt(3));
  EXPECT_EQ(down.significand, 0xBFFFFFFFFFFFFFFFull);
  // The product has 66 bits, so two are dropped and the exponent is 2.
  EXPECT_EQ(down.exponent, 2);
  EXPECT_TRUE(ExtendedMultiply(ExtendedFromInt(-3), ExtendedFromInt(2)).negative);
  EXPECT_EQ(ExtendedMultiply(ExtendedFromInt(0), ExtendedFromInt(7)).significand, 0u);
}

}  // namespace
