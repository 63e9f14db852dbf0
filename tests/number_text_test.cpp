#include "common/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <limits>
#include <locale>
#include <string>
#include <vector>

namespace {

template <typename Write>
std::string Text(Write write) {
  char buffer[80];
  return std::string(buffer, write(buffer));
}

// An extended value nearest to raw * 10^-scale, computed as the converters
// compute their scaled values.
Extended Scaled(int raw, int scale) {
  return ExtendedMultiply(ExtendedFromInt(raw), ExtendedTenToMinus(scale));
}

Extended Analogue(int raw) {
  return ExtendedMultiply(ExtendedMultiply(ExtendedFromInt(raw), ExtendedFromDouble(6.1)),
                          ExtendedTenToMinus(4));
}

TEST(NumberText, Hex) {
  struct {
    std::uint64_t value;
    int digits;
    const char* text;
  } cases[] = {{0, 4, "0000"},  {0xA, 4, "000A"}, {0x1A2B, 4, "1A2B"},   {0xFFFF, 4, "FFFF"},
               {0xA5, 2, "A5"}, {0, 2, "00"},     {0x12345, 2, "12345"}, {0, 0, "0"}};
  for (const auto& c : cases)
    EXPECT_EQ(Text([&](char* out) { return AppendHex(out, c.value, c.digits); }), c.text);
}

TEST(NumberText, Decimal) {
  EXPECT_EQ(Text([](char* out) { return AppendDecimal(out, std::int32_t{0}); }), "0");
  EXPECT_EQ(Text([](char* out) { return AppendDecimal(out, std::int32_t{-2147483647 - 1}); }),
            "-2147483648");
  EXPECT_EQ(Text([](char* out) { return AppendDecimal(out, std::int32_t{1234567}); }), "1234567");
  EXPECT_EQ(Text([](char* out) { return AppendDecimal(out, std::uint16_t{65535}); }), "65535");
  EXPECT_EQ(Text([](char* out) { return AppendDecimal(out, std::uint16_t{7}); }), "7");
}

TEST(NumberText, Pictures) {
  struct {
    std::int64_t units;
    int decimals;
    const char* text;
  } cases[] = {{0, 2, "0.00"},         {1, 2, "0.01"},       {-1, 2, "-0.01"},
               {-12, 2, "-0.12"},      {34321, 2, "343.21"}, {65535, 2, "655.35"},
               {-32768, 2, "-327.68"}, {0, 4, "0.0000"},     {2, 4, "0.0002"},
               {-65536, 4, "-6.5536"}, {65534, 4, "6.5534"}, {25000, 4, "2.5000"}};
  for (const auto& c : cases)
    EXPECT_EQ(Text([&](char* out) { return AppendPicture(out, c.units, c.decimals); }), c.text);
}

// The fast writers give the pictures for every value they take, with the
// bytes they may store past their end to spare.
TEST(NumberText, FastPicturesAreThePictures) {
  for (std::int32_t value = -99999; value <= 99999; ++value) {
    char fast[32];
    char picture[32];
    ASSERT_EQ(std::string(fast, AppendHundredthsSpilling(fast, value)),
              std::string(picture, AppendPicture(picture, value, 2)))
        << value;
    ASSERT_EQ(std::string(fast, AppendTenThousandthsSpilling(fast, value)),
              std::string(picture, AppendPicture(picture, value, 4)))
        << value;
  }
}

// The fast texts of 16-bit words are the plain ones for every word.
TEST(NumberText, FastWordTextsAreThePlainOnes) {
  for (std::uint32_t word = 0; word <= 0xFFFF; ++word) {
    const auto value = static_cast<std::uint16_t>(word);
    char fast[32];
    char plain[32];
    ASSERT_EQ(std::string(fast, AppendHexWordSpilling(fast, value)),
              std::string(plain, AppendHex(plain, value, 4)));
    ASSERT_EQ(std::string(fast, AppendDecimalSpilling(fast, value)),
              std::string(plain, AppendDecimal(plain, value)));
  }
}

TEST(NumberText, FixedHundredthsAreExact) {
  // raw * 0.01 in extended arithmetic, precision 6, 2 decimals: the exact
  // hundredths for every 16-bit value, signed or unsigned.
  for (int raw = -32768; raw <= 65535; ++raw) {
    std::string fixed = Text([&](char* out) { return AppendFixed(out, Scaled(raw, 2), 6, 2); });
    std::string exact = Text([&](char* out) { return AppendPicture(out, raw, 2); });
    ASSERT_EQ(fixed, exact) << raw;
  }
}

TEST(NumberText, FixedAnalogueRounding) {
  // (raw * 6.1) * 0.0001, four significant digits, four decimals, rounded
  // half away from zero on the binary value.
  struct {
    int raw;
    const char* text;
  } cases[] = {{0, "0.0000"},       {1, "0.0006"},    {-1, "-0.0006"},    {5, "0.0030"},
               {-5, "-0.0030"},     {1639, "0.9998"}, {1640, "1.0000"},   {4098, "2.5000"},
               {-1000, "-0.6100"},  {2457, "1.4990"}, {17005, "10.3700"}, {32767, "19.9900"},
               {-32768, "-19.9900"}};
  for (const auto& c : cases)
    EXPECT_EQ(Text([&](char* out) { return AppendFixed(out, Analogue(c.raw), 4, 4); }), c.text)
        << c.raw;
}

TEST(NumberText, FixedPrecisionAndCarry) {
  struct {
    Extended value;
    int precision;
    int decimals;
    const char* text;
  } cases[] = {
      {ExtendedFromDouble(9.99995), 4, 4, "10.0000"},  // carry into a new digit
      {ExtendedFromDouble(0.012345), 2, 4, "0.0120"},  // two significant digits
      {ExtendedFromDouble(-0.00004), 4, 4, "0.0000"},  // rounds to zero: no sign
      {ExtendedFromDouble(0.5), 2, 0, "1"},            // half away from zero
      {ExtendedFromDouble(-2.5), 2, 0, "-3"},
      {ExtendedFromDouble(123456.0), 4, 2, "123456.00"},  // more digits than the precision
  };
  for (const auto& c : cases)
    EXPECT_EQ(Text([&](char* out) { return AppendFixed(out, c.value, c.precision, c.decimals); }),
              c.text);
}

// A locale whose decimal separator is a comma must not reach the output.
TEST(NumberText, CommaLocaleStillWritesPoints) {
  struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
  const char* c_locale = std::setlocale(LC_ALL, "de_DE.UTF-8");
  std::string picture = Text([](char* out) { return AppendPicture(out, 1234, 2); });
  std::string fixed = Text([](char* out) { return AppendFixed(out, Analogue(4098), 4, 4); });
  std::setlocale(LC_ALL, "C");
  std::locale::global(previous);
  EXPECT_EQ(picture, "12.34");
  EXPECT_EQ(fixed, "2.5000");
  if (!c_locale) GTEST_SKIP() << "de_DE.UTF-8 is not installed; only the C++ locale was checked";
}

}  // namespace

// A count's text is std::to_chars's at every length, each power of ten and
// its neighbours included, and past the eight-digit halves.
TEST(NumberText, FastCountIsTheDecimalText) {
  std::vector<std::uint64_t> values = {0, std::numeric_limits<std::uint64_t>::max(),
                                       10'203'040'506'070'809};
  for (std::uint64_t power = 1; power != 0;
       power = power < 10'000'000'000'000'000'000ull ? power * 10 : 0)
    for (std::uint64_t value : {power - 1, power, power + 1}) values.push_back(value);
  for (std::uint64_t value = 0; value < 100'000'000; value += 9'973) values.push_back(value);
  for (std::uint64_t value : values) {
    char fast[40];
    char reference[40];
    ASSERT_EQ(std::string(fast, AppendCountSpilling(fast, value)),
              std::string(reference, std::to_chars(reference, reference + 40, value).ptr))
        << value;
  }
}
