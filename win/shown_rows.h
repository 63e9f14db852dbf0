#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

// A list view counts its rows in an int. A view of more lines than that
// shows the first ones and, as its last row, how many more there are, so
// that the end of what it shows is not taken for the end of the lines.
inline constexpr std::int64_t kMostShownRows = INT_MAX;

// The rows a view of `lines` lines has.
inline std::int64_t ShownRows(std::int64_t lines) { return std::min(lines, kMostShownRows); }

// The text of row `row` of a view of `lines` lines where that row tells of
// the lines past the last one shown; empty for every other row.
inline std::wstring RowsNotShownText(std::int64_t lines, std::int64_t row) {
  if (lines <= kMostShownRows || row != kMostShownRows - 1) return {};
  return L"\u2026 and " + std::to_wstring(lines - (kMostShownRows - 1)) +
         L" more lines, past what this view can show";
}
