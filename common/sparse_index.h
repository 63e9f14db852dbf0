#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// What is known of every stride-th item of a growing sequence (where a
// record begins in a file, and what a reader held there), so that any item
// is found again by going on from the nearest one before it. The stride
// doubles whenever the entries would pass `MostEntries`, so the index stays
// small however long the sequence grows.
template <class Entry, std::size_t MostEntries>
class SparseIndex {
 public:
  // Whether item `item` is one that Note keeps; items come in order, each
  // once, from item 0 on.
  bool Wants(std::int64_t item) const { return (item & mask_) == 0; }

  // Notes what is known of item `item`, when it is one that is kept.
  void Note(std::int64_t item, const Entry& entry) {
    if (Wants(item)) Add(entry);
  }

  // The nearest item at or before `item` that is known, and what is known
  // of it; null before anything was noted.
  std::pair<std::int64_t, const Entry*> Before(std::int64_t item) const {
    if (entries_.empty() || item < 0) return {0, nullptr};
    auto entry = static_cast<std::size_t>(item >> shift_);
    if (entry >= entries_.size()) entry = entries_.size() - 1;
    return {static_cast<std::int64_t>(entry) << shift_, &entries_[entry]};
  }

  std::size_t MemoryUsed() const { return entries_.capacity() * sizeof(Entry); }

 private:
  void Add(const Entry& entry) {
    if (entries_.size() == MostEntries) {
      // Keep every other entry and note every other item from now on.
      for (std::size_t i = 0; i < MostEntries / 2; ++i) entries_[i] = entries_[2 * i];
      entries_.resize(MostEntries / 2);
      ++shift_;
      mask_ = (mask_ << 1) | 1;
      // The item noted now, the first after the kept ones, is one of every
      // other too.
    }
    entries_.push_back(entry);
  }

  static constexpr int kFirstShift = 6;  // every 64th item at first
  std::vector<Entry> entries_;
  int shift_ = kFirstShift;
  std::int64_t mask_ = (std::int64_t{1} << kFirstShift) - 1;
};
