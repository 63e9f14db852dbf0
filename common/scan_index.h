#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Points from which a scan of a file can be taken up again: each a position
// in the file and the number of the first item that scanning on from there
// finds. A point is kept for every stride-th item, and wherever the scan
// went far without one, so that any item is found again by scanning on from
// the nearest point before it over few items and few bytes. The stride
// doubles whenever the points would pass a bound, so the index stays small
// however long the file.
class ScanIndex {
 public:
  // At most this many points are kept: 8 MiB.
  static constexpr std::size_t kMostPoints = std::size_t{1} << 19;
  // The most bytes scanned between two points, unless the stride is larger.
  static constexpr std::int64_t kMostGap = std::int64_t{1} << 20;

  // The scan stands at `position`, and the next item it finds is `item`;
  // called with growing positions.
  void Note(std::int64_t item, std::int64_t position) {
    // The item found after a point noted in the stretch before it gets a
    // point too, so that it is not looked for again over that stretch.
    if (points_.empty() || item >= next_item_ || position - points_.back().second >= kMostGap ||
        (points_.back().first == item && points_.back().second < position))
      Add(item, position);
  }

  // The nearest point at or before item `item`: the number of the first item
  // found from there, and the position; {0, 0} before anything was noted.
  std::pair<std::int64_t, std::int64_t> Before(std::int64_t item) const {
    auto after = std::upper_bound(points_.begin(), points_.end(), item,
                                  [](std::int64_t i, const Point& p) { return i < p.first; });
    if (after == points_.begin()) return {0, 0};
    return *(after - 1);
  }

  std::size_t MemoryUsed() const { return points_.capacity() * sizeof(Point); }

 private:
  using Point = std::pair<std::int64_t, std::int64_t>;

  void Add(std::int64_t item, std::int64_t position) {
    if (points_.size() == kMostPoints) {
      // Keep every other point, the first among them, and double the stride.
      for (std::size_t i = 0; i < kMostPoints / 2; ++i) points_[i] = points_[2 * i];
      points_.resize(kMostPoints / 2);
      stride_ *= 2;
    }
    points_.emplace_back(item, position);
    next_item_ = item + stride_;
  }

  std::vector<Point> points_;
  std::int64_t stride_ = 64;
  std::int64_t next_item_ = 0;
};
