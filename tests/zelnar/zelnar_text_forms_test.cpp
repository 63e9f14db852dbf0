/*
 * Checks the text that ZelnarFormText gives for a raw 16-bit value in each form. A table pins edge
 * cases such as padding, signs and the ends of the range. Where long double has a 64-bit mantissa,
 * a second test recomputes the analogue text natively and compares it for each of the 65536 raw
 * values.
 */
#include "zelnar/zelnar_text_forms.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using enum ZelnarTextForm;

// Lets the tables state raw values as signed or unsigned. The cast wraps modulo 65536, so -5
// becomes 65531, and the form decides the reading: 0xB1E0 is 455.36 in kThreeDigit but -200.00 in
// kSignedThreeDigit.
std::uint16_t Bits(int raw) { return static_cast<std::uint16_t>(raw); }

TEST(ZelnarTextForms, EdgeCases) {
  struct {
    ZelnarTextForm form;
    int raw;
    const char* text;
  } cases[] = {
      {kDirection, 0, "000"},
      {kDirection, 7, "007"},
      {kDirection, 45, "045"},
      {kDirection, 359, "359"},
      {kDirection, 1000, "1000"},
      {kDirection, 65535, "65535"},
      {kMagnitude, 0, "00.00"},
      {kMagnitude, 5, "00.05"},
      {kMagnitude, 515, "05.15"},
      {kMagnitude, 1234, "12.34"},
      {kMagnitude, 10000, "100.00"},
      {kMagnitude, 65535, "655.35"},
      {kSignedComponent, 0, "+00.00"},
      {kSignedComponent, -5, "-00.05"},
      {kSignedComponent, 125, "+01.25"},
      {kSignedComponent, -340, "-03.40"},
      {kSignedComponent, 0x0190, "+04.00"},
      {kSignedComponent, 1234, "+12.34"},
      {kSignedComponent, 32767, "+327.67"},
      {kSignedComponent, -32768, "-327.68"},
      {kSignedComponent, 0xB1E0, "-200.00"},
      {kThreeDigit, 0, "000.00"},
      {kThreeDigit, 5, "000.05"},
      {kThreeDigit, 100, "001.00"},
      {kThreeDigit, 999, "009.99"},
      {kThreeDigit, 1234, "012.34"},
      {kThreeDigit, 29452, "294.52"},
      {kThreeDigit, 65535, "655.35"},
      {kThreeDigit, 0xB1E0, "455.36"},
      {kSignedThreeDigit, -5, "-000.05"},
      {kSignedThreeDigit, -200, "-002.00"},
      {kSignedThreeDigit, 0, "+000.00"},
      {kSignedThreeDigit, 2137, "+021.37"},
      {kSignedThreeDigit, -1234, "-012.34"},
      {kSignedThreeDigit, 32767, "+327.67"},
      {kSignedThreeDigit, 0xB1E0, "-200.00"},
      {kAnalogue, 0, "+0.0000"},
      {kAnalogue, 1, "+0.0006"},
      {kAnalogue, -1, "-0.0006"},
      {kAnalogue, 5, "+0.0030"},
      {kAnalogue, -1000, "-0.6100"},
      {kAnalogue, 1639, "+0.9998"},
      {kAnalogue, 1640, "+1.0000"},
      {kAnalogue, 2457, "+1.4990"},
      {kAnalogue, 4098, "+2.5000"},
      {kAnalogue, 16393, "+10.0000"},
      {kAnalogue, 17005, "+10.3700"},
      {kAnalogue, 32767, "+19.9900"},
      {kAnalogue, -32768, "-19.9900"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(ZelnarFormText(c.form, Bits(c.raw)), c.text);
  }
}

#if LDBL_MANT_DIG == 64
// The analogue text from the native 80-bit product: its exact decimal
// expansion, rounded half away from zero to four significant digits and at
// most four decimals, written with a sign and four decimals.
std::string NativeAnalogueText(int raw) {
  // The constant is a double widened to long double, slightly below 6.1, and that matters: raw 5
  // gives just under 0.00305 and so "+0.0030". The volatile keeps the multiplications from being
  // folded at compile time.
  volatile long double six_point_one = 6.1;
  volatile long double ten_thousandth = 0.0001L;
  long double product = raw * six_point_one;
  long double value = product * ten_thousandth;
  char expansion[160];
  // The smallest nonzero value, about 0.00061, has its last bit at 2^-74, so 100 decimals hold
  // every value exactly and printf rounds nothing.
  std::snprintf(expansion, sizeof expansion, "%.100Lf", value < 0 ? -value : value);
  std::string whole(expansion, std::strchr(expansion, '.'));
  std::string fraction(expansion + whole.size() + 1);
  // A leading "0" is not significant, so four decimals stay; one whole digit leaves three and two
  // leave two.
  std::size_t kept = whole == "0" ? 4 : 4 - whole.size();
  std::string rounded = whole + fraction.substr(0, kept);
  if (fraction[kept] >= '5') {
    // The digits are held without the point, so a carry runs from the decimals into the whole
    // part. Raw 16393 is 9.99973: "9999" becomes "0000", then "10000", which splits into "10" and
    // "000".
    std::size_t i = rounded.size();
    while (i > 0 && rounded[i - 1] == '9') rounded[--i] = '0';
    if (i == 0)
      rounded = "1" + rounded;
    else
      ++rounded[i - 1];
  }
  // Counting from the right keeps the split correct when the carry has added a digit.
  std::string integer = rounded.substr(0, rounded.size() - kept);
  std::string decimals = rounded.substr(integer.size()) + std::string(4 - kept, '0');
  return (raw < 0 ? "-" : "+") + integer + "." + decimals;
}
#endif

// The text must not depend on the compiler's long double: the portable
// arithmetic gives what the native 80-bit arithmetic gives, for every raw value.
TEST(ZelnarTextForms, AnalogueMatchesNativeExtendedForEveryRawValue) {
#if LDBL_MANT_DIG == 64
  // The counter is an int because a 16-bit one could not pass 32767 to end the loop.
  for (int raw = -32768; raw <= 32767; ++raw) {
    ASSERT_EQ(ZelnarFormText(kAnalogue, Bits(raw)), NativeAnalogueText(raw)) << raw;
  }
#else
  GTEST_SKIP() << "no native 80-bit long double to compare with";
#endif
}

}  // namespace
