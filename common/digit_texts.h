#pragma once

#include <array>
#include <cstdint>

// The texts of groups of decimal digits, with their leading zeros, one to a
// 32-bit word, the first digit in its lowest byte, for number writers that
// build a text in a register and store it whole.

// "000" to "999".
inline constexpr auto kThreeDigitTexts = [] {
  std::array<std::uint32_t, 1000> texts{};
  for (std::uint32_t i = 0; i < 1000; ++i)
    texts[i] = ('0' + i / 100) | ('0' + i / 10 % 10) << 8 | ('0' + i % 10) << 16;
  return texts;
}();

// The text of value < 1000 without leading zeros (one "0" for zero) in the
// low bytes of a word, and its length in `size`.
inline std::uint32_t ShortThreeDigitText(std::uint32_t value, int& size) {
  const int skip = (value < 100) + (value < 10);
  size = 3 - skip;
  return kThreeDigitTexts[value] >> 8 * skip;
}

// "0000" to "9999".
inline constexpr auto kFourDigitTexts = [] {
  std::array<std::uint32_t, 10000> texts{};
  for (std::uint32_t i = 0; i < 10000; ++i)
    texts[i] = ('0' + i / 1000) | ('0' + i / 100 % 10) << 8 | ('0' + i / 10 % 10) << 16 |
               ('0' + i % 10) << 24;
  return texts;
}();
