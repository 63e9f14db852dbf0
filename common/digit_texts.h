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

// "0000" to "9999".
inline constexpr auto kFourDigitTexts = [] {
  std::array<std::uint32_t, 10000> texts{};
  for (std::uint32_t i = 0; i < 10000; ++i)
    texts[i] = ('0' + i / 1000) | ('0' + i / 100 % 10) << 8 | ('0' + i / 10 % 10) << 16 |
               ('0' + i % 10) << 24;
  return texts;
}();
