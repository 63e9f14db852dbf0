#include "conversion/zelnar_recognition.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
