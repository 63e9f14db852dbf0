/*
 * Checks how a StartRule is parsed from text and applied to a path. A rule is either a fixed ISO
 * 8601 time with its zone or "name:" and a date pattern. Parse gives no rule and fills in a reason
 * when the text cannot serve; StartOf does the same for a name that does not fit.
 */
#include "conversion/start_rule.h"

#include <gtest/gtest.h>

#include <string>

#include "records/time_axis.h"

namespace {

std::int64_t At(const char* text) {
  std::string reason;
  return ParseInstant(text, reason).value();
}

// Starts read from names by patterns: anywhere in the name, not its
// folders, the first place that gives a date and time that exist.
TEST(StartRule, ReadsEachFilesStartFromItsName) {
  // For "site_2026_20260229_20260301" the search passes over 20260229, as 2026 has no 29 February,
  // and takes 20260301. In "L26152_07" day 152 of 2026 is 1 June, since January to May have 151
  // days. Day 366 exists in 2024 but not in 2026, and hour 24 is refused.
  const struct {
    const char* pattern;
    const char* path;
    const char* start;  // none: the name gives no start
  } cases[] = {
      {"name:%Y%m%d_%H%M%S", "tower_20260601_000000.dat", "2026-06-01T00:00:00Z"},
      {"name:%Y%m%d_%H%M%S", "/data/2025/tower_20260601_123456.dat", "2026-06-01T12:34:56Z"},
      {"name:%Y%m%d_%H%M%S", "/data/20260601_000000/tower.dat", nullptr},
      {"name:%Y%m%d_%H%M%S", "tower_20260601.dat", nullptr},
      {"name:%Y%m%d_%H%M%S", "tower_later.dat", nullptr},
      {"name:%Y%m%d", "site_2026_20260229_20260301.dat", "2026-03-01T00:00:00Z"},
      {"name:%Y-%m-%dT%H%M", "run_2026-06-01T2330.bny", "2026-06-01T23:30:00Z"},
      {"name:%y%j%H", "L26152_07.dat", nullptr},
      {"name:L%y%j_%H", "L26152_07.dat", "2026-06-01T07:00:00Z"},
      {"name:%Y%j", "x2024366.dat", "2024-12-31T00:00:00Z"},
      {"name:%Y%j", "x2026366.dat", nullptr},
      {"name:100%%_%Y%m%d", "100%_20260601.dat", "2026-06-01T00:00:00Z"},
      {"name:%Y%m%d%H", "tower_2026060124.dat", nullptr},
      {"2026-06-01T02:00:00+02:00", "anything.dat", "2026-06-01T00:00:00Z"},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(std::string(one.pattern) + " " + one.path);
    std::string reason;
    const std::optional<StartRule> rule = StartRule::Parse(one.pattern, reason);
    ASSERT_TRUE(rule) << reason;
    EXPECT_EQ(rule->Text(), one.pattern);
    const std::optional<std::int64_t> start = rule->StartOf(one.path, reason);
    if (one.start) {
      ASSERT_TRUE(start) << reason;
      EXPECT_EQ(*start, At(one.start));
    } else {
      EXPECT_FALSE(start);
      // substr(5) cuts off "name:", as the message quotes the pattern alone.
      EXPECT_EQ(reason,
                "its name gives no start by the pattern " + std::string(one.pattern).substr(5));
    }
  }
}

TEST(StartRule, RefusesWhatGivesNoStart) {
  // The prefix is case-sensitive: "Name:" is not taken as a pattern but read as a time, hence its
  // message about ISO 8601.
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"name:%H%M%S",
       "the pattern needs a year (%Y or %y), and a month and day (%m, %d) or a day "
       "of the year (%j)"},
      {"name:%Y%m",
       "the pattern needs a year (%Y or %y), and a month and day (%m, %d) or a day "
       "of the year (%j)"},
      {"name:%Y%m%d_%Q", "the pattern's field %Q is none of %Y %y %m %d %j %H %M %S %%"},
      {"name:%Y%m%d%", "the pattern ends with a lone %"},
      {"2026-06-01T00:00:00", "the time has no zone: add Z for UTC, or its offset such as +02:00"},
      {"Name:%Y%m%d",
       "an ISO 8601 time with its zone is needed, such as 2026-06-01T00:00:00Z or "
       "2026-06-01T02:00:00+02:00"},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.text);
    std::string reason;
    EXPECT_FALSE(StartRule::Parse(one.text, reason));
    EXPECT_EQ(reason, one.reason);
  }
}

}  // namespace
