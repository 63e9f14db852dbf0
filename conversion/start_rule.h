#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where the start of a file's records comes from, for its time axis: an
// instant given (ParseInstant), or each file's name read by a pattern of
// strftime-like fields ("name:%Y%m%d_%H%M%S" reads 2026-06-01T00:00:00Z in
// tower_20260601_000000.dat). The fields: %Y (4 digits), %y (2 digits,
// 2000 to 2099), %m, %d, %H, %M, %S (2 digits each), %j (the day of the
// year, 3 digits) and %% (a "%"); any other character stands for itself. A
// pattern needs a year, and a month and day or a day of the year; the
// hour, minute and second are 0 where it has none. A time read from a name
// is UTC.
class StartRule {
 public:
  // The rule that `text` gives: "name:PATTERN", or an instant; none, with the
  // reason in `reason`, where it is neither.
  static std::optional<StartRule> Parse(std::string_view text, std::string& reason);

  // The start of the records of the file at `path`: the instant, or the
  // time that its name gives at the first place where the pattern matches
  // it with a date and time that exist; none, with the reason in `reason`,
  // where it matches nowhere.
  std::optional<std::int64_t> StartOf(std::string_view path, std::string& reason) const;

  // Whether the start is read from each file's name.
  bool FromName() const { return !pattern_.empty(); }
  // The rule as given: "name:PATTERN", or the instant's text.
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::string pattern_;  // empty: `instant_`
  std::int64_t instant_ = 0;
};
