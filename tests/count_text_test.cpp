#include "common/count_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// A count's text is its decimal text whatever the step from the count
// before: small steps within and across thousands, the first thousand
// without leading zeros, jumps forward and back, and the largest count.
TEST(CountText, IsTheDecimalTextOfEachValue) {
  CountText count;
  const std::uint64_t values[] = {0,
                                  7,
                                  99,
                                  100,
                                  999,
                                  1000,
                                  1001,
                                  1013,
                                  1999,
                                  2000,
                                  2023,
                                  5,
                                  1000000,
                                  999999,
                                  12,
                                  1000000007,
                                  9,
                                  0,
                                  std::numeric_limits<std::uint64_t>::max(),
                                  18446744073709550999ull,
                                  1};
  for (std::uint64_t value : values) {
    char text[40];
    char reference[40];
    EXPECT_EQ(std::string(text, count.Write(text, value)),
              std::string(reference, std::to_chars(reference, reference + 40, value).ptr));
  }
  for (std::uint64_t value = 0; value < 3'000'000; value += 13) {
    char text[40];
    char reference[40];
    ASSERT_EQ(std::string(text, count.Write(text, value)),
              std::string(reference, std::to_chars(reference, reference + 40, value).ptr));
  }
}

}  // namespace
