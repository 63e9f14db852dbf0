#include "common/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <memory>
#include <utility>

#include "common/digit_texts.h"

namespace {

using U128 = unsigned __int128;

constexpr char kHexDigits[] = "0123456789ABCDEF";

// "00" to "99", two characters each.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

constexpr std::uint64_t kPowersOfTen[] = {1ull,
                                          10ull,
                                          100ull,
                                          1000ull,
                                          10000ull,
                                          100000ull,
                                          1000000ull,
                                          10000000ull,
                                          100000000ull,
                                          1000000000ull,
                                          10000000000ull,
                                          100000000000ull,
                                          1000000000000ull,
                                          10000000000000ull,
                                          100000000000000ull,
                                          1000000000000000ull,
                                          10000000000000000ull,
                                          100000000000000000ull,
                                          1000000000000000000ull};

char* AppendU128(char* out, U128 value) {
  char digits[40];
  char* p = digits + sizeof digits;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  std::size_t size = static_cast<std::size_t>(digits + sizeof digits - p);
  std::memcpy(out, p, size);
  return out + size;
}

// Exactly `count` decimal digits of `value`, with leading zeros.
char* AppendPadded(char* out, std::uint64_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + count;
}

int DigitCount(U128 value) {
  int count = 1;
  while (value >= 10) {
    value /= 10;
    ++count;
  }
  return count;
}

// |value| * 10^scale, rounded half away from zero (round) or down (floor).
U128 Scaled(const Extended& value, int scale, bool round) {
  U128 product = static_cast<U128>(value.significand) * kPowersOfTen[scale];
  if (value.exponent >= 0) return product << std::min(value.exponent, 64);
  int shift = -value.exponent;
  if (shift > 127) return 0;  // product < 2^124, far below one half
  U128 whole = product >> shift;
  if (!round) return whole;
  U128 rest = product - (whole << shift);
  return whole + (rest >= (U128{1} << (shift - 1)) ? 1 : 0);
}

}  // namespace

char* AppendHexBytes(char* out, std::span<const std::uint8_t> bytes, char separator) {
  for (std::uint8_t byte : bytes) {
    *out++ = kHexDigits[byte >> 4];
    *out++ = kHexDigits[byte & 15];
    *out++ = separator;
  }
  return out;
}

char* AppendHex(char* out, std::uint64_t value, int min_digits) {
  int digits = value == 0 ? 1 : (67 - std::countl_zero(value)) / 4;
  digits = std::max(digits, std::clamp(min_digits, 1, 16));
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = kHexDigits[value & 15];
    value >>= 4;
  }
  return out + digits;
}

char* AppendDecimal(char* out, std::int32_t value) {
  return std::to_chars(out, out + 11, value).ptr;
}

char* AppendDecimal(char* out, std::uint16_t value) {
  return std::to_chars(out, out + 5, value).ptr;
}

char* AppendPicture(char* out, std::int64_t units, int decimals) {
  std::uint64_t magnitude =
      units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  if (units < 0) *out++ = '-';
  std::uint64_t power = kPowersOfTen[decimals];
  out = std::to_chars(out, out + 20, magnitude / power).ptr;
  if (decimals == 0) return out;
  *out++ = '.';
  return AppendPadded(out, magnitude % power, decimals);
}

// The pair of digits of 0 to 99 as a little-endian 16-bit value.
std::uint64_t PairBits(std::uint32_t value) {
  std::uint16_t pair;
  std::memcpy(&pair, &kDigitPairs[2 * value], 2);
  return pair;
}

// The text of magnitude / 100 in a register, stored once, so that the store
// does not wait on smaller stores to the same bytes; its length in the top
// byte.
std::uint64_t HundredthsText(std::uint32_t magnitude) {
  std::uint32_t whole = magnitude / 100;
  std::uint64_t text = ('0' + whole / 100) | PairBits(whole % 100) << 8 | std::uint64_t{'.'} << 24 |
                       PairBits(magnitude % 100) << 32;
  int skip = (whole < 100) + (whole < 10);  // leading zeros of the integer part
  return text >> 8 * skip | std::uint64_t(6 - skip) << 56;
}

constexpr std::uint32_t kHundredthsTexts = 65536;

const std::uint64_t* HundredthsTexts() {
  static const std::unique_ptr<const std::uint64_t[]> texts = [] {
    auto made = std::make_unique<std::uint64_t[]>(kHundredthsTexts);
    for (std::uint32_t magnitude = 0; magnitude < kHundredthsTexts; ++magnitude)
      made[magnitude] = HundredthsText(magnitude);
    return std::unique_ptr<const std::uint64_t[]>(std::move(made));
  }();
  return texts.get();
}

namespace {

// The same texts, kept from the program's start so that a look-up is one
// load, with no call. Before that, in the initialisation of another file's
// objects, the pointer is still null and the text is worked out.
const std::uint64_t* const hundredths_texts = HundredthsTexts();

}  // namespace

char* AppendHundredthsSpilling(char* out, std::int32_t value) {
  *out = '-';
  out += value < 0;
  auto magnitude = static_cast<std::uint32_t>(value < 0 ? -value : value);
  const std::uint64_t text = magnitude < kHundredthsTexts && hundredths_texts
                                 ? hundredths_texts[magnitude]
                                 : HundredthsText(magnitude);
  std::memcpy(out, &text, 8);
  return out + (text >> 56);
}

namespace {

// The eight decimal digits of value < 10^8 as digit values 0 to 9, one per
// byte, the first digit in the lowest byte: the value is split into halves
// of four digits, each half into pairs, each pair into digits, all halves,
// pairs and digits at once in the lanes of one register.
std::uint64_t EightDigits(std::uint32_t value) {
  std::uint64_t quads = value / 10000 | std::uint64_t{value % 10000} << 32;
  // x / 100 as (x * 10486) >> 20 holds for x < 43699; each lane is < 10^4.
  std::uint64_t hundreds = (quads * 10486 >> 20) & 0x0000007F0000007F;
  std::uint64_t pairs = hundreds | (quads - hundreds * 100) << 16;
  // x / 10 as (x * 103) >> 10 holds for x < 179; each lane is < 100.
  std::uint64_t tens = (pairs * 103 >> 10) & 0x000F000F000F000F;
  return tens | (pairs - tens * 10) << 8;
}

// Writes value < 10^8 without leading zeros (one "0" for zero).
char* AppendUpToEightDigits(char* out, std::uint32_t value) {
  std::uint64_t digits = EightDigits(value);
  // The leading zero digits are the low zero bytes; the last digit stays.
  int skip = std::min(std::countr_zero(digits) / 8, 7);
  std::uint64_t text = (digits | 0x3030303030303030) >> 8 * skip;
  std::memcpy(out, &text, 8);
  return out + 8 - skip;
}

char* AppendEightDigits(char* out, std::uint32_t value) {
  std::uint64_t text = EightDigits(value) | 0x3030303030303030;
  std::memcpy(out, &text, 8);
  return out + 8;
}

}  // namespace

char* AppendHexWordSpilling(char* out, std::uint16_t value) {
  // One nibble to a byte, the first in the lowest; then "0" to "9" and "A"
  // to "F" at once: a nibble above 9 carries into its byte's top bit.
  std::uint32_t nibbles = (value >> 12) | (value >> 8 & 15) << 8 | (value >> 4 & 15) << 16 |
                          std::uint32_t{value & 15u} << 24;
  std::uint32_t letters = (nibbles + 0x76767676) >> 7 & 0x01010101;
  std::uint32_t text = nibbles + 0x30303030 + letters * 7;
  std::memcpy(out, &text, 4);
  return out + 4;
}

char* AppendDecimalSpilling(char* out, std::uint16_t value) {
  // Status bytes and small words, the most common, from the table of three
  // digits.
  if (value >= 1000) return AppendUpToEightDigits(out, value);
  int size = 0;
  const std::uint32_t text = ShortThreeDigitText(value, size);
  std::memcpy(out, &text, 4);
  return out + size;
}

char* AppendCountSpilling(char* out, std::uint64_t value) {
  constexpr std::uint64_t kEight = 100000000;
  if (value < kEight) return AppendUpToEightDigits(out, static_cast<std::uint32_t>(value));
  if (value >= kEight * kEight) return std::to_chars(out, out + 20, value).ptr;
  out = AppendUpToEightDigits(out, static_cast<std::uint32_t>(value / kEight));
  return AppendEightDigits(out, static_cast<std::uint32_t>(value % kEight));
}

char* AppendTenThousandthsSpilling(char* out, std::int32_t value) {
  *out = '-';
  out += value < 0;
  auto magnitude = static_cast<std::uint32_t>(value < 0 ? -value : value);
  // One integer digit, as |value| < 100000.
  std::uint32_t whole = magnitude / 10000;
  std::uint64_t text = ('0' + whole) | std::uint64_t{'.'} << 8 |
                       std::uint64_t{kFourDigitTexts[magnitude - whole * 10000]} << 16;
  std::memcpy(out, &text, 8);
  return out + 6;
}

char* AppendFixed(char* out, const Extended& value, int precision, int decimals) {
  precision = std::clamp(precision, 2, 18);
  decimals = std::clamp(decimals, 0, 18);
  int kept = decimals;
  U128 rounded = 0;
  if (value.significand != 0) {
    // The decimal exponent: the number of integer digits, or minus the
    // number of zeros between the point and the first significant digit.
    U128 whole = Scaled(value, 0, false);
    int exponent = 0;
    if (whole != 0) {
      exponent = DigitCount(whole);
    } else {
      while (-exponent < decimals && Scaled(value, 1 - exponent, false) == 0) --exponent;
    }
    kept = std::clamp(precision - exponent, 0, decimals);
    rounded = Scaled(value, kept, true);
  }
  if (value.negative && rounded != 0) *out++ = '-';
  U128 power = kPowersOfTen[kept];
  out = AppendU128(out, rounded / power);
  if (decimals == 0) return out;
  *out++ = '.';
  out = AppendPadded(out, static_cast<std::uint64_t>(rounded % power), kept);
  std::memset(out, '0', static_cast<std::size_t>(decimals - kept));
  return out + (decimals - kept);
}
