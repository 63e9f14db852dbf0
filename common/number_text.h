#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "common/extended.h"

// Number-to-text primitives. Each writes into the caller's buffer at `out`
// and returns the end of what it wrote; none allocates. The decimal
// separator is always ".", whatever the locale, so that comma-separated
// lines stay splittable.

// Upper-case hexadecimal with at least `min_digits` digits (at most 16).
char* AppendHex(char* out, std::uint64_t value, int min_digits);

// Each byte as two upper-case hex digits followed by `separator`
// ("1A,2B," or "1A 2B ").
char* AppendHexBytes(char* out, std::span<const std::uint8_t> bytes, char separator);

// Decimal text: "-" before negative values, no leading zeros, no separators.
char* AppendDecimal(char* out, std::int32_t value);
char* AppendDecimal(char* out, std::uint16_t value);

// The same texts, worked out in registers and stored whole. Like every
// writer named "...Spilling", they may spill up to 8 scratch bytes past the
// end they return, so the buffer needs that much room to spare: four upper-case hex digits of a
// 16-bit word ("00E8"), and the decimal text of a 16-bit value.
char* AppendHexWordSpilling(char* out, std::uint16_t value);
char* AppendDecimalSpilling(char* out, std::uint16_t value);

// The same text of a count, worked out in registers eight digits at a time
// and stored whole, so that it costs no more than a copy. It may write up to
// 8 bytes past the end it returns, so the buffer needs that much room to
// spare.
char* AppendCountSpilling(char* out, std::uint64_t value);

// The pictures "0.00" (decimals 2) and "0.0000" (decimals 4) of the exact
// value units / 10^decimals: at least one integer digit, exactly `decimals`
// decimals, a leading "-" for negative values.
char* AppendPicture(char* out, std::int64_t units, int decimals);

// The same pictures for the values of 16-bit fields, without branches on
// the number of digits: "0.00" of value / 100 and "0.0000" of value / 10000,
// for |value| < 100000. They may write up to 8 bytes past the end they
// return, so the buffer needs that much room to spare.
char* AppendHundredthsSpilling(char* out, std::int32_t value);

// The texts of magnitude / 100 of the magnitudes below 65536 ("0.42",
// "340.95"), each in an 8-byte slot whose top byte holds its length, made
// once per process. A writer of many 16-bit fields keeps the pointer and
// writes each field with one of the three below, inline, with the same room
// to spare as AppendHundredthsSpilling.
const std::uint64_t* HundredthsTexts();

// A magnitude with no sign and at least `min_digits` (1 to 3) integer
// digits, zeros before them ("05.15", "000.42").
inline char* AppendHundredths(char* out, std::uint16_t magnitude, int min_digits,
                              const std::uint64_t* texts) {
  const std::uint64_t text = texts[magnitude];
  const auto size = static_cast<int>(text >> 56);
  // The integer digits are those before ".00".
  const int zeros = std::max(min_digits - (size - 3), 0);
  const std::uint64_t padded =
      (text & 0x00FFFFFFFFFFFFFF) << 8 * zeros | (0x3030ull & ((1ull << 8 * zeros) - 1));
  std::memcpy(out, &padded, 8);
  return out + size + zeros;
}

// A magnitude as AppendHundredthsSpilling writes it.
inline char* AppendHundredths(char* out, std::uint16_t magnitude, const std::uint64_t* texts) {
  const std::uint64_t text = texts[magnitude];
  std::memcpy(out, &text, 8);
  return out + (text >> 56);
}

// A value as AppendHundredthsSpilling writes it, "-" before a negative one.
inline char* AppendSignedHundredths(char* out, std::int16_t value, const std::uint64_t* texts) {
  // Without a branch: the signs of a field come in no order to learn.
  const int sign = value >> 15;  // 0 or -1
  *out = '-';
  out -= sign;
  return AppendHundredths(out, static_cast<std::uint16_t>((value ^ sign) - sign), texts);
}

char* AppendTenThousandthsSpilling(char* out, std::int32_t value);

// Fixed-point text of an exact binary value: rounded half away from zero to
// at most `precision` significant digits (held to 2..18) and at most
// `decimals` decimals (0..18), then written with at least one integer digit
// and exactly `decimals` decimals, with a "-" when the rounded result is
// negative. A value with more integer digits than `precision` is written
// with all of them; `value` must lie below 2^128. At most 62 characters.
char* AppendFixed(char* out, const Extended& value, int precision, int decimals);
