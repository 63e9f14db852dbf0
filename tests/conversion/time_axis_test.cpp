#include "records/time_axis.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::int64_t kSecond = 1000000;

std::int64_t InstantOf(const std::string& text) {
  std::string reason;
  const std::optional<std::int64_t> instant = ParseInstant(text, reason);
  EXPECT_TRUE(instant) << text << ": " << reason;
  return instant.value_or(0);
}

// A day's worth of records at 20 Hz and 32 Hz, every one of them: each is
// exactly n / rate after the start, however many came before, and its text
// is that of its second and microseconds.
TEST(TimeAxis, EveryRecordOfADayIsAtStartPlusItsNumberOverTheRate) {
  const std::int64_t start = InstantOf("2026-06-01T00:00:00Z");
  for (const std::int64_t hertz : {20, 32}) {
    SCOPED_TRACE(hertz);
    const TimeAxis axis(start, *ParseSampleRate(std::to_string(hertz)));
    const std::int64_t day = 86400 * hertz;
    InstantWriter writer;
    char text[kInstantTextLength];
    // 50,000 us and 31,250 us: the instants are whole microseconds.
    const std::int64_t step = kSecond / hertz;
    InstantCursor cursor(axis);
    for (std::int64_t n = 0; n <= day; ++n) {
      const std::int64_t instant = axis.InstantOf(n);
      if (instant != start + n * step) FAIL() << "record " << n << " at " << instant;
      if (cursor.InstantOf(n) != instant) FAIL() << "record " << n << " from the one before";
      writer.Write(text, instant);
      if (n % 4093 == 0 || n == day) {
        ASSERT_EQ(std::string(text, kInstantTextLength), InstantText(instant)) << n;
      }
    }
    EXPECT_EQ(axis.InstantOf(day), start + 86400 * kSecond);
    EXPECT_EQ(InstantText(axis.InstantOf(day)), "2026-06-02T00:00:00.000000Z");
    EXPECT_EQ(InstantText(axis.InstantOf(day - 1)),
              hertz == 20 ? "2026-06-01T23:59:59.950000Z" : "2026-06-01T23:59:59.968750Z");
    EXPECT_EQ(axis.SecondsAfterStart(day), 86400.0);
  }
  // At 20 Hz the 1,728,000th row is record 1,727,999; row 1,728,001 is a day on.
  const TimeAxis twenty(start, {20, 1});
  EXPECT_EQ(twenty.InstantOf(1728000) - start, 86400 * kSecond);
}

// Rates that are no whole number of microseconds a record: each instant is
// worked out from the record's number alone, rounded once, so that none
// drifts however far from the start.
TEST(TimeAxis, RatesOfFractionsRoundEachInstantOnce) {
  const std::int64_t start = InstantOf("2026-06-01T00:00:00Z");
  const TimeAxis three(start, *ParseSampleRate("3"));
  EXPECT_EQ(three.InstantOf(1) - start, 333333);
  EXPECT_EQ(three.InstantOf(2) - start, 666667);
  EXPECT_EQ(three.InstantOf(3) - start, kSecond);
  EXPECT_EQ(three.InstantOf(3 * 86400 * 365) - start, 86400 * 365 * kSecond);
  const TimeAxis odd(start, *ParseSampleRate("12.5"));
  EXPECT_EQ(odd.InstantOf(25) - start, 2 * kSecond);
  EXPECT_EQ(odd.InstantOf(1) - start, 80000);
  // 0.3 Hz: 10/3 s a record.
  const TimeAxis slow(start, *ParseSampleRate("0.3"));
  EXPECT_EQ(slow.InstantOf(1) - start, 3333333);
  EXPECT_EQ(slow.InstantOf(300000000) - start, 1000000000 * kSecond);
  EXPECT_DOUBLE_EQ(slow.SecondsAfterStart(1), 10.0 / 3);
  // Carried on from record to record, over gaps and back, the instants are
  // those worked out whole, for rates of every kind.
  for (const char* rate : {"3", "12.5", "0.3", "7.123456789", "999999999.999999999"}) {
    SCOPED_TRACE(rate);
    const TimeAxis axis(start, *ParseSampleRate(rate));
    InstantCursor cursor(axis);
    for (std::int64_t n = 0, k = 0; n < 3000000; n += 1 + (k++ % 997 == 0 ? 50 : 0))
      if (cursor.InstantOf(n) != axis.InstantOf(n)) FAIL() << "record " << n;
    EXPECT_EQ(cursor.InstantOf(5), axis.InstantOf(5));
    EXPECT_EQ(cursor.InstantOf(5), axis.InstantOf(5));
  }
  // A billion records at a high rate stay exact.
  const TimeAxis fast(start, *ParseSampleRate("1024"));
  EXPECT_EQ(fast.InstantOf(1024000000000) - start, 1000000000 * kSecond);
}

TEST(TimeAxis, RatesAreReadAsExactDecimals) {
  const struct {
    const char* text;
    std::optional<SampleRate> rate;
  } cases[] = {
      {"20", SampleRate{20, 1}},
      {"32", SampleRate{32, 1}},
      {"12.5", SampleRate{25, 2}},
      {"0.04", SampleRate{1, 25}},
      {"020.10", SampleRate{201, 10}},
      {".5", SampleRate{1, 2}},
      {"999999999.999999999", SampleRate{999999999999999999, 1000000000}},
      {"0", std::nullopt},
      {"0.000", std::nullopt},
      {"-20", std::nullopt},
      {"+20", std::nullopt},
      {"20Hz", std::nullopt},
      {"1e3", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
      {"1.2.3", std::nullopt},
      {"0.0000000001", std::nullopt},
      {"1000000000", std::nullopt},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.text);
    EXPECT_EQ(ParseSampleRate(one.text), one.rate);
    if (one.rate) {
      EXPECT_EQ(ParseSampleRate(SampleRateText(*one.rate)), one.rate);
    }
  }
  EXPECT_EQ(SampleRateText({25, 2}), "12.5");
  EXPECT_EQ(SampleRateText({1, 25}), "0.04");
  EXPECT_EQ(SampleRateText({20, 1}), "20");
}

TEST(TimeAxis, StartsAreReadWithTheirZoneInUtc) {
  const std::int64_t midnight = InstantOf("2026-06-01T00:00:00Z");
  EXPECT_EQ(midnight, 1780272000 * kSecond);
  const struct {
    const char* text;
    std::int64_t after_midnight;  // -1: not a start
  } cases[] = {
      {"2026-06-01T00:00:00Z", 0},
      {"2026-06-01t00:00:00z", 0},
      {"2026-06-01 00:00:00Z", 0},
      {"2026-06-01T00:00Z", 0},
      {"2026-06-01T02:00:00+02:00", 0},
      {"2026-06-01T02:00:00+0200", 0},
      {"2026-06-01T02:00:00+02", 0},
      {"2026-05-31T20:30:00-03:30", 0},
      {"2026-06-01T00:00:00.05Z", 50000},
      {"2026-06-01T00:00:01.000001Z", kSecond + 1},
      {"2026-06-01T00:00:00", -1},
      {"2026-06-01", -1},
      {"2026-06-01T00:00:00.0000001Z", -1},
      {"2026-06-01T00:00:00.Z", -1},
      {"2026-02-29T00:00:00Z", -1},
      {"2026-06-01T24:00:00Z", -1},
      {"2026-06-01T00:00:60Z", -1},
      {"2026-06-01T00:00:00+2", -1},
      {"2026-06-01T00:00:00 UTC", -1},
      {"0000-01-01T00:00:00Z", -1},
      {"tomorrow", -1},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.text);
    std::string reason;
    const std::optional<std::int64_t> instant = ParseInstant(one.text, reason);
    if (one.after_midnight < 0) {
      EXPECT_FALSE(instant);
      EXPECT_FALSE(reason.empty());
    } else {
      ASSERT_TRUE(instant) << reason;
      EXPECT_EQ(*instant - midnight, one.after_midnight);
    }
  }
  std::string reason;
  ParseInstant("2026-06-01T00:00:00", reason);
  EXPECT_EQ(reason, "the time has no zone: add Z for UTC, or its offset such as +02:00");
}

// Texts across the days, months, years and leap days, the writer going back
// and forth, against dates worked out by hand.
TEST(TimeAxis, InstantTextsAcrossDaysMonthsAndYears) {
  const char* const texts[] = {
      "1970-01-01T00:00:00.000000Z", "1969-12-31T23:59:59.999999Z", "2000-02-29T12:34:56.789012Z",
      "2024-12-31T23:59:59.999999Z", "2025-01-01T00:00:00.000001Z", "2026-06-01T00:00:00.050000Z",
      "9999-12-31T23:59:59.999999Z", "0001-01-01T00:00:00.000000Z", "2026-06-01T00:00:00.050000Z",
  };
  InstantWriter writer;
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::int64_t instant = InstantOf(text);
    char written[kInstantTextLength];
    writer.Write(written, instant);
    EXPECT_EQ(std::string(written, kInstantTextLength), text);
    EXPECT_EQ(InstantText(instant), text);
  }
  EXPECT_EQ(InstantOf("1969-12-31T23:59:59.999999Z"), -1);
  EXPECT_EQ(InstantOf("2000-03-01T00:00:00Z") - InstantOf("2000-02-28T00:00:00Z"),
            2 * 86400 * kSecond);
}

}  // namespace
