/*
 * Checks the two rules on which a file is taken as Zelnar: how its message bytes compare with its
 * size, and whether it starts with a line of text. The first is a plain function of three values,
 * the second a state fed with bytes.
 */
#include "zelnar/zelnar_recognition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/text_line_start.h"

namespace {

TEST(RecognisablyZelnar, NeedsATextLineAndMessagesOnFewerThanHalfTheBytes) {
  // Sizes past 32 bits, where one byte still decides: twice 2^40 - 1 is 2^41 - 2, just under the
  // file's 2^41 - 1.
  constexpr std::int64_t kLarge = std::int64_t{1} << 40;  // a file of a terabyte
  const struct {
    bool text_line;
    std::int64_t message_bytes;
    std::int64_t file_size;
    bool zelnar;
  } cases[] = {
      {true, 12, 25, true},
      {true, 13, 27, true},
      {true, 13, 26, false},  // exactly half
      {true, 13, 13, false},
      {false, 13, 1000, false},
      {true, kLarge - 1, 2 * kLarge - 1, true},
      {true, kLarge, 2 * kLarge, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecognisablyZelnar(c.text_line, c.message_bytes, c.file_size), c.zelnar)
        << c.text_line << " " << c.message_bytes << " of " << c.file_size;
  }
}

TEST(TextLineStart, DecidesOnTheBytesBeforeTheFirstLineEnd) {
  const struct {
    std::string bytes;
    bool decided;
    bool found;
  } cases[] = {
      {"", false, false},
      {"ZELNAR", false, false},
      {"ZELNAR\r\n", true, true},
      {"Z\n", true, true},
      {"\tA ~\r", true, true},
      {"\r\nZELNAR\r\n", true, false},
      {"ZEL\x01NAR\r\n", true, false},
      {"ZEL\x7FNAR\r\n", true, false},
      {"ZEL\xC3\xBCNAR\r\n", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Feeding goes on after the first line end, so a decision must hold: the text after an empty
    // first line doesn't turn Found true.
    TextLineStart start;
    // Fed a byte at a time, as across the edges of read chunks.
    for (char byte : c.bytes) {
      auto b = static_cast<std::uint8_t>(byte);
      start.Feed({&b, 1});
    }
    EXPECT_EQ(start.Decided(), c.decided);
    EXPECT_EQ(start.Found(), c.found);
  }
}

}  // namespace
