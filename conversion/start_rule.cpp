/*
 * Turns the text of a start setting into either one fixed instant or a pattern, and later reads a
 * file's name by that pattern. Parse checks the pattern once, so that MatchAt can step through it
 * without testing for a lone % or an unknown field. StartOf then tries the pattern at successive
 * positions of the name, and InstantOf turns down matches whose date or time does not exist, which
 * lets the search go on. Instants are in microseconds.
 */
#include "conversion/start_rule.h"

#include <chrono>

#include "records/time_axis.h"

namespace {

constexpr std::string_view kNamePrefix = "name:";

// The fields that a name's time has, as a pattern reads them.
struct NameTime {
  // -1 marks a date field that the pattern did not set, as 0 can be read from a name; the time of
  // day begins at 0 instead, so a pattern without it gives midnight.
  int year = -1;
  int month = -1;
  int day = -1;
  int day_of_year = -1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The digits of a field of the pattern.
int FieldDigits(char field) {
  // 0 means no such field, and Parse rejects the pattern on it. A field added here needs a case in
  // MatchAt too, whose default stores the value as the second.
  switch (field) {
    case 'Y':
      return 4;
    case 'j':
      return 3;
    case 'y':
    case 'm':
    case 'd':
    case 'H':
    case 'M':
    case 'S':
      return 2;
    default:
      return 0;
  }
}

// Reads `name` from `at` by `pattern`; false where it does not match there.
bool MatchAt(std::string_view pattern, std::string_view name, std::size_t at, NameTime& time) {
  for (std::size_t p = 0; p < pattern.size(); ++p) {
    if (pattern[p] != '%' || pattern[p + 1] == '%') {
      if (pattern[p] == '%') ++p;
      if (at >= name.size() || name[at] != pattern[p]) return false;
      ++at;
      continue;
    }
    const char field = pattern[++p];
    const int digits = FieldDigits(field);
    int value = 0;
    for (int i = 0; i < digits; ++i, ++at) {
      if (at >= name.size() || name[at] < '0' || name[at] > '9') return false;
      value = value * 10 + (name[at] - '0');
    }
    switch (field) {
      case 'Y':
        time.year = value;
        break;
      case 'y':
        time.year = 2000 + value;
        break;
      case 'm':
        time.month = value;
        break;
      case 'd':
        time.day = value;
        break;
      case 'j':
        time.day_of_year = value;
        break;
      case 'H':
        time.hour = value;
        break;
      case 'M':
        time.minute = value;
        break;
      default:
        time.second = value;
        break;
    }
  }
  return true;
}

// The instant of `time`, where its date and time exist.
std::optional<std::int64_t> InstantOf(const NameTime& time) {
  using namespace std::chrono;
  if (time.year < 1 || time.hour > 23 || time.minute > 59 || time.second > 59) return std::nullopt;
  sys_days date;
  if (time.day_of_year >= 0) {
    const sys_days first = std::chrono::year(time.year) / January / 1;
    const sys_days next = std::chrono::year(time.year + 1) / January / 1;
    // Day 060 is 59 days after January 1: March 1 in 2026, February 29 in 2024. Day 366 of 2026
    // lands on the next January 1 and is turned down.
    date = first + days(time.day_of_year - 1);
    if (time.day_of_year < 1 || date >= next) return std::nullopt;
    // A day of the month given besides must agree.
    if (time.month >= 0 || time.day >= 0) {
      const year_month_day ymd(date);
      if (static_cast<int>(static_cast<unsigned>(ymd.month())) != time.month ||
          static_cast<int>(static_cast<unsigned>(ymd.day())) != time.day)
        return std::nullopt;
    }
  } else {
    const year_month_day ymd = std::chrono::year(time.year) / static_cast<unsigned>(time.month) /
                               static_cast<unsigned>(time.day);
    if (!ymd.ok()) return std::nullopt;
    date = ymd;
  }
  // The day count is widened before it is multiplied: in 32 bits the product would overflow from
  // January 2038 on.
  const std::int64_t seconds = std::int64_t{date.time_since_epoch().count()} * 86400 +
                               time.hour * 3600 + time.minute * 60 + time.second;
  return seconds * 1000000;
}

}  // namespace

std::optional<StartRule> StartRule::Parse(std::string_view text, std::string& reason) {
  StartRule rule;
  rule.text_ = text;
  if (!text.starts_with(kNamePrefix)) {
    const std::optional<std::int64_t> instant = ParseInstant(text, reason);
    if (!instant) return std::nullopt;
    rule.instant_ = *instant;
    return rule;
  }
  const std::string_view pattern = text.substr(kNamePrefix.size());
  bool year = false, month = false, day = false, day_of_year = false;
  for (std::size_t p = 0; p < pattern.size(); ++p) {
    if (pattern[p] != '%') continue;
    const char field = p + 1 < pattern.size() ? pattern[p + 1] : '\0';
    // Skips the field's letter, so that the second % of "%%" is not taken for the beginning of
    // another field.
    ++p;
    if (field == '%') continue;
    if (FieldDigits(field) == 0) {
      reason = field == '\0' ? "the pattern ends with a lone %"
                             : std::string("the pattern's field %") + field +
                                   " is none of %Y %y %m %d %j %H %M %S %%";
      return std::nullopt;
    }
    year = year || field == 'Y' || field == 'y';
    month = month || field == 'm';
    day = day || field == 'd';
    day_of_year = day_of_year || field == 'j';
  }
  if (!year || !(day_of_year || (month && day))) {
    reason =
        "the pattern needs a year (%Y or %y), and a month and day (%m, %d) or a day of the "
        "year (%j)";
    return std::nullopt;
  }
  // Never empty here, as a pattern without a year was turned down above; StartOf and FromName tell
  // the two kinds of rule apart by that.
  rule.pattern_ = pattern;
  return rule;
}

std::optional<std::int64_t> StartRule::StartOf(std::string_view path, std::string& reason) const {
  if (pattern_.empty()) return instant_;
  std::size_t slash = path.find_last_of('/');
#ifdef _WIN32
  const std::size_t backslash = path.find_last_of('\\');
  if (backslash != std::string_view::npos && (slash == std::string_view::npos || backslash > slash))
    slash = backslash;
#endif
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (std::size_t at = 0; at < name.size(); ++at) {
    // Fresh for each position, because a match that fails midway leaves fields set. In
    // id12345678_20260601, %Y%m%d first matches 12345678, whose month 56 does not exist, and the
    // search goes on to 20260601.
    NameTime time;
    if (!MatchAt(pattern_, name, at, time)) continue;
    if (const std::optional<std::int64_t> instant = InstantOf(time)) return instant;
  }
  reason = "its name gives no start by the pattern " + pattern_;
  return std::nullopt;
}
