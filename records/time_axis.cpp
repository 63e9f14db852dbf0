/*
 * Turns text into sample rates and instants and back, and places records in time by their sequence
 * number. An instant is a count of microseconds since 1970-01-01 UTC, negative before it. Rates
 * stay fractions in lowest terms, so that a rate such as 12.5 is held exactly and a long recording
 * gathers no rounding drift. The parsers return nothing for text they cannot take, and
 * ParseInstant also gives a reason fit to show.
 */
#include "records/time_axis.h"

#include <chrono>
#include <numeric>

namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
constexpr std::int64_t kSecondsPerDay = 86400;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number that the `count` digits at `text[at]` write; none where they
// are not all digits.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
  // This bound also covers ParseInstant, which reads separators by position only after digits
  // beyond them were found.
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t DaysOf(int year, int month, int day) {
  using namespace std::chrono;
  return sys_days(std::chrono::year(year) / static_cast<unsigned>(month) /
                  static_cast<unsigned>(day))
      .time_since_epoch()
      .count();
}

// Refuses days that the month lacks, such as February 30, taking leap years into account.
bool ValidDate(int year, int month, int day) {
  return std::chrono::year_month_day(std::chrono::year(year) / static_cast<unsigned>(month) /
                                     static_cast<unsigned>(day))
      .ok();
}

// Takes 0 to 99 only; a larger or negative value would give characters that are not digits.
void WriteTwo(char* out, int value) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

std::optional<SampleRate> ParseSampleRate(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // At most nine digits on each side keep the numerator below 10^18 and the denominator within
  // 10^9, so neither overflows. One side may be empty: "20." and ".5" are taken, "." is not.
  if (whole.size() > 9 || fraction.size() > 9 || whole.size() + fraction.size() == 0 ||
      (point != std::string_view::npos && fraction.empty() && whole.empty()))
    return std::nullopt;
  std::int64_t numerator = 0;
  std::int64_t denominator = 1;
  for (char c : whole) {
    if (!IsDigit(c)) return std::nullopt;
    numerator = numerator * 10 + (c - '0');
  }
  for (char c : fraction) {
    if (!IsDigit(c)) return std::nullopt;
    numerator = numerator * 10 + (c - '0');
    denominator *= 10;
  }
  // A rate of zero is refused, since the numerator later serves as a divisor in TimeAxis.
  if (numerator == 0) return std::nullopt;
  // "12.5" gives 125/10 here, and the common factor 5 reduces it to 25/2.
  const std::int64_t common = std::gcd(numerator, denominator);
  return SampleRate{numerator / common, denominator / common};
}

std::string SampleRateText(SampleRate rate) {
  // The denominator divides a power of ten, being one in lowest terms.
  std::string text = std::to_string(rate.numerator / rate.denominator);
  std::int64_t rest = rate.numerator % rate.denominator;
  if (rest == 0) return text;
  text += '.';
  // Long division, one decimal a turn: 25/2 leaves the rest 1, which becomes 10, writes 5 and
  // leaves 0, for "12.5". It ends only because the denominator divides a power of ten; a third
  // would go on for ever.
  while (rest != 0) {
    rest *= 10;
    text += static_cast<char>('0' + rest / rate.denominator);
    rest %= rate.denominator;
  }
  return text;
}

std::optional<std::int64_t> ParseInstant(std::string_view text, std::string& reason) {
  // Set beforehand, so that each plain return below for a malformed text leaves this reason; the
  // special cases replace it, and success clears it.
  reason =
      "an ISO 8601 time with its zone is needed, such as 2026-06-01T00:00:00Z or "
      "2026-06-01T02:00:00+02:00";
  const std::optional<int> year = Digits(text, 0, 4);
  const std::optional<int> month = Digits(text, 5, 2);
  const std::optional<int> day = Digits(text, 8, 2);
  const std::optional<int> hour = Digits(text, 11, 2);
  const std::optional<int> minute = Digits(text, 14, 2);
  // The digit checks come first and stop the test early: once the minute was found, the text has
  // at least 16 characters, and the separators can be read.
  if (!year || !month || !day || !hour || !minute || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || text[13] != ':')
    return std::nullopt;
  // The seconds may be left out, as in 2026-06-01T00:00Z, and then count as 0.
  std::size_t at = 16;
  int second = 0;
  std::int64_t micro = 0;
  if (at < text.size() && text[at] == ':') {
    const std::optional<int> seconds = Digits(text, at + 1, 2);
    if (!seconds) return std::nullopt;
    second = *seconds;
    at += 3;
    if (at < text.size() && text[at] == '.') {
      ++at;
      std::size_t digits = 0;
      for (; at < text.size() && IsDigit(text[at]); ++at, ++digits) {
        // A seventh decimal is refused rather than rounded away.
        if (digits == 6) {
          reason = "a time is taken to the microsecond: at most 6 decimals of its seconds";
          return std::nullopt;
        }
        micro = micro * 10 + (text[at] - '0');
      }
      if (digits == 0) return std::nullopt;
      // Pads the decimals to microseconds: ".25" was read as 25 and becomes 250000.
      for (; digits < 6; ++digits) micro *= 10;
    }
  }
  // The calendar check would accept year 0, so it is refused apart. A second of 60 is refused too,
  // so leap seconds cannot be given.
  if (*year == 0 || !ValidDate(*year, *month, *day) || *hour > 23 || *minute > 59 || second > 59) {
    reason = "there is no such date and time";
    return std::nullopt;
  }
  // The zone: UTC, or an offset east of it.
  std::int64_t offset_minutes = 0;
  const std::string_view zone = text.substr(at);
  if (zone.empty()) {
    reason = "the time has no zone: add Z for UTC, or its offset such as +02:00";
    return std::nullopt;
  }
  if (zone == "Z" || zone == "z") {
  } else if (zone[0] == '+' || zone[0] == '-') {
    const std::optional<int> hours = Digits(zone, 1, 2);
    // Starts at 0 for the short form "+02"; "+0200" and "+02:00" replace it, and any other length
    // clears it.
    std::optional<int> minutes = 0;
    if (zone.size() == 6 && zone[3] == ':')
      minutes = Digits(zone, 4, 2);
    else if (zone.size() == 5)
      minutes = Digits(zone, 3, 2);
    else if (zone.size() != 3)
      minutes = std::nullopt;
    if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    // The sign covers the minutes as well: "-03:30" is -210.
    offset_minutes = (zone[0] == '+' ? 1 : -1) * (*hours * 60 + *minutes);
  } else {
    return std::nullopt;
  }
  reason.clear();
  // An offset east of UTC is taken away: 02:00 at +02:00 is 00:00 UTC.
  const std::int64_t seconds = DaysOf(*year, *month, *day) * kSecondsPerDay + *hour * 3600 +
                               *minute * 60 + second - offset_minutes * 60;
  return seconds * kMicrosecondsPerSecond + micro;
}

std::string InstantText(std::int64_t instant) {
  char text[kInstantTextLength + 1];
  InstantWriter writer;
  writer.Write(text, instant);
  return std::string(text, kInstantTextLength);
}

void InstantWriter::SetSecond(std::int64_t instant) {
  std::int64_t second = instant / kMicrosecondsPerSecond;
  // Division rounds toward zero, so an instant before 1970 that is not a whole second is moved
  // down by one: -1 gives second -1, not 0, and the microseconds past second_start_ are never
  // negative.
  if (second * kMicrosecondsPerSecond > instant) --second;
  second_start_ = second * kMicrosecondsPerSecond;
  std::int64_t day = second / kSecondsPerDay;
  std::int64_t in_day = second % kSecondsPerDay;
  // The same for days: second -1 becomes 86399 of day -1, which is 1969-12-31T23:59:59.
  if (in_day < 0) {
    in_day += kSecondsPerDay;
    --day;
  }
  // The date is worked out again only when the day changes, so the first 11 characters of text_
  // must stay untouched between calls.
  if (day != day_) {
    day_ = day;
    const std::chrono::year_month_day date{
        std::chrono::sys_days(std::chrono::days(static_cast<int>(day)))};
    const int year = static_cast<int>(date.year());
    WriteTwo(text_, year / 100 % 100);
    WriteTwo(text_ + 2, year % 100);
    text_[4] = '-';
    WriteTwo(text_ + 5, static_cast<int>(static_cast<unsigned>(date.month())));
    text_[7] = '-';
    WriteTwo(text_ + 8, static_cast<int>(static_cast<unsigned>(date.day())));
    text_[10] = 'T';
  }
  WriteTwo(text_ + 11, static_cast<int>(in_day / 3600));
  text_[13] = ':';
  WriteTwo(text_ + 14, static_cast<int>(in_day / 60 % 60));
  text_[16] = ':';
  WriteTwo(text_ + 17, static_cast<int>(in_day % 60));
  text_[19] = '.';
}

TimeAxis::TimeAxis(std::int64_t start, SampleRate rate) : start_(start), rate_(rate) {
  // Microseconds per record: 1,000,000 x denominator / numerator, whose
  // only common factors are those of 1,000,000 and the numerator.
  const std::int64_t common = std::gcd(kMicrosecondsPerSecond, rate.numerator);
  // For 25/2 records a second the common factor is 25, giving 40000 x 2 over 1, or 80000
  // microseconds a record. Dividing before multiplying keeps the product small.
  period_numerator_ = kMicrosecondsPerSecond / common * rate.denominator;
  period_denominator_ = rate.numerator / common;
}

double TimeAxis::SecondsAfterStart(std::int64_t sequence) const {
  // Widened before the multiplication, so that the product is formed in Wide.
  const Wide scaled = static_cast<Wide>(sequence) * rate_.denominator;
  const Wide whole = scaled / rate_.numerator;
  const Wide rest = scaled % rate_.numerator;
  // Whole seconds and the rest are converted apart, to keep the fraction precise at large sequence
  // numbers. Record 30 at 25/2 gives 60 over 25: 2 whole, rest 10, so 2.4 seconds.
  return static_cast<double>(whole) +
         static_cast<double>(rest) / static_cast<double>(rate_.numerator);
}
