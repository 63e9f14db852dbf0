#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Where every stride-th item of a growing sequence begins (lines in a
// stream of text, records in a file), so that any item is found again by
// going on from the nearest one before it. The stride doubles whenever the
// entries would pass a bound, so the index stays small however long the
// sequence grows.
class SparseIndex {
 public:
  // At most this many entries are kept: 8 MiB.
  static constexpr std::size_t kMostEntries = std::size_t{1} << 20;

  // Notes that item `item` begins at `offset`; items are noted in order,
  // each once, from item 0 on.
  void Note(std::int64_t item, std::int64_t offset) {
    if ((item & mask_) == 0) Add(offset);
  }

  // The nearest item at or before `item` whose offset is known, and its
  // offset; {0, 0} before anything was noted.
  std::pair<std::int64_t, std::int64_t> Before(std::int64_t item) const {
    if (offsets_.empty() || item < 0) return {0, 0};
    auto entry = static_cast<std::size_t>(item >> shift_);
    if (entry >= offsets_.size()) entry = offsets_.size() - 1;
    return {static_cast<std::int64_t>(entry) << shift_, offsets_[entry]};
  }

  void Clear() { *this = SparseIndex(); }

  std::size_t MemoryUsed() const { return offsets_.capacity() * sizeof(std::int64_t); }

 private:
  void Add(std::int64_t offset) {
    if (offsets_.size() == kMostEntries) {
      // Keep every other entry and note every other item from now on.
      for (std::size_t i = 0; i < kMostEntries / 2; ++i) offsets_[i] = offsets_[2 * i];
      offsets_.resize(kMostEntries / 2);
      ++shift_;
      mask_ = (mask_ << 1) | 1;
      // The item noted now, the first after the kept ones, is one of every
      // other too.
    }
    offsets_.push_back(offset);
  }

  std::vector<std::int64_t> offsets_;
  int shift_ = kFirstShift;
  std::int64_t mask_ = (std::int64_t{1} << kFirstShift) - 1;
  static constexpr int kFirstShift = 6;  // every 64th item at first
};
