#pragma once

#include <algorithm>
#include <cstdint>

// A scroll bar's int range over a 64-bit count: one step per row up to a
// bound, proportional past it.
namespace scroll_scale {

inline constexpr std::int64_t kMostSteps = std::int64_t{1} << 30;

// The bar's value for row `row` of rows 0 to `last`.
inline int ToBar(std::int64_t row, std::int64_t last) {
  if (last <= kMostSteps) return static_cast<int>(std::clamp<std::int64_t>(row, 0, last));
  return static_cast<int>(static_cast<double>(row) / static_cast<double>(last) *
                          static_cast<double>(kMostSteps));
}

// The row of the bar's value `value`.
inline std::int64_t FromBar(int value, std::int64_t last) {
  if (last <= kMostSteps) return value;
  return std::clamp<std::int64_t>(
      static_cast<std::int64_t>(static_cast<double>(value) / static_cast<double>(kMostSteps) *
                                static_cast<double>(last)),
      0, last);
}

}  // namespace scroll_scale
