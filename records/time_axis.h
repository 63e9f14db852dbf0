#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/digit_texts.h"

// Instants are whole microseconds since 1970-01-01T00:00:00Z (UTC, no leap
// seconds), as the table writes them and "seconds since" counts them.

// A rate in records per second, held exactly as the fraction
// numerator / denominator (20 Hz: 20/1; 12.5 Hz: 25/2), in lowest terms.
struct SampleRate {
  std::int64_t numerator = 0;
  std::int64_t denominator = 1;

  friend bool operator==(const SampleRate&, const SampleRate&) = default;
};

// The rate that `text` writes in hertz as a positive decimal ("20", "12.5",
// "0.04": digits, with at most one "." and at most 9 digits on either side
// of it); none where it is not such a decimal, or is not above 0.
std::optional<SampleRate> ParseSampleRate(std::string_view text);
// The rate as the shortest decimal that gives it back ("20", "12.5").
std::string SampleRateText(SampleRate rate);

// The instant that `text` writes in ISO 8601 with its zone, taken to UTC:
// "2026-06-01T00:00:00Z", "2026-06-01T02:00:00+02:00" ("+0200", "+02"),
// the seconds with up to 6 decimals, "T" or a space between the date and
// the time, the seconds themselves optional; a year from 0001 to 9999.
// None, with the reason in `reason`, for any other text, a time without a
// zone among them.
std::optional<std::int64_t> ParseInstant(std::string_view text, std::string& reason);

// The length of an instant's text: "2026-06-01T00:00:00.050000Z".
inline constexpr std::size_t kInstantTextLength = 27;

// The text of an instant in ISO 8601, UTC with microseconds, as the table
// writes it: "2026-06-01T00:00:00.050000Z".
std::string InstantText(std::int64_t instant);

// The instants of the records of a sequence (RecordView::Sequence): record
// n of it is at start + n / rate, worked out from n alone in integers, so
// that no step adds up (at 20 Hz, record 1,728,000 is exactly 86,400 s after
// the start).
class TimeAxis {
 public:
  // `start`: the instant of record 0; `rate`: above 0.
  TimeAxis(std::int64_t start, SampleRate rate);

  std::int64_t Start() const { return start_; }
  SampleRate Rate() const { return rate_; }

  // The instant of record `sequence` (0 or more): start + sequence / rate,
  // rounded to the nearest microsecond (a half upwards).
  std::int64_t InstantOf(std::int64_t sequence) const {
    return start_ + static_cast<std::int64_t>((static_cast<Wide>(sequence) * period_numerator_ +
                                               period_denominator_ / 2) /
                                              period_denominator_);
  }
  // The time of record `sequence` after the start in seconds, sequence /
  // rate, as near as a double holds it.
  double SecondsAfterStart(std::int64_t sequence) const;

 private:
  __extension__ using Wide = __int128;

  std::int64_t start_;
  SampleRate rate_;
  // Microseconds per record, numerator / denominator in lowest terms.
  std::int64_t period_numerator_;
  std::int64_t period_denominator_;
};

// Writes instants as InstantText does, fast enough for every row of a
// table: the text of the second last written is kept, so that the rows of
// one second write only their microseconds, and the date is worked out
// again only when the day changes.
class InstantWriter {
 public:
  // Writes the text of `instant` at `out`; returns its end, kInstantTextLength
  // bytes on.
  char* Write(char* out, std::int64_t instant) {
    std::int64_t second = instant / 1000000;
    std::int64_t micro = instant % 1000000;
    if (micro < 0) {
      micro += 1000000;
      --second;
    }
    if (second != second_) SetSecond(second);
    const std::uint32_t high = kThreeDigitTexts[static_cast<std::size_t>(micro / 1000)];
    const std::uint32_t low = kThreeDigitTexts[static_cast<std::size_t>(micro % 1000)];
    std::memcpy(text_ + 20, &high, 4);
    std::memcpy(text_ + 23, &low, 4);
    text_[26] = 'Z';
    std::memcpy(out, text_, kInstantTextLength);
    return out + kInstantTextLength;
  }

 private:
  void SetSecond(std::int64_t second);

  std::int64_t second_ = INT64_MIN;
  std::int64_t day_ = INT64_MIN;
  // The text, the second's part up to "." kept; one byte of room past "Z".
  char text_[kInstantTextLength + 1] = {};
};
