#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "common/digit_texts.h"
#include "common/number_text.h"

// The decimal text of a count that moves on by small steps from one call
// to the next, such as a row number or a byte offset: the text of all but
// its last three digits is kept while they stay the same, so that writing
// the count costs two copies and a look-up of the last three digits. Any
// value is written right; one that jumps far costs a conversion.
class CountText {
 public:
  // Writes the text of `value` at `out` and returns its end. Stores 24
  // bytes, whatever the length of the text.
  char* Write(char* out, std::uint64_t value) {
    // A value below the kept thousands wraps round to a large difference.
    if (value - kept_ >= 1000) SetKeptThousands(value / 1000);
    const auto last = static_cast<std::uint32_t>(value - kept_);
    std::memcpy(out, text_.data(), sizeof text_);
    out += size_;
    // With nothing before them, the last three digits lose their leading
    // zeros (one "0" stays for zero).
    int size = 3;
    const std::uint32_t digits =
        size_ == 0 ? ShortThreeDigitText(last, size) : kThreeDigitTexts[last];
    std::memcpy(out, &digits, 4);
    return out + size;
  }

 private:
  void SetKeptThousands(std::uint64_t thousands) {
    kept_ = thousands * 1000;
    char text[40] = {};
    size_ = thousands == 0 ? 0 : static_cast<int>(AppendCountSpilling(text, thousands) - text);
    std::memcpy(text_.data(), text, sizeof text_);
  }

  std::uint64_t kept_ = 0;               // a multiple of 1000
  int size_ = 0;                         // of the text of kept_ / 1000, 0 for none
  std::array<std::uint64_t, 3> text_{};  // that text: 17 digits at most
};
