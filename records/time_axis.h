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
  friend class InstantCursor;
  __extension__ using Wide = __int128;

  std::int64_t start_;
  SampleRate rate_;
  // Microseconds per record, numerator / denominator in lowest terms.
  std::int64_t period_numerator_;
  std::int64_t period_denominator_;
};

// The instants of the records of a time axis one after the other, as
// TimeAxis::InstantOf gives them, for a writer of every row: from one record
// to the next the whole microseconds and the remainder of the exact
// division are carried on in integers, so that the instant is the same to
// the microsecond, for a few additions. A record that does not follow the
// one before (a gap, or the first) is worked out whole.
class InstantCursor {
 public:
  explicit InstantCursor(const TimeAxis& axis)
      : axis_(axis),
        per_record_(axis.period_numerator_ / axis.period_denominator_),
        per_record_rest_(axis.period_numerator_ % axis.period_denominator_) {}

  // The instant of record `sequence`, as axis.InstantOf(sequence).
  std::int64_t InstantOf(std::int64_t sequence) {
    if (sequence == sequence_ + 1) {
      ++sequence_;
      microseconds_ += per_record_;
      rest_ += per_record_rest_;
      if (rest_ >= axis_.period_denominator_) {
        rest_ -= axis_.period_denominator_;
        ++microseconds_;
      }
    } else if (sequence != sequence_) {
      // sequence x microseconds per record, and half a microsecond to round.
      const TimeAxis::Wide scaled =
          static_cast<TimeAxis::Wide>(sequence) * axis_.period_numerator_ +
          axis_.period_denominator_ / 2;
      microseconds_ = static_cast<std::int64_t>(scaled / axis_.period_denominator_);
      rest_ = static_cast<std::int64_t>(scaled % axis_.period_denominator_);
      sequence_ = sequence;
    }
    return axis_.start_ + microseconds_;
  }

 private:
  TimeAxis axis_;
  std::int64_t per_record_;        // whole microseconds a record
  std::int64_t per_record_rest_;   // and the rest, in units of the denominator
  std::int64_t sequence_ = -2;     // the record last given, none at first
  std::int64_t microseconds_ = 0;  // after the start, rounded
  std::int64_t rest_ = 0;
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
    // The microseconds into the second of the text kept, where it is the
    // instant's second.
    auto micro = static_cast<std::uint64_t>(instant - second_start_);
    if (micro >= 1000000) {
      SetSecond(instant);
      micro = static_cast<std::uint64_t>(instant - second_start_);
    }
    const std::uint32_t high = kThreeDigitTexts[micro / 1000];
    const std::uint32_t low = kThreeDigitTexts[micro % 1000];
    std::memcpy(out, text_, 20);
    std::memcpy(out + 20, &high, 4);
    std::memcpy(out + 23, &low, 4);
    out[26] = 'Z';
    return out + kInstantTextLength;
  }

 private:
  // Keeps the text of the second of `instant`, up to its ".".
  void SetSecond(std::int64_t instant);

  // The instant at which the second of the text kept begins; at first one
  // so far from any instant that the first is the text of none.
  std::int64_t second_start_ = INT64_MIN / 2;
  std::int64_t day_ = INT64_MIN;
  // The text of the second, up to and with its ".".
  char text_[20] = {};
};
